/*
 * Keeps one display's reminder and ambient-monitoring settings, both in memory and in the per-user
 * settings, and drives sampling runs of room light. load reads the display's group, and the change
 * slots write edits through a ProfileRecordStore. load and ambientLightMonitoringChanged then
 * restart the measurement timer through setCheckInterval, which runs it only while monitoring is
 * on. Each timer expiry, or measureAmbientLightNow, starts a run once the ambient source is ready
 * and the profile worker idle. Samples then arrive through onMeasurementReceived until
 * samplesPerRun are held, and evaluateRun averages and acts on them. endRun clears the samples and
 * the measuring flag on every exit, including a run cancelled by a lost sensor or an unready
 * source.
 */
#include "Source/BrumoPreferencesModel.h"

#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "Common/DisplayCreatorThread.h"
#include "device/IAmbientLightAwareSensorManagerEvents.h"
#include "LogLine.h"
#include "Common/ProductVariant.h"
#include "ProfileRecordLayout.h"
#include "ProfileRecordStore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include <cmath>

inline namespace HuemaroTray {

namespace {

// "AmbientMonitoringMode": 1 on with automatic correction, 2 on and notify only.
constexpr int kModeAutomatic = 1;
constexpr int kModeNotify = 2;

} // namespace

BrumoPreferencesModel::BrumoPreferencesModel(BrumoTrayLogger* logger, BrumoTrayAppHelper* helper, int samples,
                                             IAmbientLightAwareSensorManagerEvents* source,
                                             DisplayCreatorThread* profileWorker)
    : log(logger)
    , appHelper(helper)
    , measurementTimer(new QTimer(this))
    , samplesPerRun(samples)
    , ambientSource(source)
    , worker(profileWorker)
{
    // Without a source nothing is connected, so no samples, status or sensor events ever arrive
    // and the timer handler returns at once.
    if (ambientSource) {
        connect(ambientSource, &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived, this,
                &BrumoPreferencesModel::onMeasurementReceived);
        connect(ambientSource, &IAmbientLightAwareSensorManagerEvents::sgDeviceStatusChanged, this,
                &BrumoPreferencesModel::onDeviceStatusChanged);
        connect(ambientSource, &IAmbientLightAwareSensorManagerEvents::sgSensorAdded, this,
                &BrumoPreferencesModel::onSensorAdded);
        connect(ambientSource, &IAmbientLightAwareSensorManagerEvents::sgSensorRemoved, this,
                &BrumoPreferencesModel::onSensorRemoved);
    }
    // measuring is still false here, so this call cannot end a run.
    onDeviceStatusChanged();
    connect(measurementTimer, &QTimer::timeout, this, &BrumoPreferencesModel::onMeasureAmbientLightOnTimer);
    // Monitoring starts off, so this stops the timer until load or ambientLightMonitoringChanged
    // turns it on.
    setCheckInterval();
}

void BrumoPreferencesModel::setDisplay(const QString& displayName, int displayIndex)
{
    name = displayName;
    index = displayIndex;
    // An empty name keeps the values already held and passes nothing to the helper.
    if (!name.isEmpty())
        load();
}

bool BrumoPreferencesModel::isMeasurementTimerActive() const
{
    return measurementTimer->isActive();
}

int BrumoPreferencesModel::measurementTimerPeriod() const
{
    return measurementTimer->interval();
}

void BrumoPreferencesModel::setCheckInterval()
{
    if (!monitoringOn) {
        measurementTimer->stop();
        return;
    }
    // QTimer::start restarts a running timer, so a new interval counts from now rather than from
    // the old expiry.
    measurementTimer->start(PreferencePeriods::ambientTimerPeriodMs(interval));
}

void BrumoPreferencesModel::load()
{
    if (name.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(ProfileRecord::displayGroupPath(name));
    const auto [on, period] =
        PreferencePeriods::reminderFromDays(settings.value(QLatin1String(ProfileRecord::kReminder), -1).toInt());
    const int mode = settings.value(QLatin1String(ProfileRecord::kAmbientMonitoringMode), 0).toInt();
    const bool monitoring = mode == kModeAutomatic || mode == kModeNotify;
    const bool automaticMode = mode == kModeAutomatic;
    const int storedInterval =
        settings.value(QLatin1String(ProfileRecord::kPerformAmbientLightPeriod), AmbientEvery5Minutes).toInt();
    // Only the reminder, the mode and the interval count here, and the interval is compared before
    // clamping; a change of the significant difference or of the profile file name alone emits
    // nothing and leaves the timer alone.
    const bool changed = on != reminderOn || period != reminderPeriod || automaticMode != automatic
                         || monitoring != monitoringOn || storedInterval != interval;
    reminderOn = on;
    reminderPeriod = period;
    monitoringOn = monitoring;
    automatic = automaticMode;
    interval = clamped(storedInterval);
    // The threshold is cut toward zero: a stored 20.7 lux becomes 20.
    significantLux =
        std::trunc(settings.value(QLatin1String(ProfileRecord::kSignificantAmbientDifference), 20.0).toDouble());
    profileFileName = settings.value(QLatin1String(ProfileRecord::kProfileFilename)).toString();
    // The helper gets the profile file name on every load with a name, changed or not.
    appHelper->setProfileFileName(index, profileFileName);
    if (changed) {
        setCheckInterval();
        emit sgSettingsChanged();
    }
}

void BrumoPreferencesModel::reprofileReminderChanged(bool enabled, DisplayProfileReminderPeriod period)
{
    // The in-memory values change even for an unnamed display, which has no group to write to.
    storeReminder(enabled, period);
    if (!name.isEmpty())
        writeSettings(ProfileRecord::displayGroupPath(name),
                      {{QLatin1String(ProfileRecord::kReminder), PreferencePeriods::reminderDays(enabled, period)}});
}

void BrumoPreferencesModel::storeReminder(bool enabled, DisplayProfileReminderPeriod period)
{
    reminderOn = enabled;
    reminderPeriod = period;
}

void BrumoPreferencesModel::ambientLightMonitoringChanged(bool enabled, bool automaticCorrection,
                                                          AmbientLightReminderPeriod period)
{
    // The clamped value, not the one passed in, is both held and written.
    monitoringOn = enabled;
    automatic = automaticCorrection;
    interval = clamped(period);
    // Mode is written as 1 for automatic correction, 2 for notify only and 0 when monitoring is
    // off, the same values load decodes.
    if (!name.isEmpty())
        writeSettings(ProfileRecord::displayGroupPath(name),
                      {{QLatin1String(ProfileRecord::kAmbientMonitoringMode),
                        enabled ? (automaticCorrection ? kModeAutomatic : kModeNotify) : 0},
                       {QLatin1String(ProfileRecord::kPerformAmbientLightPeriod), int(interval)}});
    setCheckInterval();
}

void BrumoPreferencesModel::writeSettings(const QString& group, const QVariantMap& values)
{
    // A store is built for each write, under the application's organisation and name, and its
    // problems go to the tray log as errors.
    ProfileRecordStore(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                       [this](const QString& problem) { log->error(HUEMARO_SOURCE_POSITION, problem); })
        .setValues(group, values);
}

AmbientLightReminderPeriod BrumoPreferencesModel::clamped(int period)
{
    // The range test uses the enum's numeric order: on that product any value below
    // AmbientEvery10Minutes or above AmbientEvery60Minutes becomes 60 minutes, while other
    // products keep any int unchanged.
    if (ProductVariant::isVuProfilerProduct() && (period < AmbientEvery10Minutes || period > AmbientEvery60Minutes))
        return AmbientEvery60Minutes;
    return static_cast<AmbientLightReminderPeriod>(period);
}

double BrumoPreferencesModel::averageAmbient(const QList<float>& samples, int perRun)
{
    // An empty run gives 0 rather than dividing by zero.
    if (samples.isEmpty())
        return 0.0;
    // Extremes start from the first sample, so that runs above any fixed
    // bound are trimmed correctly.
    int minimum = int(samples.first());
    int maximum = minimum;
    double sum = 0.0;
    for (float sample : samples) {
        if (sample < minimum)
            minimum = int(sample);
        if (sample > maximum)
            maximum = int(sample);
        sum += sample;
    }
    int n = samples.size();
    // Trimming needs at least three samples so that one remains. For {10.5, 20.0, 30.7} with three
    // per run, the extremes become 10 and 30 as ints, the sum of 61.2 drops to 21.2 and n to 1,
    // giving 21.2.
    if (perRun >= 3 && n >= 3) {
        sum -= maximum;
        sum -= minimum;
        n -= 2;
    }
    return sum / n;
}

bool BrumoPreferencesModel::sourceReady() const
{
    return ambientSource && ambientSource->isReady() && ambientSource->isInPosition();
}

bool BrumoPreferencesModel::workerRunning() const
{
    return worker && worker->isRunning();
}

void BrumoPreferencesModel::startRun(bool oneOff)
{
    measuring = true;
    oneOffRun = oneOff;
    samples.clear();
    emit sgAmbientMeasurementRequest(this);
}

void BrumoPreferencesModel::endRun()
{
    samples.clear();
    measuring = false;
    emit sgModelFinishedMeasuring(this);
}

void BrumoPreferencesModel::onMeasureAmbientLightOnTimer()
{
    if (!ambientSource)
        return;
    // A busy worker blocks a run just as an unready source does, since samples arriving while it
    // runs are dropped.
    if (sourceReady() && !workerRunning()) {
        startRun(false);
        return;
    }
    // One retry chain at most, however often the timer finds the source busy.
    if (retryPending)
        return;
    retryPending = true;
    // The retry calls this handler again, so it keeps rescheduling every notReadyRetryMs until a
    // run starts; regular timer expiries in between are absorbed by retryPending.
    QTimer::singleShot(notReadyRetryMs, this, [this] {
        retryPending = false;
        onMeasureAmbientLightOnTimer();
    });
}

void BrumoPreferencesModel::measureAmbientLightNow()
{
    // Unlike the timer path, an unready source or a busy worker makes this do nothing, with no
    // retry.
    if (sourceReady() && !workerRunning())
        startRun(true);
}

void BrumoPreferencesModel::onDeviceStatusChanged()
{
    // A run ends without evaluation once the source stops being ready or in position.
    if (measuring && !sourceReady())
        endRun();
}

void BrumoPreferencesModel::onSensorAdded()
{
}

void BrumoPreferencesModel::onSensorRemoved()
{
    // Losing one sensor while others remain leaves the run going.
    if (!measuring || ambientSource->hasSensors())
        return;
    log->error(HUEMARO_SOURCE_POSITION,
               QStringLiteral("The ambient-light sensor went away during a sampling run for %1; the run is cancelled.")
                   .arg(name));
    endRun();
}

void BrumoPreferencesModel::onMeasurementReceived(float lux)
{
    // Samples that arrive outside a run or while the worker rebuilds a profile are dropped, not
    // queued.
    if (!measuring || workerRunning())
        return;
    samples.append(lux);
    // With samplesPerRun of 0 or 1 the first sample already completes the run.
    if (samples.size() >= samplesPerRun)
        evaluateRun();
    // Emitted for each accepted sample, including the last one, after evaluateRun has ended the
    // run.
    emit sgAmbientStringChanged(this, tr("Updating display profile..."));
}

void BrumoPreferencesModel::evaluateRun()
{
    // lastAverage keeps this value after the run's samples are cleared, for averageLux.
    lastAverage = averageAmbient(samples, samplesPerRun);
    if (oneOffRun) {
        oneOffRun = false;
        emit sgReProfileAll(lastAverage);
    } else {
        double stored = 0.0;
        // Nothing happens unless the helper has a measured level for this display and the
        // difference exceeds the threshold strictly: with a stored 100 and a threshold of 20, an
        // average of 125 acts and one of 120 does not.
        if (appHelper->measuredAmbient(index, stored) && std::fabs(stored - lastAverage) > significantLux) {
            // Automatic correction rebuilds only this display's profile and does nothing without a
            // worker; notify mode signals instead.
            if (automatic && worker)
                worker->startWithAmbient(lastAverage, {index});
            else if (!automatic)
                emit sgAmbientChanged(this);
        }
    }
    // Every outcome ends the run, so the next timer expiry can start a fresh one.
    endRun();
}

} // namespace HuemaroTray
