/*
 * Wraps the colour engine's C interface for the tray. Profile handles are opened from paths or
 * displays, read through one text-getter helper, and released by the caller. Each display's active
 * profile path comes from the engine, with a fallback to file names stored per display number by
 * setProfileFileName. The list from displayList drives both curve-loading passes and the ambient
 * rebuild, and each list must be released with its count. Curves go from a profile file through
 * CVProfileExtractLutData into a video LUT object that is set on the display.
 */
#include "Common/BrumoTrayAppHelper.h"

#include "Common/BrumoTrayLogger.h"
#include "Common/EngineText.h"
#include "Common/Utilities.h"
#include "LogLine.h"

#include "colour/NxoVideoLut.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdint>
#include <vector>

inline namespace HuemaroTray {

namespace {

// The creator signature of profiles that the engine builds.
constexpr char kOwnCreator[] = "CVCM";

// Returns the engine's colour folder as text, or an empty string when the engine reports an error.
// Callers append a file name to it directly, so no separator is added here.
QString colorDirectory()
{
    int error = 0;
    const EngineText folder(CVCopyColorDirectory(&error));
    return error == 0 ? qStringFromUniString(folder.get()) : QString();
}

// One text of the profile through the engine's getter; false, logged as
// "Failed to get profile <what>", when the engine reports an error.
bool profileText(BrumoTrayLogger* log, CVProfileRef profile, CVUniStringRef (*get)(CVProfileRef, int*),
                 const char* what, QString& text)
{
    int error = 0;
    const EngineText value(get(profile, &error));
    if (error != 0) {
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("Failed to get profile %1. Err code: %2").arg(QLatin1String(what)).arg(error));
        return false;
    }
    // The output is written only on success. On failure it keeps what the caller passed in, which
    // is an empty string for every caller here.
    text = qStringFromUniString(value.get());
    return true;
}

} // namespace

// Starts with kProfileFileNameSlots (100) empty names, so display numbers 0 to 99 can be stored
// and read by index without growing the vector.
BrumoTrayAppHelper::BrumoTrayAppHelper(BrumoTrayLogger* log)
    : trayLog(log)
    , profileFileNames(kProfileFileNameSlots)
{
}

bool BrumoTrayAppHelper::startProgram(const QString& name)
{
    // The program is looked up beside this executable, not on the search path: for name
    // "Calibrate" in "/opt/app" it starts "/opt/app/Calibrate". It is started detached, so it
    // keeps running after the tray exits.
    return QProcess::startDetached(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, QStringList());
}

bool BrumoTrayAppHelper::openUrl(const QString& address)
{
    return utilitiesInstance()->openWithShell(address);
}

bool BrumoTrayAppHelper::isVersionAtLeast61()
{
    return utilitiesInstance()->isVersionAtLeast61();
}

CVProfileRef BrumoTrayAppHelper::profileFromPath(const QString& path)
{
    const EngineText enginePath(toEngineText(path));
    // A path the engine cannot convert stops here, before any profile is created.
    if (!enginePath) {
        trayLog->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to create CVUniString from: %1").arg(path));
        return nullptr;
    }
    int error = 0;
    CVProfileRef profile = CVProfileFromPathCreate(enginePath.get(), &error);
    // A non-zero error or a null handle both count as failure. Any handle that came back with an
    // error is released before logging, so the caller gets either a usable handle or null.
    if (error != 0 || !profile) {
        CVProfileRelease(profile);
        trayLog->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to create profile from: %1").arg(path));
        return nullptr;
    }
    return profile;
}

bool BrumoTrayAppHelper::isValidProfile(CVProfileRef profile)
{
    if (profile)
        return true;
    trayLog->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Uninitialized profile handle"));
    return false;
}

QString BrumoTrayAppHelper::profileDescription(CVProfileRef profile)
{
    if (!isValidProfile(profile))
        return QString();
    QString description;
    // Unlike the device class and creator checks, a failed description lookup is only logged and
    // gives an empty string, never an exception.
    profileText(trayLog, profile, CVProfileGetDescription, "description", description);
    return description;
}

QString BrumoTrayAppHelper::profileDeviceClass(CVProfileRef profile)
{
    if (!isValidProfile(profile))
        return QString();
    QString deviceClass;
    // An engine failure here throws, so callers must catch BrumoTrayAppHelper::Exception. A null
    // profile instead returns an empty string after isValidProfile logs it.
    if (!profileText(trayLog, profile, CVProfileGetDeviceClass, "device class", deviceClass))
        throw Exception(QStringLiteral("Failed to get profile device class"));
    return deviceClass;
}

bool BrumoTrayAppHelper::isOwnProfile(CVProfileRef profile)
{
    if (!isValidProfile(profile))
        return false;
    QString creator;
    if (!profileText(trayLog, profile, CVProfileGetCreator, "location", creator))
        throw Exception(QStringLiteral("Failed to get profile location"));
    // The creator text must match the four characters exactly, so "cvcm" or "CVCM " both count as
    // not this engine's.
    return creator == QLatin1String(kOwnCreator);
}

QString BrumoTrayAppHelper::profileColorSpace(CVProfileRef profile)
{
    if (!isValidProfile(profile))
        return QStringLiteral("Unknown");
    int error = 0;
    // Any value other than the two known colour spaces maps to "Unknown". The RGB text keeps its
    // trailing space, so both known answers are four characters.
    switch (CVProfileGetColorSpace(profile, &error)) {
    case CV_COLORSPACE_RGB:
        return QStringLiteral("RGB ");
    case CV_COLORSPACE_CMYK:
        return QStringLiteral("CMYK");
    default:
        return QStringLiteral("Unknown");
    }
}

void BrumoTrayAppHelper::releaseProfile(CVProfileRef profile)
{
    CVProfileRelease(profile);
}

void BrumoTrayAppHelper::setProfileFileName(int displayNumber, const QString& name)
{
    // Out-of-range numbers such as 100 or -1 are dropped without a log line, so no stored name can
    // be read back for them.
    if (displayNumber >= 0 && displayNumber < profileFileNames.size())
        profileFileNames[displayNumber] = name;
}

QString BrumoTrayAppHelper::activeProfilePath(int displayNumber)
{
    int error = 0;
    // The engine's own answer wins. Stored names are used only when the engine reports an error or
    // returns no path.
    const EngineText path(CVDisplayProfileGetPathByIndex(displayNumber, &error));
    if (error == 0 && path)
        return qStringFromUniString(path.get());

    // The records name the profile by its path; a bare name lies in the
    // colour directory. Nothing stored means nothing to fall back on.
    const QString stored =
        displayNumber >= 0 && displayNumber < profileFileNames.size() ? profileFileNames.at(displayNumber) : QString();
    if (stored.isEmpty()) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Could not find active profile.\t[Display ID %1]").arg(displayNumber));
        return QString();
    }
    // Example: a stored "C:/Profiles/a.icc" is returned unchanged, while "a.icc" becomes the
    // colour directory text followed directly by "a.icc". If the engine cannot give the directory,
    // the bare name comes back.
    return QDir::isAbsolutePath(stored) ? stored : colorDirectory() + stored;
}

CVProfileRef BrumoTrayAppHelper::currentProfileOfDisplay(int displayNumber)
{
    int error = 0;
    CVProfileRef profile = CVDisplayProfileGetFromIndex(displayNumber, &error);
    // Success is judged by the error alone, so a null handle returned with no error goes back to
    // the caller as is.
    if (error == 0)
        return profile;
    const QString path = activeProfilePath(displayNumber);
    // With no fallback path, the engine's handle, possibly null, is returned unchanged.
    if (path.isEmpty())
        return profile;
    // The engine's handle is released before it is replaced by one opened from the file, so only
    // one handle reaches the caller.
    releaseProfile(profile);
    return profileFromPath(path);
}

bool BrumoTrayAppHelper::displayList(CVDisplayInfoRef*& displays, int& count)
{
    // Count starts at zero, so the engine's output is the only source of the list length.
    count = 0;
    int error = 0;
    displays = CVGetDisplayList(&count, &error);
    // Two outputs showing one picture still give a usable list.
    if (error != 0 && !(error == VN_CLONE_MODE_ERROR && displays)) {
        // Any other error releases whatever list came back and zeroes both outputs, so a caller
        // that gets false has nothing to release.
        CVDisplayInfoListRelease(displays, count);
        displays = nullptr;
        count = 0;
        trayLog->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to detect displays. Error Code: %1").arg(error));
        return false;
    }
    return true;
}

bool BrumoTrayAppHelper::reloadCalibrationCurves()
{
    CVDisplayInfoRef* displays = nullptr;
    int count = 0;
    if (!displayList(displays, count))
        return false;
    // Starts false when there are no displays, so an empty list reports failure. After that, any
    // display whose id, path or curves fail turns it false while the loop goes on. Example: with
    // two displays where the second has no profile path, the first is loaded and the call returns
    // false.
    bool allLoaded = count > 0;
    for (int i = 0; i < count; ++i) {
        int idError = 0;
        const int displayNumber = CVDisplayInfoGetDisplayId(displays[i], &idError);
        // activeProfilePath logs when neither the engine nor a stored name gives a path.
        const QString path = idError == 0 ? activeProfilePath(displayNumber) : QString();
        if (path.isEmpty() || !loadCurvesFromProfile(path, displayNumber))
            allLoaded = false;
    }
    // Released with the same count that displayList returned.
    CVDisplayInfoListRelease(displays, count);
    return allLoaded;
}

int BrumoTrayAppHelper::loadCalibrationCurvesAtLogin()
{
    CVDisplayInfoRef* displays = nullptr;
    int count = 0;
    if (!displayList(displays, count))
        return 0;
    int loaded = 0;
    for (int i = 0; i < count; ++i) {
        int error = 0;
        const int displayNumber = CVDisplayInfoGetDisplayId(displays[i], &error);
        // A display whose id cannot be read is skipped and not counted.
        if (error != 0)
            continue;
        // A display without a profile keeps its curves, quietly: that is a fresh desktop.
        const EngineText engineText(CVGetActiveDisplayProfile(displayNumber, &error));
        // Unlike reloadCalibrationCurves, this uses only the engine's active profile, with no
        // fallback to stored file names, and logs nothing when there is none.
        const QString path = error == 0 && engineText ? qStringFromUniString(engineText.get()) : QString();
        if (path.isEmpty())
            continue;
        // Only an answer of exactly 1 skips the display. Any other value falls through to loading
        // the curves here.
        if (CVColourDaemonHasActiveDisplayProfile(displayNumber, &error) == 1) {
            trayLog->writeLine(QStringLiteral("The colour daemon loads the profile %1 of display %2 at login.")
                                   .arg(path)
                                   .arg(displayNumber));
            continue;
        }
        if (loadCurvesFromProfile(path, displayNumber)) {
            trayLog->writeLine(
                QStringLiteral("Loaded the calibration of display %1 from %2.").arg(displayNumber).arg(path));
            // Only successful loads are counted, so with three displays where one is held by the
            // daemon the result is at most 2.
            ++loaded;
        }
    }
    CVDisplayInfoListRelease(displays, count);
    return loaded;
}

bool BrumoTrayAppHelper::loadCurvesFromProfile(const QString& profilePath, int displayNumber)
{
    // The buffer holds exactly one full table. The engine is told its size and reports through
    // count how many words it wrote.
    std::vector<std::uint16_t> words(nxoVideoLutWordCount);
    int count = 0;
    int error = 0;
    const EngineText enginePath(toEngineText(profilePath));
    CVProfileExtractLutData(enginePath.get(), words.data(), int(words.size()), &count, &error);
    if (error != 0) {
        trayLog->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Failed to extract lut form profile %1. Error Code: %2").arg(profilePath).arg(error));
        return false;
    }
    // Anything but three whole channels would load a partial or identity ramp.
    if (count != nxoVideoLutWordCount) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("The profile %1 has %2 calibration entries instead of %3.")
                           .arg(profilePath)
                           .arg(count)
                           .arg(nxoVideoLutWordCount));
        return false;
    }
    // The LUT object is created only after the data checks pass.
    NxoVideoLut* lut = nxoCreateVideoLut();
    if (!lut) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Failed to load the calibration of %1: out of memory.").arg(profilePath));
        return false;
    }
    NxoErr code = nxoSetVideoLutValues(lut, words.data(), count);
    // The display is touched only if the values were accepted. Either step's error code reaches
    // the log below.
    if (code == nxoNoErr)
        code = nxoSetMonitorVideoLut(lut, displayNumber);
    // Deleted before the result is checked, so both the success and failure paths free it.
    nxoDeleteVideoLut(lut);
    if (code != nxoNoErr) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Failed to load the calibration of %1 into display %2. Error Code: %3")
                           .arg(profilePath)
                           .arg(displayNumber)
                           .arg(code));
        return false;
    }
    return true;
}

} // namespace HuemaroTray
