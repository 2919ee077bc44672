// The control interface: each call is one locked update of the shared state.
#include "shared_state.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vud3sim {

namespace {

Device& attached(SharedState& state, const std::string& path)
{
    Device* device = state.find(path);
    if (!device)
        throw std::invalid_argument("vud3 simulation: no device at " + path);
    return *device;
}

} // namespace

void reset()
{
    StateLock lock;
    lock.replace(seededState());
    lock.clearCalls();
}

void addDevice(const Device& device)
{
    if (device.path.empty())
        throw std::invalid_argument("vud3 simulation: a device needs a hardware path");
    StateLock lock;
    if (Device* existing = lock.state().find(device.path))
        *existing = device;
    else
        lock.state().devices.push_back(device);
    lock.save();
}

void removeDevice(const std::string& path)
{
    StateLock lock;
    auto& devices = lock.state().devices;
    devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; }),
                  devices.end());
    lock.save();
}

std::vector<Device> devices()
{
    StateLock lock;
    return lock.state().devices;
}

std::optional<Device> device(const std::string& path)
{
    StateLock lock;
    if (const Device* found = lock.state().find(path))
        return *found;
    return std::nullopt;
}

void setDiffuser(const std::string& path, bool on)
{
    StateLock lock;
    attached(lock.state(), path).diffuserOn = on;
    lock.save();
}

void setSelectionSticks(const std::string& path, bool sticks)
{
    StateLock lock;
    attached(lock.state(), path).selectionSticks = sticks;
    lock.save();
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
    StateLock lock;
    lock.state().faults.push_back({function, path, status, repeat == Repeat::Always ? -1 : 1});
    lock.save();
}

void clearFaults()
{
    StateLock lock;
    lock.state().faults.clear();
    lock.save();
}

void holdCalls(const std::string& function, const std::string& path)
{
    StateLock lock;
    lock.state().gates.push_back({function, path, false});
    lock.save();
}

bool waitForHeldCall(const std::string& function, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            StateLock lock;
            for (const Gate& gate : lock.state().gates) {
                if (gate.function == function && gate.waiting)
                    return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(gatePollInterval);
    }
}

void releaseCalls(const std::string& function)
{
    StateLock lock;
    auto& gates = lock.state().gates;
    gates.erase(std::remove_if(gates.begin(), gates.end(), [&](const Gate& g) { return g.function == function; }),
                gates.end());
    lock.save();
}

std::vector<CallRecord> callLog()
{
    StateLock lock;
    return lock.calls();
}

void clearCallLog()
{
    StateLock lock;
    lock.clearCalls();
}

} // namespace vud3sim
