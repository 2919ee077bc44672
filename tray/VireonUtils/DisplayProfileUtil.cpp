#include "DisplayProfileUtil.h"

#include "DisplayProfile.h"
#include "EngineText.h"
#include "Logger.h"
#include "ProductVariant.h"
#include "VideoCardCurves.h"

#include <QFileInfo>

namespace {

enum class Curves {
    Unreadable, // the profile cannot be opened, or its curves cannot be read
    Foreign,    // another product made it: its curves are not loaded
    Read
};

Curves curvesToLoad(const QString& profilePath, QVector<quint16>& curves)
{
    DisplayProfile profile(Logger::getLogger(ProductVariant::trayLoggerFileName()));
    if (!profile.load(profilePath))
        return Curves::Unreadable;
    if (!profile.metaDataEquals(QStringLiteral("CreatorApp"), ProductVariant::productFolderName()))
        return Curves::Foreign;
    return DisplayProfileUtil::extractCurves(profilePath, curves) ? Curves::Read : Curves::Unreadable;
}

} // namespace

bool DisplayProfileUtil::installAndActivateDisplayProfile(const QString& profilePath, int displayIndex,
                                                          QString& errorText)
{
    errorText.clear();
    if (profilePath.isEmpty())
        return true;
    if (!QFileInfo(profilePath).isFile()) {
        errorText = tr("Error trying to install profile %1. File does not exist.").arg(profilePath);
        return false;
    }
    const EngineText path(toEngineText(profilePath));
    if (!path) {
        errorText = tr("Failed to create string ref for : %1.").arg(profilePath);
        return false;
    }
    // The curves first: on failure the display keeps its profile and curves.
    QVector<quint16> curves;
    const Curves found = curvesToLoad(profilePath, curves);
    if (found == Curves::Unreadable) {
        errorText = tr("Failed to set Luts from profile: %1").arg(profilePath);
        return false;
    }
    int error = 0;
    CVInstallActivateDisplayProfile(path.get(), displayIndex, &error);
    if (error != 0) {
        errorText = tr("Failed to install profile: %1 on display index: %2. Error Code: %3")
                        .arg(profilePath)
                        .arg(displayIndex)
                        .arg(error);
        return false;
    }
    if (found == Curves::Read && !setCurves(displayIndex, curves)) {
        errorText = tr("Failed to set Luts from profile: %1").arg(profilePath);
        return false;
    }
    return true;
}

bool DisplayProfileUtil::loadProfileCurves(const QString& profilePath, int displayIndex)
{
    QVector<quint16> curves;
    switch (curvesToLoad(profilePath, curves)) {
    case Curves::Unreadable:
        return false;
    case Curves::Foreign:
        return true;
    case Curves::Read:
        break;
    }
    return setCurves(displayIndex, curves);
}

bool DisplayProfileUtil::extractCurves(const QString& profilePath, QVector<quint16>& curves)
{
    return VideoCardCurves::extract(profilePath, curves);
}

bool DisplayProfileUtil::setCurves(int displayIndex, const QVector<quint16>& curves)
{
    return VideoCardCurves::load(displayIndex, curves);
}
