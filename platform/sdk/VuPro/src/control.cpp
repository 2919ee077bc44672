// The control interface: each call is one locked update of the shared state.
#include "state.h"

#include "simkit/state_control.h"

#include <algorithm>
#include <stdexcept>

namespace vuprosim {

namespace {

Device& attached(State& state, const std::string& path)
{
    Device* device = state.find(path);
    if (!device)
        throw std::invalid_argument("VuPro simulation: no device at " + path);
    return *device;
}

template <class Change>
void changeDevice(const std::string& path, Change change)
{
    Locked lock;
    change(attached(lock.state(), path));
    lock.save();
}

} // namespace

void reset()
{
    Locked lock;
    lock.replace(seededState());
    lock.file().clearCalls();
}

void addDevice(const Device& device)
{
    if (device.path.empty())
        throw std::invalid_argument("VuPro simulation: a device needs a hardware path");
    Locked lock;
    if (Device* existing = lock.state().find(device.path))
        *existing = device;
    else
        lock.state().devices.push_back(device);
    lock.save();
}

void removeDevice(const std::string& path)
{
    Locked lock;
    auto& devices = lock.state().devices;
    devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; }),
                  devices.end());
    lock.save();
}

std::vector<Device> devices()
{
    Locked lock;
    return lock.state().devices;
}

std::optional<Device> device(const std::string& path)
{
    Locked lock;
    if (const Device* found = lock.state().find(path))
        return *found;
    return std::nullopt;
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
