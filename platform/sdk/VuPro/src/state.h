// The shared state of the simulated handheld spectrophotometers and the lock
// that every SDK call and control call holds while it uses it.
#ifndef VUPROSDK_STATE_H
#define VUPROSDK_STATE_H

#include "vuprosdk/VuProSimControl.h"

#include "simkit/device_state.h"

namespace vuprosim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Device, path, serial, display, surface, row, displayedRgb, options, calibratedModes,
                                   buttonPresses, buttonPressesMs)

struct SdkTraits {
    using State = simkit::DeviceState<Device>;
    static constexpr char kName[] = "VuPro";
    static Device fromInstrument(const huemaro::sim::Instrument& instrument);
    static State seeded() { return simkit::seededDevices<State>(kName, fromInstrument); }
};

using State = SdkTraits::State;
// The state locked for the object's lifetime.
using Locked = simkit::LockedState<SdkTraits>;

// The SDK measurement modes and what each measures.
bool isReflectanceMode(const std::string& sdkMode);
bool isAmbientMode(const std::string& sdkMode);
bool isScanMode(const std::string& sdkMode);

} // namespace vuprosim

#endif
