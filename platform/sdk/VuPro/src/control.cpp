// The control interface: each call is one locked update of the shared state.
// The calls that every device SDK declares alike are simkit's.
#include "state.h"

#include "simkit/state_control.h"

namespace vuprosim {

SIMKIT_DEVICE_CONTROLS(Locked)
SIMKIT_SURFACE_CONTROLS(Locked)

void pressButton(const std::string& path)
{
    simkit::changeDeviceIn<Locked>(path, [](Device& d) { ++d.buttonPresses; });
}

SIMKIT_CALL_CONTROLS(Locked)

} // namespace vuprosim
