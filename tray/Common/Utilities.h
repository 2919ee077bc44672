// The tray's utilities service: which product this build is, its folders and
// the profile and sound files that ship with it, the addresses of the maker's
// web server, running processes, opening documents and addresses through the
// desktop, the measurement sounds, the screen saver and desktop composition.
// One object for the whole run (utilitiesInstance); callers use it through
// IUtilities.
#pragma once

#include "Common/AppVersion.h"

#include "PatchMeasurementData.h"

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

inline namespace HuemaroTray {

class BrumoSettings;

// The service's operations, in their slot order.
class IUtilities {
public:
    virtual ~IUtilities() = default;

    // Euclidean distance of the first three values (L, a, b) when both
    // patches have them (first value not -1.0), else of X, Y, Z.
    virtual double patchDistance(const PatchMeasurementData& a, const PatchMeasurementData& b) = 0;
    // Mean patchDistance over the pairs of equal index, for a's count (b
    // must be at least as long); 0 for an empty a.
    virtual double averagePatchDistance(const QList<PatchMeasurementData>& a, const QList<PatchMeasurementData>& b) = 0;
    // Every " (Primary Display)", in any letter case, removed; then trimmed.
    virtual QString displayNameWithoutPrimary(const QString& name) = 0;
    // Every / " * ? < > | : ; and \ removed; then trimmed.
    virtual QString sanitiseFileName(const QString& name) = 0;
    // The palette program (true) or the calibration program beside this one.
    virtual QString siblingProgramPath(bool palette) = 0;
    // "<data home>//Calvora//Huemaro//", each level made on its own; empty
    // (logged) when either cannot be made.
    virtual QString applicationFolder() = 0;
    // "<data home>//Calvora//Huemaro////Logger//": only the last level is
    // made, so this is empty when "Calvora" or "Huemaro" is missing.
    // Computed afresh on every call.
    virtual QString logFolder() = 0;
    virtual QString labProfileFile() = 0;
    // 1 on Linux (see osKind's definition).
    virtual int osKind() = 0;
    // 11 in this build, in every call.
    virtual int productId() = 0;
    virtual QString productFamilyName() = 0;
    // 7 in this build, in every call.
    virtual int deviceType() = 0;
    virtual QString cmykProfileFile() = 0;
    virtual QString srgbProfileFile() = 0;
    // "create" (product 1), "design" (2) or "photo".
    virtual QString productTypeWord() = 0;
    // "2.0.0" (product 4), "1.0.0" (7), else appVersion's text.
    virtual QString versionText() = 0;
    virtual QString versionTextAlias() = 0;
    virtual QString updateAddress() = 0;
    virtual QString helpAddress() = 0;
    // The settings' "ServerHost", else the maker's web server.
    virtual QString webServerHost() = 0;
    virtual void restoreScreenSaver() = 0;
    virtual bool suspendScreenSaver() = 0;
    virtual AppVersion appVersion() = 0;
    virtual void showMessage(const QString& title, const QString& text, bool withLearnMore, QWidget* parent) = 0;
    virtual bool openWithShell(const QString& pathOrAddress) = 0;
    virtual bool playSound(int index) = 0;
    virtual bool isCompositionEnabled() = 0;
    virtual void setComposition(bool on) = 0;
    virtual bool isVersionAtLeast61() = 0;
    virtual bool rememberComposition() = 0;
    virtual void restoreComposition() = 0;
    virtual void processEvents() = 0;
    // Starts the calling program's tray program, detached and without
    // arguments, when no process of that name runs; true when it runs or started.
    virtual bool launchTrayIfNotRunning() = 0;
};

class Utilities : public QObject, public IUtilities {
    Q_OBJECT
public:
    // The measurement sounds of playSound.
    enum Sound {
        kSoundMeasure = 0,
        kSoundCalibrationFailed = 1,
        kSoundCalibrationStarted = 2,
        kSoundOpenCover = 3
    };

    Utilities();
    ~Utilities() override;

    double patchDistance(const PatchMeasurementData& a, const PatchMeasurementData& b) override;
    double averagePatchDistance(const QList<PatchMeasurementData>& a, const QList<PatchMeasurementData>& b) override;
    QString displayNameWithoutPrimary(const QString& name) override;
    QString sanitiseFileName(const QString& name) override;
    QString siblingProgramPath(bool palette) override;
    QString applicationFolder() override;
    QString logFolder() override;
    QString labProfileFile() override;
    int osKind() override;
    int productId() override;
    QString productFamilyName() override;
    int deviceType() override;
    QString cmykProfileFile() override;
    QString srgbProfileFile() override;
    QString productTypeWord() override;
    QString versionText() override;
    QString versionTextAlias() override;
    QString updateAddress() override;
    QString helpAddress() override;
    QString webServerHost() override;
    void restoreScreenSaver() override;
    bool suspendScreenSaver() override;
    AppVersion appVersion() override;
    void showMessage(const QString& title, const QString& text, bool withLearnMore, QWidget* parent) override;
    bool openWithShell(const QString& pathOrAddress) override;
    bool playSound(int index) override;
    bool isCompositionEnabled() override;
    void setComposition(bool on) override;
    bool isVersionAtLeast61() override;
    bool rememberComposition() override;
    void restoreComposition() override;
    void processEvents() override;
    bool launchTrayIfNotRunning() override;

    // How many running processes have that program name, compared ignoring
    // case and without a trailing ".exe": the base name of /proc/<pid>/exe,
    // which unlike the command name is not cut short. A process whose program
    // cannot be read counts as "<unknown>".
    virtual int countProcessesNamed(const QString& moduleName);
    // The system locale's name ("de_DE").
    virtual QString systemLocaleName();

    // The tray program that belongs to a program: its file name without
    // ".exe" followed by " Tray" ("Huemaro Bellun" gives "Huemaro Bellun
    // Tray"), or by "Tray" for a name without blanks, in the same folder.
    static QString trayProgramPathFor(const QString& programPath);
    // The address's language code: the locale name's first two letters;
    // Chinese as "zh-CHS" (ending "CN") or "zh-CHT".
    static QString languageCode(const QString& localeName);
    // Whether the screen saver is held off by suspendScreenSaver.
    bool screenSaverSuspended() const { return screenSaverWasActive; }

private:
    BrumoSettings* settings = nullptr; // the process-wide service, not owned
    QString labProfilePath;
    QString srgbProfilePath;
    QString cmykProfilePath;
    QString calibrationProgramPath;
    QString paletteProgramPath;
    QString productFamilyFolder;
    QString calibrationStartedSound;
    QString calibrationFailedSound;
    QString openCoverSound;
    QString measureSound;
    bool versionAtLeast61 = false;
    int operatingSystemKind = 5;
    bool rememberedComposition = false;
    bool screenSaverWasActive = false;
    quint32 screenSaverCookie = 0;
};

// The process-wide service, made on the first call and kept for the whole run.
Utilities* utilitiesInstance();

} // namespace HuemaroTray
