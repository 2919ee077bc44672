// The tray's services that touch other programs and the profile-building
// engine: starting the calibration program, opening addresses, inspecting
// profiles, finding each display's active profile, loading every display's
// calibration curves into the video card and rebuilding displays' profiles
// for a new ambient light level. Every message goes into the tray log.
#pragma once

#include <QString>
#include <QVector>

#include <stdexcept>

#include "vireon/vireon.h"

inline namespace HuemaroTray {

class BrumoTrayLogger;

class BrumoTrayAppHelper {
public:
    // Thrown by the profile inspections that cannot answer.
    class Exception : public std::runtime_error {
    public:
        explicit Exception(const QString& message)
            : std::runtime_error(message.toStdString())
        {
        }
    };

    // Display numbers with a place for a stored profile file name.
    static constexpr int kProfileFileNameSlots = 100;

    // The log is not owned and must outlive the helper.
    explicit BrumoTrayAppHelper(BrumoTrayLogger* trayLog);
    virtual ~BrumoTrayAppHelper() = default;

    BrumoTrayAppHelper(const BrumoTrayAppHelper&) = delete;
    BrumoTrayAppHelper& operator=(const BrumoTrayAppHelper&) = delete;

    // Starts the program of that name in this program's folder, detached and
    // without arguments; true when it started.
    bool startProgram(const QString& name);
    // Hands the address, as one argument, to the desktop's handler.
    bool openUrl(const QString& address);
    // The operating-system test of the ambient sensors: the utilities
    // service's answer for this system.
    bool isVersionAtLeast61();

    // The engine profile of the file, or null (logged). Release it with releaseProfile.
    CVProfileRef profileFromPath(const QString& path);
    bool isValidProfile(CVProfileRef profile);
    QString profileDescription(CVProfileRef profile);
    // The device class ("prtr", "mntr", ...); empty for null; throws on an engine error.
    QString profileDeviceClass(CVProfileRef profile);
    // True when this engine made the profile (creator "CVCM"); false for
    // null; throws on an engine error.
    bool isOwnProfile(CVProfileRef profile);
    // "RGB ", "CMYK" or "Unknown".
    QString profileColorSpace(CVProfileRef profile);
    void releaseProfile(CVProfileRef profile);

    // The path of the display's active profile, else the stored profile file
    // name (a path as is, a bare name in the colour directory); empty (logged)
    // when there is neither.
    QString activeProfilePath(int displayNumber);
    // The display's current profile: the engine's, else the one at
    // activeProfilePath; null when there is neither. Release it with releaseProfile.
    CVProfileRef currentProfileOfDisplay(int displayNumber);
    // Stores the profile file name of the display's record; numbers outside
    // 0..99 are ignored.
    void setProfileFileName(int displayNumber, const QString& name);

    // Loads every display's calibration curves into its video card; true only
    // when every display loaded (false for no displays). A display that fails
    // keeps its curves, and the others are still loaded.
    bool reloadCalibrationCurves();
    // At the session's start: loads the curves of every display with an
    // active profile that the desktop's colour daemon does not hold as the
    // display's default (where it does, the desktop's colour session loads
    // them). Answers how many displays were loaded.
    int loadCalibrationCurvesAtLogin();
    // Loads the profile's 'vcgt' curves into the display's card; true when
    // the card took them. Failures are logged and leave the card alone.
    bool loadCurvesFromProfile(const QString& profilePath, int displayNumber);

    // The light level in lux that the display's current profile was built
    // for (its "MeasuredAmbient" metadata); false when it names none.
    virtual bool measuredAmbient(int displayNumber, double& lux);

    // Rebuilds the profile of the display (of every display for -1, true
    // only when all rebuilt) for the light level, installs it, loads its
    // curves and records its new creation date. Runs on the rebuild worker.
    virtual bool updateProfileWithAmbient(double lux, int displayIndex);

private:
    // The engine's display list (mirrored outputs still give one); false
    // (logged, nothing to release) when the engine gives none.
    bool displayList(CVDisplayInfoRef*& displays, int& count);
    bool rebuildDisplayWithAmbient(CVDisplayInfoRef display, int entry, double lux);

    BrumoTrayLogger* trayLog;
    QVector<QString> profileFileNames;
};

} // namespace HuemaroTray
