// The control interface: each call is one locked update of the shared state.
// The calls that every device SDK declares alike are simkit's.
#include "state.h"

#include "simkit/state_control.h"

namespace huemarosim {

SIMKIT_DEVICE_CONTROLS(Locked)
SIMKIT_SURFACE_CONTROLS(Locked)

void turnDial(const std::string& path, const std::string& position)
{
    simkit::changeDeviceIn<Locked>(path, [&](Device& d) {
        d.sensorPosition = position;
        ++d.dialTurns;
    });
}

void pressButton(const std::string& path, std::optional<int> code)
{
    simkit::changeDeviceIn<Locked>(path, [&](Device& d) {
        d.buttonCode = code.value_or(d.sensorPosition == "WhiteTile" ? 2001 : 2000);
        ++d.buttonPresses;
    });
}

SIMKIT_CALL_CONTROLS(Locked)

} // namespace huemarosim
