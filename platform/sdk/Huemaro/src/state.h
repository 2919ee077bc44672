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
    using State = simkit::DeviceState<Device>;
    static constexpr char kName[] = "Huemaro";
    static Device fromInstrument(const huemaro::sim::Instrument& instrument);
    static State seeded() { return simkit::seededDevices<State>(kName, fromInstrument); }
};

using State = SdkTraits::State;
// The state locked for the object's lifetime.
using Locked = simkit::LockedState<SdkTraits>;

} // namespace huemarosim

#endif
