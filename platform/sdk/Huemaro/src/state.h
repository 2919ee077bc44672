// The shared state of the simulated dial spectrophotometers and the lock
// that every SDK call and control call holds while it uses it.
#ifndef HUEMAROSDK_STATE_H
#define HUEMAROSDK_STATE_H

#include "huemarosdk/HuemaroSimControl.h"

#include "simkit/device_state.h"

namespace huemarosim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Device, path, serial, display, sensorPosition, surface, row, displayedRgb, options,
                                   calibratedModes, buttonCode, buttonPresses, dialTurns)

struct SdkTraits {
    using Device = huemarosim::Device;
    static constexpr char kName[] = "Huemaro";
    static Device fromInstrument(const huemaro::sim::Instrument& instrument);
};

using State = simkit::DeviceState<Device>;
// The state locked for the object's lifetime.
using Locked = simkit::LockedDevices<SdkTraits>;

} // namespace huemarosim

#endif
