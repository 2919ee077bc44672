// One display's tray preferences: the re-profiling reminder and the
// ambient-light monitoring choice, kept in the display's profile record
// ("Devices" / "Displays" / name) of the per-user store. The monitoring
// choice runs the model's measurement timer; each expiry samples the room's
// light through the tray's ambient source, and a run whose average differs
// significantly from the level in the display's profile rebuilds the profile
// (automatic correction) or tells the tray.
#pragma once

#include "Source/PreferencePeriods.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

inline namespace HuemaroTray {

class BrumoTrayAppHelper;
class BrumoTrayLogger;
class DisplayCreatorThread;
class IAmbientLightAwareSensorManagerEvents;

class BrumoPreferencesModel : public QObject {
    Q_OBJECT
public:
    // Retries of a sampling run while the source is not ready, by default.
    static constexpr int kNotReadyRetryMs = 5000;

    // Neither the source nor the worker is owned; without a source the model
    // never samples.
    BrumoPreferencesModel(BrumoTrayLogger* logger, BrumoTrayAppHelper* helper, int samplesPerRun,
                          IAmbientLightAwareSensorManagerEvents* source = nullptr,
                          DisplayCreatorThread* worker = nullptr);

    // Loads the record of a named display.
    void setDisplay(const QString& name, int index);
    QString displayName() const { return name; }
    int displayIndex() const { return index; }

    bool reminderEnabled() const { return reminderOn; }
    DisplayProfileReminderPeriod reminderInterval() const { return reminderPeriod; }
    bool ambientMonitoringEnabled() const { return monitoringOn; }
    bool automaticCorrection() const { return automatic; }
    AmbientLightReminderPeriod ambientInterval() const { return interval; }
    double significantDifference() const { return significantLux; }
    bool isMeasurementTimerActive() const;
    int measurementTimerPeriod() const;
    bool isMeasuring() const { return measuring; }
    // The average of the last evaluated run; -1 before the first.
    double averageLux() const { return lastAverage; }

    // Starts a one-off sampling run whose average re-profiles every display.
    void measureAmbientLightNow();

    // The pause before a retry while the source is not ready (tests shorten it).
    void setNotReadyRetryInterval(int ms) { notReadyRetryMs = ms; }

    void setReminderEnabled(bool enabled) { reminderOn = enabled; }
    void setReminderInterval(DisplayProfileReminderPeriod period) { reminderPeriod = period; }

    // Starts the measurement timer at the interval while monitoring is on.
    virtual void setCheckInterval();
    // Reads the record; reports a change through sgSettingsChanged.
    virtual void load();

    // The mean of a run of lux samples; with three or more samples per run
    // the largest and the smallest (each cut toward zero) are left out.
    static double averageAmbient(const QList<float>& samples, int samplesPerRun);

signals:
    void sgSettingsChanged();
    void sgAmbientStringChanged(BrumoPreferencesModel* display, const QString& string);
    void sgModelFinishedMeasuring(BrumoPreferencesModel* display);
    void sgAmbientMeasurementRequest(BrumoPreferencesModel* display);
    // Notify-only monitoring found a significant change of light.
    void sgAmbientChanged(BrumoPreferencesModel* display);
    // A one-off run ended with this average.
    void sgReProfileAll(double ambient);

public slots:
    virtual void reprofileReminderChanged(bool enabled, DisplayProfileReminderPeriod period);
    void ambientLightMonitoringChanged(bool enabled, bool automaticCorrection, AmbientLightReminderPeriod period);
    void onMeasureAmbientLightOnTimer();
    virtual void onSensorAdded();
    // The sensor went away: a run in progress is cancelled.
    virtual void onSensorRemoved();
    virtual void onMeasurementReceived(float lux);
    void onDeviceStatusChanged();

protected:
    void storeReminder(bool enabled, DisplayProfileReminderPeriod period);
    // Writes the values into the group ("" for the top level) of the settings
    // file through the record store, which keeps a damaged file aside first.
    void writeSettings(const QString& group, const QVariantMap& values);
    // Products without the 5-minute choice hold 60 minutes for the others.
    static AmbientLightReminderPeriod clamped(int period);

    BrumoTrayLogger* log;
    BrumoTrayAppHelper* appHelper;

private:
    bool sourceReady() const;
    bool workerRunning() const;
    void startRun(bool oneOff);
    void endRun();
    void evaluateRun();

    QString name;
    int index = 0;
    QString profileFileName;
    bool reminderOn = false;
    DisplayProfileReminderPeriod reminderPeriod = ReminderEveryWeek;
    bool monitoringOn = false;
    bool automatic = false;
    AmbientLightReminderPeriod interval = AmbientEveryMinute;
    QTimer* measurementTimer;
    int samplesPerRun;
    double significantLux = 20.0;
    IAmbientLightAwareSensorManagerEvents* ambientSource;
    QPointer<DisplayCreatorThread> worker;
    QList<float> samples;
    bool measuring = false;
    bool oneOffRun = false;
    bool retryPending = false;
    int notReadyRetryMs = kNotReadyRetryMs;
    double lastAverage = -1.0;
};

} // namespace HuemaroTray
