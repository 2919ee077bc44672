/*
 * Implements the colorimeter step machine: nextStep goes from ready to measuring and from
 * measuring or error back to ready. performStep does nothing, so only advanceStep and setStep move
 * the controller. A response with an error code or no measurements notifies the listeners and sets
 * step 6. Measurements reach the listeners only in step 3. selectAttribute sets
 * measureWhenAttributeSet before sending, and handleResponse reads it when the SetAttribute answer
 * comes back to decide whether to measure.
 */
#include "device/Devices/ColorimeterController.h"

#include "device/ClientKeys.h"
#include "device/DeviceException.h"

#include <cvdevice/CVResponseCodes.h>

namespace CalvoraDevice {
inline namespace Client {

void ColorimeterController::calibrateResponse(const Command&, int)
{
}

void ColorimeterController::measureResponse(const Command&, const std::vector<Measurement>& measurements, int error)
{
    // An empty list counts as a failure even when error is 0, so the listeners then hear code 0.
    if (error != 0 || measurements.empty()) {
        reportFailure(error);
        return;
    }
    if (step() != kStepMeasuring)
        return; // nobody asked for it
    forEachListener([&](IDeviceControllerListener* listener) {
        listener->deviceControllerDidReceiveMeasurement(this, measurements);
    });
}

void ColorimeterController::otherResponse(const Command&, int error)
{
    if (error != 0)
        reportFailure(error);
}

bool ColorimeterController::handleResponse(const CommandResponse& response)
{
    if (response.command().name() != kCVDeviceCommandSetAttribute)
        return false;
    // The SetAttribute failure still returns false, so the response is reported as not handled
    // even though the waiting measurement was dropped.
    if (response.errorCode() != kCVResponseSuccess) {
        // The calibration was not taken: measuring now would measure with the wrong one.
        measureWhenAttributeSet = false;
        return false;
    }
    // When the device is not usable, the flag stays set, so the next successful SetAttribute
    // answer measures.
    if (!measureWhenAttributeSet || !deviceUsable())
        return false;
    // The flag is cleared before measure() so that a later SetAttribute answer does not measure a
    // second time.
    measureWhenAttributeSet = false;
    measure();
    return true;
}

void ColorimeterController::listenerAddedWhileConnected(IDeviceControllerListener* listener)
{
    // The step is set without notice, so the existing listeners hear nothing; only the new
    // listener is told the step.
    resumeOrStartReady(false);
    listener->deviceControllerDidChangeStep(this, step());
}

void ColorimeterController::deviceConnected()
{
    resumeOrStartReady(true);
}

void ColorimeterController::performStep()
{
}

int ColorimeterController::nextStep()
{
    if (!device())
        return kStepNoDevice;
    switch (step()) {
    case kStepReady:
        return kStepMeasuring;
    case kStepMeasuring:
    case kStepError:
        return kStepReady;
    default:
        // Any other step throws a DeviceException, for example step 0 while a device is already
        // present.
        CV_DEVICE_THROW("nextStep undefined");
    }
}

void ColorimeterController::leaveErrorStep()
{
    if (step() != kStepError)
        return;
    advanceStep(); // 6 -> 1; the instrument model moves on to 3 when it hears 1
    // The second advance runs only when the first one ended at Ready: 6 then 1 then 3. If the
    // device is gone, nextStep gives 0 and the controller stops there.
    if (step() == kStepReady)
        advanceStep();
}

void ColorimeterController::selectAttribute(const std::string& key, const std::string& value, bool measureAfter)
{
    Command command(kCVDeviceCommandSetAttribute);
    command.setArgumentForKey(key, kCVDeviceCommandArgKey);
    command.setArgumentForKey(value, kCVDeviceCommandArgValue);
    // A later call with measureAfter false cancels an earlier request to measure, because the flag
    // is overwritten before each send.
    measureWhenAttributeSet = measureAfter;
    sendCommand(command);
}

void ColorimeterController::reportFailure(int error)
{
    // The listeners hear the error code before they hear the change to step 6.
    notifyError(error);
    setStep(kStepError, true);
}

} // namespace Client
} // namespace CalvoraDevice
