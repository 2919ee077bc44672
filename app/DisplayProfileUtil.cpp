#include "DisplayProfileUtil.h"

#include "DisplayProfileInstall.h"
#include "VideoCardCurves.h"

#include "vireon/vireon.h"

inline namespace HuemaroApp {

bool DisplayProfileUtil::installProfile(const QString& profilePath, int displayIndex, QString& errorText)
{
    // The profile goes in first, then its curves.
    return DisplayProfileInstall::install(
        profilePath, displayIndex, errorText, [] { return true; },
        [&] { return loadLutsFromProfile(profilePath, displayIndex); });
}

bool DisplayProfileUtil::loadLutsFromProfile(const QString& profilePath, int displayIndex)
{
    QVector<quint16> entries;
    // Short-circuits: when the curves cannot be read, the video card is left untouched.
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
    // The engine reports through error. Starting at 0 means success unless the engine sets a code.
    int error = 0;
    CVSetLinearLUTs(displayIndex, &error);
    return error == 0;
}

} // namespace HuemaroApp
