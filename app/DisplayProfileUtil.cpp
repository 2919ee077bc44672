#include "DisplayProfileUtil.h"

#include "EngineConversion.h"
#include "VideoCardCurves.h"

#include <QFileInfo>

bool DisplayProfileUtil::installProfile(const QString& profilePath, int displayIndex, QString& errorText)
{
    errorText.clear();
    if (profilePath.isEmpty())
        return true;
    if (!QFileInfo(profilePath).isFile()) {
        errorText = tr("Error trying to install profile %1. File does not exist.").arg(profilePath);
        return false;
    }
    const EngineString path(toEngineString(profilePath));
    if (!path) {
        errorText = tr("Failed to create string ref for : %1.").arg(profilePath);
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
    if (!loadLutsFromProfile(profilePath, displayIndex)) {
        errorText = tr("Failed to set Luts from profile: %1").arg(profilePath);
        return false;
    }
    return true;
}

bool DisplayProfileUtil::loadLutsFromProfile(const QString& profilePath, int displayIndex)
{
    QVector<quint16> entries;
    return readLutsFromProfile(profilePath, entries) && setLuts(displayIndex, entries);
}

bool DisplayProfileUtil::readLutsFromProfile(const QString& profilePath, QVector<quint16>& entries)
{
    return VideoCardCurves::extract(profilePath, entries);
}

bool DisplayProfileUtil::setLuts(int displayIndex, const QVector<quint16>& entries)
{
    return VideoCardCurves::load(displayIndex, entries);
}

bool DisplayProfileUtil::setLinearLuts(int displayIndex)
{
    int error = 0;
    CVSetLinearLUTs(displayIndex, &error);
    return error == 0;
}
