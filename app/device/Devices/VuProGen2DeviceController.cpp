/*
 * Adds launch-error handling, the success-LED setting, a scanning-direction reset and filtered
 * attribute notices to the handheld controller. A nonzero lastLaunchErrorCode stops both
 * connection handling and listener setup at the error step.
 */
#include "device/Devices/VuProGen2DeviceController.h"

#include "device/SpectrophotometerKeys.h"

namespace CalvoraDevice {
inline namespace Client {

VuProGen2DeviceController::VuProGen2DeviceController() = default;

void VuProGen2DeviceController::reset(bool all)
{
    // The cycle restarts first; the instrument-wide reset is sent only when the device is usable.
    resetSteps(all);
    if (all && deviceUsable())
        sendAttribute("Reset", "All");
}

void VuProGen2DeviceController::ensureNoLedIndicationOnSuccess()
{
    if (!deviceUsable() || !hasHardwareRevisionEOrLater())
        return;
    // Only the exact false text triggers the send; an empty value or any other value leaves the
    // device as it is.
    if (device()->stringAttributeForKey(kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication) == kCVDeviceFalse)
        sendAttribute(kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication, kCVDeviceTrue);
}

void VuProGen2DeviceController::setScanningDirection(int direction)
{
    if (deviceUsable())
        sendAttribute(kCVDeviceVuProAttributeScanningDirection, std::to_string(direction));
}

void VuProGen2DeviceController::measureResponse(const Command& command, const std::vector<Measurement>& measurements,
                                                int error)
{
    // The direction goes back to 1 before the base class handles the response, and only in the
    // dual scanning mode.
    if ((error != 0 || measurements.empty()) && mode() == kCVDeviceModeScanningReflectanceDual)
        setScanningDirection(1);
    VuProDeviceController::measureResponse(command, measurements, error);
}

void VuProGen2DeviceController::listenerAddedWhileConnected(IDeviceControllerListener* listener)
{
    const int code = lastLaunchErrorCode();
    if (code == 0) {
        VuProDeviceController::listenerAddedWhileConnected(listener);
        return;
    }
    // Only the new listener hears the error, and the base setup for that listener is skipped.
    setStep(kStepError, false);
    listener->deviceControllerDidReceiveError(this, code);
}

void VuProGen2DeviceController::deviceConnected()
{
    const int code = lastLaunchErrorCode();
    if (code != 0) {
        setStep(kStepError, false);
        notifyError(code);
        return;
    }
    ensureNoLedIndicationOnSuccess();
    VuProDeviceController::deviceConnected();
}

void VuProGen2DeviceController::attributesChanged(const std::map<std::string, std::string>& changed)
{
    forEachListener([&](IDeviceControllerListener* l) {
        // Listeners of other types get nothing, and the base attributesChanged is not called.
        if (dynamic_cast<VUProDeviceControllerListener*>(l))
            l->deviceControllerDidChangeAttributes(this, changed);
    });
}

} // namespace Client
} // namespace CalvoraDevice
