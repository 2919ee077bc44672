// What a device controller tells its listeners. Every notification passes the
// controller first; a listener overrides only what it needs.
#pragma once

#include "device/Measurement.h"

#include <map>
#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class DeviceController;

class IDeviceControllerListener {
public:
    virtual ~IDeviceControllerListener() = default;

    // The step changed; also sent to a newly added listener alone.
    virtual void deviceControllerDidChangeStep(DeviceController*, int /*step*/) {}
    virtual void deviceControllerDidReceiveMeasurement(DeviceController*, const std::vector<Measurement>&) {}
    virtual void deviceControllerDidBeginCalibration(DeviceController*) {}
    virtual void deviceControllerDidCalibrate(DeviceController*, bool /*fromButton*/, int /*error*/) {}
    virtual void deviceControllerDidChangeMode(DeviceController*, const std::string& /*mode*/) {}
    virtual void deviceControllerDidChangeCalibrationStatus(DeviceController*, int /*status*/) {}
    virtual void deviceControllerDidReceiveError(DeviceController*, int /*code*/) {}
    virtual void deviceControllerDidChangeAttributes(DeviceController*, const std::map<std::string, std::string>&) {}
    virtual void deviceControllerDidChangeDevice(DeviceController*) {}
};

} // namespace Client
} // namespace CalvoraDevice
