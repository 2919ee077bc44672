// The calibration program's settings: the per-user store of the application
// object's organisation and application (~/.config/Calvora/HuemaroBellun.conf).
// Values of the wrong type are logged and read as the key's default. Values
// are written with write(), never with QSettings' own setters, so that a
// damaged file is kept aside first (DamagedStoreCopy.h).
#pragma once

#include <QSettings>

inline namespace HuemaroApp {

class HMLiteSettings : public QSettings {
    Q_OBJECT
public:
    // Keys and defaults.
    static constexpr char kCheckForUpdates[] = "CheckForUpdates";
    static constexpr bool kCheckForUpdatesDefault = true;
    static constexpr char kReminder[] = "Reminder";
    static constexpr int kReminderDefault = 7;
    static constexpr char kIccProfilerVersion[] = "ICCProfilerVersion";
    static constexpr int kIccProfilerVersionDefault = 0;
    static constexpr char kUpdateServer[] = "UpdateServer";
    // Milliseconds a patch stays on the screen, once drawn, before it is
    // measured: a panel takes a while to reach a new colour (slow ones up
    // to some 100 ms to within a thousandth). At most the maximum.
    static constexpr char kPatchSettleTime[] = "PatchSettleTime";
    static constexpr int kPatchSettleTimeDefault = 200;
    static constexpr int kPatchSettleTimeMaximum = 3000;

    static HMLiteSettings* instance();

    // Writes the default "CalibrationMatrixURL" when the key is missing; no
    // other key is written here.
    HMLiteSettings();

    // Writes the values at the top level through the record store at once;
    // false when they could not be written (the log says why).
    bool write(const QVariantMap& values);

    virtual QString calibrationMatrixURL() const;
    virtual void setCalibrationMatrixDownloaded(bool downloaded);

    QString updateServer() const;
    bool checkForUpdates() const;
    int reminderDays() const;
    int iccProfilerVersion() const;

    // Typed reads with a default for a missing key or a value of another type.
    bool boolValue(const QString& key, bool defaultValue) const;
    int intValue(const QString& key, int defaultValue) const;
    QString textValue(const QString& key, const QString& defaultValue) const;
};

} // namespace HuemaroApp
