// The controller of the device "vud3": selects a stored calibration by its
// internal key, flashes the instrument's LED before every measurement, and
// passes on the list of stored calibrations when a "GetCalibrations" answer
// reaches it.
#pragma once

#include "device/Devices/ColorimeterController.h"
#include "device/IDeviceControllerListener.h"

#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class VuD3DeviceControllerListener : public IDeviceControllerListener {
public:
    // The internal keys of the instrument's stored calibrations, in its order.
    virtual void deviceControllerDidReceiveCalibrations(DeviceController* controller,
                                                        const std::vector<std::string>& internalKeys) = 0;
};

class VuD3DeviceController : public ColorimeterController {
public:
    VuD3DeviceController();

    // Flashes the LED; "Measure" follows its answer.
    void measure() override;

    // The internal key of the selected calibration; "" without a connected device.
    std::string calibrationKey() const;
    // True when "SetAttribute" went out; false without a connected device or
    // when the key is already selected (then nothing follows, not even a measurement).
    bool setCalibrationKey(const std::string& key, bool measureAfter);
    bool setCalibrationKeyAndMeasure(const std::string& key);
    void setLed(const std::string& config, const std::string& offTime, const std::string& onTime,
                const std::string& repetition);
    void flashLed();

protected:
    bool handleResponse(const CommandResponse& response) override;
    void listenerAddedWhileConnected(IDeviceControllerListener* listener) override;
    void deviceConnected() override;
    void modeChanged(const std::string& mode) override;

private:
    // Only the display colorimeter ("ProductType" 1) is driven.
    bool isDisplayColorimeter() const;
    void passOnCalibrations(const CommandResponse& response);

    bool measureWhenLedSet = false;
};

} // namespace Client
} // namespace CalvoraDevice
