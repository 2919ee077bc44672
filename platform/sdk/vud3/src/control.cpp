// The control interface: each call is one locked update of the shared state.
#include "shared_state.h"

#include "simkit/state_control.h"

namespace vud3sim {

namespace {

template <class Change>
void changeDevice(const std::string& path, Change change)
{
    simkit::changeDeviceIn<StateLock>(path, SdkTraits::kName, change);
}

} // namespace

void reset()
{
    simkit::resetDevicesIn<StateLock>();
}

void addDevice(const Device& device)
{
    simkit::addDeviceIn<StateLock>(device, SdkTraits::kName);
}

void removeDevice(const std::string& path)
{
    simkit::removeDeviceIn<StateLock>(path);
}

std::vector<Device> devices()
{
    return simkit::devicesIn<StateLock>();
}

std::optional<Device> device(const std::string& path)
{
    return simkit::deviceIn<StateLock>(path);
}

void setDiffuser(const std::string& path, bool on)
{
    changeDevice(path, [&](Device& d) { d.diffuserOn = on; });
}

void setSelectionSticks(const std::string& path, bool sticks)
{
    changeDevice(path, [&](Device& d) { d.selectionSticks = sticks; });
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

void injectFault(const std::string& function, int status, Repeat repeat, const std::string& path)
{
    simkit::injectFaultIn<StateLock>(function, status, repeat, path);
}

void clearFaults()
{
    simkit::clearFaultsIn<StateLock>();
}

void holdCalls(const std::string& function, const std::string& path)
{
    simkit::holdCallsIn<StateLock>(function, path);
}

bool waitForHeldCall(const std::string& function, int timeoutMs)
{
    return simkit::waitForHeldCallIn<StateLock>(function, timeoutMs);
}

void releaseCalls(const std::string& function)
{
    simkit::releaseCallsIn<StateLock>(function);
}

std::vector<CallRecord> callLog()
{
    return simkit::callLogIn<StateLock>();
}

void clearCallLog()
{
    simkit::clearCallLogIn<StateLock>();
}

} // namespace vud3sim
