#include "device/Devices/MaroDeviceController.h"

#include "device/SpectrophotometerKeys.h"

namespace CalvoraDevice {

MaroDeviceController::MaroDeviceController()
    : SpectrophotometerController(kCVDeviceIdentifierHuemaro, kCVDeviceModeScanningReflectance)
{
}

void MaroDeviceController::ensureAutoCalibratesOnButtonPress()
{
    const Device* d = device();
    if (d && d->stringAttributeForKey("AutoCalibratesOnButtonPress") == "false")
        sendAttribute("AutoCalibratesOnButtonPress", "true");
}

void MaroDeviceController::beginMeasureResponse(const Command& command)
{
    const bool button = fromButton(command);
    forEachListener([&](IDeviceControllerListener* l) {
        if (auto* maro = dynamic_cast<MaroDeviceControllerListener*>(l))
            maro->deviceControllerDidBeginMeasure(this, button);
    });
}

void MaroDeviceController::listenerAddedWhileConnected(IDeviceControllerListener* listener)
{
    if (step() != kStepNoDevice && step() != kStepError) {
        listener->deviceControllerDidChangeStep(this, step());
        return;
    }
    setStep(kStepReady, false);
    listener->deviceControllerDidChangeStep(this, kStepReady);
    ensureAutoCalibratesOnButtonPress();
}

void MaroDeviceController::deviceConnected()
{
    if (step() == kStepNoDevice || step() == kStepError) {
        setStep(kStepReady, true);
        ensureAutoCalibratesOnButtonPress();
    } else {
        setStep(step(), true);
    }
}

void MaroDeviceController::modeChanged(const std::string& mode)
{
    forEachListener([&](IDeviceControllerListener* l) { l->deviceControllerDidChangeMode(this, mode); });
}

void MaroDeviceController::modesChanged(const std::vector<std::string>& modes)
{
    if (modes.empty())
        setStep(kStepCalibrationNeeded, true);
}

bool MaroDeviceController::isSpotMode(const std::string& mode) const
{
    return mode == kCVDeviceModeSpotEmission || mode == kCVDeviceModeSpotReflectance
           || mode == kCVDeviceModeSpotAmbientLight;
}

} // namespace CalvoraDevice
