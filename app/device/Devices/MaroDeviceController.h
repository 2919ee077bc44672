// The controller of the dial spectrophotometer ("Huemaro"): the shared
// spectrophotometer cycle; an empty mode list (the dial at its calibration
// tile) asks for a calibration; on connection it makes sure the button
// calibrates.
#pragma once

#include "device/Devices/SpectrophotometerController.h"

namespace CalvoraDevice {
inline namespace Client {

class MaroDeviceControllerListener : public IDeviceControllerListener {
public:
    virtual void deviceControllerDidBeginMeasure(DeviceController* controller, bool fromButton) = 0;
};

class MaroDeviceController : public SpectrophotometerController {
public:
    MaroDeviceController();

    // Asks the instrument to calibrate on a button press when it does not.
    void ensureAutoCalibratesOnButtonPress();

protected:
    void beginMeasureResponse(const Command& command) override;
    void sendConnectionSettings() override { ensureAutoCalibratesOnButtonPress(); }
    void modeChanged(const std::string& mode) override;
    void modesChanged(const std::vector<std::string>& modes) override;
    bool isSpotMode(const std::string& mode) const override;
    bool recheckCalibrationInStep2() const override { return false; }
};

} // namespace Client
} // namespace CalvoraDevice
