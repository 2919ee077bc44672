/*
 * Drives the display colorimeter as the tray's ambient-light source through its driver, and steps
 * aside while the calibration program runs. start() and stop() attach and detach the driver's
 * state and measurement signals and switch the LED idle phase. While that program runs,
 * onDeviceStatusChanged() repeats itself through a single-shot device-clock timer. When the
 * program ends, it restores the idle pattern and signals sgMainAppFinished.
 */
#include "device/DeviceAmbientLightAwareSensorManagerEvents.h"

#include "device/DeviceFactory.h"
#include "Common/ProductVariant.h"
#include "Common/Utilities.h"

inline namespace HuemaroTray {

namespace {

bool calibrationProgramRuns()
{
    return utilitiesInstance()->countProcessesNamed(ProductVariant::mainApplicationName()) > 0;
}

BrumoDriver* factoryDriver(MeasurementDevice type)
{
    // The factory makes colorimeter drivers only.
    return static_cast<BrumoDriver*>(DeviceFactory::instance()->createDriver(type, 0));
}

} // namespace

// The int is ignored, and the process check is calibrationProgramRuns.
DeviceAmbientLightAwareSensorManagerEvents::DeviceAmbientLightAwareSensorManagerEvents(MeasurementDevice type, int)
    : DeviceAmbientLightAwareSensorManagerEvents(type, factoryDriver(type), calibrationProgramRuns)
{
}

DeviceAmbientLightAwareSensorManagerEvents::DeviceAmbientLightAwareSensorManagerEvents(
    MeasurementDevice type, BrumoDriver* measurementDriver, std::function<bool()> programRuns)
    : deviceType(type)
    , driver(measurementDriver)
    , mainProgramRuns(std::move(programRuns))
    , statusTimer(deviceClock().createTimer([this] { onDeviceStatusChanged(); }))
{
    driver->initialise(type);
    driver->setResponseObserverOption(true);
}

DeviceAmbientLightAwareSensorManagerEvents::~DeviceAmbientLightAwareSensorManagerEvents()
{
    // Ends the idle phase whether or not the calibration program holds the instrument.
    driver->endAmbientIdlePhase();
}

void DeviceAmbientLightAwareSensorManagerEvents::start()
{
    // Qt::UniqueConnection keeps a repeated start() from connecting a slot twice.
    connect(driver.get(), &BrumoDriver::sgDeviceState, this,
            &DeviceAmbientLightAwareSensorManagerEvents::onDeviceStatusChanged, Qt::UniqueConnection);
    connect(driver.get(), &BrumoDriver::sgMeasurementSetReceived, this,
            &DeviceAmbientLightAwareSensorManagerEvents::onMeasurementSetReceived, Qt::UniqueConnection);
    if (!mainProgramRuns())
        driver->beginAmbientIdlePhase();
}

void DeviceAmbientLightAwareSensorManagerEvents::stop()
{
    disconnect(driver.get(), &BrumoDriver::sgDeviceState, this,
               &DeviceAmbientLightAwareSensorManagerEvents::onDeviceStatusChanged);
    disconnect(driver.get(), &BrumoDriver::sgMeasurementSetReceived, this,
               &DeviceAmbientLightAwareSensorManagerEvents::onMeasurementSetReceived);
    if (!mainProgramRuns())
        driver->endAmbientIdlePhase();
}

bool DeviceAmbientLightAwareSensorManagerEvents::isSupported()
{
    return driver->isSupported();
}

bool DeviceAmbientLightAwareSensorManagerEvents::isReady()
{
    return driver->isReady(deviceType) && driver->calibrationStatus(deviceType) == 1;
}

bool DeviceAmbientLightAwareSensorManagerEvents::isInPosition()
{
    return driver->isInAmbientMode(deviceType);
}

void DeviceAmbientLightAwareSensorManagerEvents::measure()
{
    // The lux value arrives later through onMeasurementSetReceived.
    if (!mainProgramRuns() && driver->startMeasurement(deviceType))
        emit sgMeasurementStarted();
}

void DeviceAmbientLightAwareSensorManagerEvents::onDeviceStatusChanged()
{
    if (mainProgramRuns()) {
        mainAppWasRunning = true;
        // Starting the single-shot timer again restarts it, so status signals that arrive
        // meanwhile push the next check 5 s away instead of stacking checks.
        statusTimer->start(kStatusRecheckMilliseconds);
    } else {
        // mainAppWasRunning makes the restore run once, on the first check after the program has
        // gone.
        if (mainAppWasRunning) {
            // The instrument is back: show the idle pattern again.
            driver->endAmbientIdlePhase();
            driver->beginAmbientIdlePhase();
            mainAppWasRunning = false;
            emit sgMainAppFinished();
        }
        // The wrong-position pattern is touched only for a ready instrument: it begins outside
        // ambient mode and ends inside it.
        if (driver->isReady(deviceType)) {
            if (driver->isInAmbientMode(deviceType))
                driver->endWrongPosition();
            else
                driver->beginWrongPosition();
        }
    }
    emit sgDeviceStatusChanged();
}

void DeviceAmbientLightAwareSensorManagerEvents::onMeasurementSetReceived(
    const QList<PatchMeasurementData>& measurements, MeasurementDevice device)
{
    // Only the first measurement of the set is looked at.
    if (device != deviceType || measurements.isEmpty() || !measurements.first().hasLux())
        return;
    emit sgMeasurementReceived(static_cast<float>(measurements.first().lux));
}

} // namespace HuemaroTray
