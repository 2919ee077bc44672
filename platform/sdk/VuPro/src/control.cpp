// The control interface: each call is one locked update of the shared state.
#include "state.h"

#include "simkit/state_control.h"

namespace vuprosim {

namespace {

template <class Change>
void changeDevice(const std::string& path, Change change)
{
    simkit::changeDeviceIn<Locked>(path, SdkTraits::kName, change);
}

} // namespace

void reset()
{
    simkit::resetDevicesIn<Locked>();
}

void addDevice(const Device& device)
{
    simkit::addDeviceIn<Locked>(device, SdkTraits::kName);
}

void removeDevice(const std::string& path)
{
    simkit::removeDeviceIn<Locked>(path);
}

std::vector<Device> devices()
{
    return simkit::devicesIn<Locked>();
}

std::optional<Device> device(const std::string& path)
{
    return simkit::deviceIn<Locked>(path);
}

void setOption(const std::string& path, const std::string& key, const std::string& value)
{
    changeDevice(path, [&](Device& d) { d.options[key] = value; });
}

void setSurface(const std::string& path, const std::string& surface)
{
    changeDevice(path, [&](Device& d) { d.surface = surface; });
}

void setRow(const std::string& path, const std::vector<std::string>& surfaces)
{
    changeDevice(path, [&](Device& d) { d.row = surfaces; });
}

void setDisplayedRgb(const std::string& path, int r, int g, int b)
{
    changeDevice(path, [&](Device& d) { d.displayedRgb = {r, g, b}; });
}

void pressButton(const std::string& path)
{
    changeDevice(path, [](Device& d) { ++d.buttonPresses; });
}

void injectFault(const std::string& function, int status, Repeat repeat, const std::string& path)
{
    simkit::injectFaultIn<Locked>(function, status, repeat, path);
}

void clearFaults()
{
    simkit::clearFaultsIn<Locked>();
}

void holdCalls(const std::string& function, const std::string& path)
{
    simkit::holdCallsIn<Locked>(function, path);
}

bool waitForHeldCall(const std::string& function, int timeoutMs)
{
    return simkit::waitForHeldCallIn<Locked>(function, timeoutMs);
}

void releaseCalls(const std::string& function)
{
    simkit::releaseCallsIn<Locked>(function);
}

std::vector<CallRecord> callLog()
{
    return simkit::callLogIn<Locked>();
}

void clearCallLog()
{
    simkit::clearCallLogIn<Locked>();
}

} // namespace vuprosim
