// One display's tray preferences: the re-profiling reminder and the
// ambient-light monitoring choice, kept in the display's profile record
// ("Devices" / "Displays" / name) of the per-user store. The monitoring
// choice runs the model's measurement timer.
#pragma once

#include "PreferencePeriods.h"

#include <QObject>
#include <QString>

class BrumoTrayAppHelper;
class BrumoTrayLogger;
class QTimer;

class BrumoPreferencesModel : public QObject {
    Q_OBJECT
public:
    BrumoPreferencesModel(BrumoTrayLogger* logger, BrumoTrayAppHelper* helper, int samplesPerRun);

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

public slots:
    virtual void reprofileReminderChanged(bool enabled, DisplayProfileReminderPeriod period);
    void ambientLightMonitoringChanged(bool enabled, bool automaticCorrection, AmbientLightReminderPeriod period);

protected:
    void storeReminder(bool enabled, DisplayProfileReminderPeriod period);
    // Products without the 5-minute choice hold 60 minutes for the others.
    static AmbientLightReminderPeriod clamped(int period);

    BrumoTrayLogger* log;
    BrumoTrayAppHelper* appHelper;

private:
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
};
