// The control interface: each call is one locked update of the shared state.
#include "state.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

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
    Locked lock;
    lock.state().faults.push_back({function, path, status, repeat == Repeat::Always ? -1 : 1});
    lock.save();
}

void clearFaults()
{
    Locked lock;
    lock.state().faults.clear();
    lock.save();
}

void holdCalls(const std::string& function, const std::string& path)
{
    Locked lock;
    lock.state().gates.push_back({function, path, false});
    lock.save();
}

bool waitForHeldCall(const std::string& function, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            Locked lock;
            for (const simkit::Gate& gate : lock.state().gates) {
                if (gate.function == function && gate.waiting)
                    return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(simkit::kGatePollInterval);
    }
}

void releaseCalls(const std::string& function)
{
    Locked lock;
    auto& gates = lock.state().gates;
    gates.erase(
        std::remove_if(gates.begin(), gates.end(), [&](const simkit::Gate& g) { return g.function == function; }),
        gates.end());
    lock.save();
}

std::vector<CallRecord> callLog()
{
    Locked lock;
    return lock.file().calls();
}

void clearCallLog()
{
    Locked lock;
    lock.file().clearCalls();
}

} // namespace vuprosim
