// The control interface: each call is one locked update of the shared state.
// The calls that every device SDK declares alike are simkit's.
#include "shared_state.h"

#include "simkit/state_control.h"

namespace vud3sim {

SIMKIT_DEVICE_CONTROLS(StateLock)

void setDiffuser(const std::string& path, bool on)
{
    simkit::changeDeviceIn<StateLock>(path, [&](Device& d) { d.diffuserOn = on; });
}

void setSelectionSticks(const std::string& path, bool sticks)
{
    simkit::changeDeviceIn<StateLock>(path, [&](Device& d) { d.selectionSticks = sticks; });
}

void setDisplayedRgb(const std::string& path, const Rgb& rgb)
{
    StateLock lock;
    lock.state().displayedRgb[path] = rgb;
    lock.save();
}

void clearDisplayedRgb(const std::string& path)
{
    StateLock lock;
    lock.state().displayedRgb.erase(path);
    lock.save();
}

void scriptXYZ(const std::string& path, double X, double Y, double Z)
{
    StateLock lock;
    lock.state().scriptedXYZ[path].push_back({X, Y, Z});
    lock.save();
}

void scriptAmbient(const std::string& path, double lux, double x, double y)
{
    StateLock lock;
    lock.state().scriptedAmbient[path].push_back({lux, x, y});
    lock.save();
}

SIMKIT_CALL_CONTROLS(StateLock)

} // namespace vud3sim
