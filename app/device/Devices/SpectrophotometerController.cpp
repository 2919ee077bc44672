/*
 * Implements the shared spectrophotometer cycle. nextStep goes 1, 201, 200, then to 2 when the
 * device's calibration status is not 1; otherwise it goes to 3 or 4 depending on whether the
 * device mode is a spot mode. The measuring and error steps return to 1. performStep does nothing,
 * so only advanceStep and setStep move the controller. Failed answers go through fail, which
 * notifies the listeners and then sets step 6. sendAttribute talks to the device directly, outside
 * the base class's awaited-response tracking.
 */
#include "device/Devices/SpectrophotometerController.h"

#include "device/ClientKeys.h"
#include "device/DeviceException.h"
#include "device/SpectrophotometerKeys.h"

#include <cvdevice/CVLog.h>

namespace CalvoraDevice {
inline namespace Client {

SpectrophotometerController::SpectrophotometerController(const std::string& identifier, std::string configuredMode)
    : DeviceController(identifier)
    , mConfiguredMode(std::move(configuredMode))
{
}

bool SpectrophotometerController::needsCalibration() const
{
    const Device* d = device();
    // Any status other than 1 counts as needing calibration, for example 0 or 2.
    return d && d->calibrationStatus() != 1;
}

bool SpectrophotometerController::fromButton(const Command& command)
{
    return command.argumentForKey(kCVDeviceCommandArgSource) == kCVDeviceCommandArgHardware;
}

void SpectrophotometerController::fail(int error)
{
    notifyError(error);
    setStep(kStepError, true);
}

void SpectrophotometerController::sendAttribute(const std::string& key, const std::string& value)
{
    const Device* d = device();
    if (!d)
        return;
    Command command(kCVDeviceCommandSetAttribute);
    command.setArgumentForKey(key, kCVDeviceCommandArgKey);
    command.setArgumentForKey(value, kCVDeviceCommandArgValue);
    // Sent without waiting: whether it arrives is not looked at.
    try {
        // Sending through the device, not through sendCommand, leaves the receipt of an awaited
        // command in place. A DeviceException is only logged; other exceptions propagate to the
        // caller.
        d->sendCommand(command);
    } catch (const DeviceException& e) {
        CVLogError("SetAttribute %s not sent: %s\n", key.c_str(), e.what());
    }
}

void SpectrophotometerController::sendCalibratesOnButtonPress()
{
    const Device* d = device();
    // Only an explicit false value leads to a send; any other value sends nothing.
    if (d && d->stringAttributeForKey(kCVDeviceAttributeCalibratesOnButtonPress) == kCVDeviceFalse)
        sendAttribute(kCVDeviceAttributeCalibratesOnButtonPress, kCVDeviceTrue);
}

void SpectrophotometerController::beginCalibrateResponse(const Command&)
{
    forEachListener([this](IDeviceControllerListener* l) { l->deviceControllerDidBeginCalibration(this); });
}

void SpectrophotometerController::calibrateResponse(const Command& command, int error)
{
    // There is no return here, so after a failure sets step 6 the listeners still hear the
    // calibration with its error code.
    if (error != 0)
        fail(error);
    const bool button = fromButton(command);
    forEachListener([&](IDeviceControllerListener* l) { l->deviceControllerDidCalibrate(this, button, error); });
}

void SpectrophotometerController::measureResponse(const Command&, const std::vector<Measurement>& measurements,
                                                  int error)
{
    // An empty list counts as a failure even when error is 0.
    if (error != 0 || measurements.empty()) {
        fail(error);
        return;
    }
    // Measurements that arrive in the ready step or in the cycle steps are dropped without any
    // notice.
    if (step() != kStepMeasuringSpots && step() != kStepMeasuringScans)
        return; // not measuring: dropped
    forEachListener(
        [&](IDeviceControllerListener* l) { l->deviceControllerDidReceiveMeasurement(this, measurements); });
}

void SpectrophotometerController::setModeResponse(const Command&, int error)
{
    if (error != 0) {
        fail(error);
        return;
    }
    forEachListener([this](IDeviceControllerListener* l) {
        // The device is looked up for each listener. If no device is present, those listeners are
        // told nothing.
        if (const Device* d = device())
            l->deviceControllerDidChangeMode(this, d->mode());
    });
    // The step advances only after the listeners have heard the mode. For example, from step 1 it
    // moves to 201.
    advanceStep();
}

void SpectrophotometerController::calibrationStatusChanged(int status)
{
    // Only status 0 forces step 2. The listeners hear the status after the step change.
    if (status == 0)
        setStep(kStepCalibrationNeeded, true);
    forEachListener([&](IDeviceControllerListener* l) { l->deviceControllerDidChangeCalibrationStatus(this, status); });
}

void SpectrophotometerController::listenerAddedWhileConnected(IDeviceControllerListener* listener)
{
    // Settings are sent only when the controller started at Ready from step 0 or 6, and only after
    // the new listener has been told its step.
    const bool fresh = resumeOrStartReady(false);
    listener->deviceControllerDidChangeStep(this, step());
    if (fresh)
        sendConnectionSettings();
}

void SpectrophotometerController::deviceConnected()
{
    // A reconnection that resumes an earlier step sends no settings.
    if (resumeOrStartReady(true))
        sendConnectionSettings();
}

void SpectrophotometerController::performStep()
{
}

int SpectrophotometerController::stepByMode() const
{
    const Device* d = device();
    // Without a device this falls back to scans (4).
    return d && isSpotMode(d->mode()) ? kStepMeasuringSpots : kStepMeasuringScans;
}

int SpectrophotometerController::nextStep()
{
    if (!device())
        return kStepNoDevice;
    switch (step()) {
    case kStepReady:
        return kStepCycleBegins;
    case kStepCycleBegins:
        return kStepCycleChecks;
    case kStepCycleChecks:
        // For example, calibration status 1 in a spot mode gives step 3, and status 0 gives step
        // 2.
        return needsCalibration() ? kStepCalibrationNeeded : stepByMode();
    case kStepCalibrationNeeded:
        // The Maro controller returns false here, so its step 2 always moves on by mode. A
        // controller that returns true stays in step 2 while the status is not 1.
        return recheckCalibrationInStep2() && needsCalibration() ? kStepCalibrationNeeded : stepByMode();
    case kStepMeasuringSpots:
    case kStepMeasuringScans:
    case kStepError:
        return kStepReady;
    default:
        // Any other step, such as 0 while a device is present, throws a DeviceException.
        CV_DEVICE_THROW("nextStep undefined");
    }
}

} // namespace Client
} // namespace CalvoraDevice
