/*
 * Configures the dial spectrophotometer controller with its identifier and the
 * scanning-reflectance mode on top of the shared spectrophotometer cycle. The begin-measure notice
 * goes only to listeners of the Maro listener kind. Every mode change is passed on to all
 * listeners. An empty mode list forces step 2. The three single-spot modes count as spot modes.
 */
#include "device/Devices/MaroDeviceController.h"

#include "device/SpectrophotometerKeys.h"

namespace CalvoraDevice {
inline namespace Client {

MaroDeviceController::MaroDeviceController()
    : SpectrophotometerController(kCVDeviceIdentifierHuemaro, kCVDeviceModeScanningReflectance)
{
}

void MaroDeviceController::ensureAutoCalibratesOnButtonPress()
{
    sendCalibratesOnButtonPress();
}

void MaroDeviceController::beginMeasureResponse(const Command& command)
{
    notifyBeginMeasure<MaroDeviceControllerListener>(command);
}

void MaroDeviceController::modeChanged(const std::string& mode)
{
    forEachListener([&](IDeviceControllerListener* l) { l->deviceControllerDidChangeMode(this, mode); });
}

void MaroDeviceController::modesChanged(const std::vector<std::string>& modes)
{
    // A non-empty list changes nothing. An empty list sets step 2 and notifies the listeners,
    // whatever the step was before.
    if (modes.empty())
        setStep(kStepCalibrationNeeded, true);
}

bool MaroDeviceController::isSpotMode(const std::string& mode) const
{
    return mode == kCVDeviceModeSpotEmission || mode == kCVDeviceModeSpotReflectance
           || mode == kCVDeviceModeSpotAmbientLight;
}

} // namespace Client
} // namespace CalvoraDevice
