/*
 * Installs and activates a display profile together with its video-card curves, or loads those
 * curves on their own. Both paths read curves only from profiles whose CreatorApp metadata names
 * this product. A profile from another product is accepted, but its curves are left alone.
 */
#include "VireonUtils/DisplayProfileUtil.h"

#include "VireonUtils/DisplayProfile.h"
#include "DisplayProfileInstall.h"
#include "Common/Logger.h"
#include "Common/ProductVariant.h"
#include "VideoCardCurves.h"

inline namespace HuemaroTray {

namespace {

enum class Curves {
    Unreadable, // the profile cannot be opened, or its curves cannot be read
    Foreign,    // another product made it: its curves are not loaded
    Read
};

// The profile must load before its metadata is checked; extraction then reads the file again by
// path.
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
    // The curves first: on failure the display keeps its profile and curves.
    QVector<quint16> curves;
    Curves found = Curves::Unreadable;
    // The first callback reads the curves and lets the install go on unless the profile is
    // unreadable. The second loads the curves only when they were read, so a foreign profile
    // installs without touching them.
    return DisplayProfileInstall::install(
        profilePath, displayIndex, errorText,
        [&] {
            found = curvesToLoad(profilePath, curves);
            return found != Curves::Unreadable;
        },
        [&] { return found != Curves::Read || setCurves(displayIndex, curves); });
}

bool DisplayProfileUtil::loadProfileCurves(const QString& profilePath, int displayIndex)
{
    QVector<quint16> curves;
    switch (curvesToLoad(profilePath, curves)) {
    case Curves::Unreadable:
        return false;
    // A foreign profile is not an error; its curves are simply not loaded.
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

} // namespace HuemaroTray
