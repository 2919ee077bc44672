// The state that tests and every SDK process share: attached devices with
// their settings, scripted readings, faults and the call log, in the SDK
// simulations' state files under the session's runtime folder.
#ifndef VUD3SDK_SHARED_STATE_H
#define VUD3SDK_SHARED_STATE_H

#include "vud3sdk/vud3SimControl.h"

#include "simkit/device_state.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace vud3sim {

using Reading = std::array<double, 3>;

struct SharedState {
    using Device = vud3sim::Device;

    std::string simulation; // the simulation file the devices were seeded from
    std::vector<Device> devices;
    std::map<std::string, Rgb> displayedRgb;
    std::map<std::string, std::vector<Reading>> scriptedXYZ;
    std::map<std::string, std::vector<Reading>> scriptedAmbient;
    std::vector<simkit::Fault> faults;
    std::vector<simkit::Gate> gates;

    Device* find(const std::string& path) { return simkit::findDevice(devices, path); }
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Calibration, source, time, fileName, displayName, displayMfg, displayModel,
                                   internalKey, displayType)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LedSettings, config, offTime, onTime, repetition)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Device, path, serial, display, diffuserOn, productType, productName, firmwareVersion,
                                   firmwareDate, calibrations, selectedCalibration, selectionSticks, led,
                                   measurementMode, integrationTime, targetLCDTime, supportPath)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Rgb, r, g, b)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SharedState, simulation, devices, displayedRgb, scriptedXYZ, scriptedAmbient, faults,
                                   gates)

struct SdkTraits {
    using State = SharedState;
    static constexpr char kName[] = "vud3";
    // The simulation file's vud3 instruments with their faults and scripted readings.
    static SharedState seeded();
};

// The state locked against every other thread and process for its lifetime.
using StateLock = simkit::LockedState<SdkTraits>;

} // namespace vud3sim

#endif
