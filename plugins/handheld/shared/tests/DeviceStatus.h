#pragma once

// A device's status as a test client's centre publishes it. Without a device:
// no modes, no mode, no serial number and the calibration status -9999.
#include <string>
#include <vector>

#include "ClientText.h"

inline std::vector<std::string> modesOf(CVDeviceRef device)
{
    std::vector<std::string> result;
    const CVArrayRef modes = device ? CVDeviceGetModes(device) : nullptr;
    for (size_t i = 0; modes && i < CVArrayGetCount(modes); ++i)
        result.push_back(text(CVArrayGetValueAtIndex(modes, i)));
    return result;
}

inline std::string modeOf(CVDeviceRef device)
{
    return device ? text(CVDeviceGetMode(device)) : std::string();
}

inline int calibrationStatusOf(CVDeviceRef device)
{
    return device ? CVDeviceGetCalibrationStatus(device) : -9999;
}

inline std::string serialNumberOf(CVDeviceRef device)
{
    return device ? text(CVDeviceGetSerialNumber(device)) : std::string();
}
