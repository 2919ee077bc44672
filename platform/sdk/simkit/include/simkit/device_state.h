// The shared state of an SDK simulation whose instruments each sit at a
// hardware path, and the control calls that only add, drop, list and change
// them. Traits describe the SDK:
//   State       its state (with `simulation`, `devices`, `faults` and `gates`,
//               stored as JSON; DeviceState when it holds nothing else)
//   kName       the SDK's state files and its instruments' kind in the
//               simulation file
//   seeded()    the state of a fresh session (usually seededDevices)
// and State::Device, its instrument record, has a `path`.
#pragma once

#include "simkit/shared_state.h"

#include "sim/simulation.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace simkit {

// The device at the hardware path; null when there is none.
template <class Device>
Device* findDevice(std::vector<Device>& devices, const std::string& path)
{
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; });
    return it == devices.end() ? nullptr : &*it;
}

template <class DeviceType>
struct DeviceState {
    using Device = DeviceType;

    std::string simulation; // the simulation file the devices were seeded from
    std::vector<Device> devices;
    std::vector<Fault> faults;
    std::vector<Gate> gates;

    Device* find(const std::string& path) { return findDevice(devices, path); }
};

template <class Device>
void to_json(nlohmann::json& j, const DeviceState<Device>& state)
{
    j = nlohmann::json{
        {"simulation", state.simulation}, {"devices", state.devices}, {"faults", state.faults}, {"gates", state.gates}};
}

template <class Device>
void from_json(const nlohmann::json& j, DeviceState<Device>& state)
{
    j.at("simulation").get_to(state.simulation);
    j.at("devices").get_to(state.devices);
    j.at("faults").get_to(state.faults);
    j.at("gates").get_to(state.gates);
}

// The state locked for the object's lifetime, seeded from the simulation file
// on first use and whenever HUEMARO_SIMULATION names another file.
template <class Traits>
class LockedState {
public:
    using State = typename Traits::State;
    using Device = typename State::Device;
    static constexpr const char* kName = Traits::kName;

    LockedState()
        : mFile(Traits::kName)
    {
        bool loaded = false;
        if (mFile.stored().is_object()) {
            try {
                mFile.stored().get_to(mState);
                loaded = true;
            } catch (const nlohmann::json::exception&) {
                // A state of another shape: start over.
            }
        }
        if (!loaded || mState.simulation != currentSimulation())
            mState = seeded();
    }

    static State seeded() { return Traits::seeded(); }

    State& state() { return mState; }
    void save() { mFile.save(nlohmann::json(mState)); }
    void replace(State state)
    {
        mState = std::move(state);
        save();
    }
    StateFile& file() { return mFile; }

private:
    StateFile mFile;
    State mState;
};

struct NothingMore {
    template <class State>
    void operator()(const huemaro::sim::Instrument&, State&) const
    {
    }
};

// The simulation file's attached instruments of one kind, each made a device
// by fromInstrument, with their faults; also(instrument, state) adds what
// else an SDK keeps of an instrument.
template <class State, class FromInstrument, class Also = NothingMore>
State seededDevices(const char* kind, FromInstrument fromInstrument, Also also = {})
{
    State state;
    state.simulation = currentSimulation();
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation)
        return state;
    for (const huemaro::sim::Instrument& instrument : simulation->instruments()) {
        if (instrument.kind != kind || !instrument.attached)
            continue;
        state.devices.push_back(fromInstrument(instrument));
        for (const huemaro::sim::Fault& fault : instrument.faults) {
            if (fault.times != 0)
                state.faults.push_back(
                    {fault.call, instrument.hardwarePath, fault.code, fault.times < 0 ? -1 : fault.times});
        }
        also(instrument, state);
    }
    return state;
}

// The pieces of a list separated by ';', as SDK options and the simulation
// file write lists.
inline std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> pieces;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, ';');)
        pieces.push_back(piece);
    return pieces;
}

inline bool listContains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// An SDK option of the device; "" when it has none.
template <class Device>
std::string optionOf(const Device& device, const std::string& key)
{
    auto it = device.options.find(key);
    return it == device.options.end() ? std::string() : it->second;
}

// An SDK option of the device; nothing when it has none (an option may be "").
template <class Device>
std::optional<std::string> optionIfAny(const Device& device, const std::string& key)
{
    auto it = device.options.find(key);
    if (it == device.options.end())
        return std::nullopt;
    return it->second;
}

// The device offers the SDK measurement mode ("AvailableMeasurementModes").
template <class Device>
bool offersMode(const Device& device, const std::string& mode)
{
    return listContains(splitList(optionOf(device, "AvailableMeasurementModes")), mode);
}

// Calibrates the device's current mode (its `calibratedModes` gain it);
// false when the device does not offer that mode.
template <class Device>
bool calibrateCurrentMode(Device& device)
{
    const std::string mode = optionOf(device, "MeasurementMode");
    if (!offersMode(device, mode))
        return false;
    if (!listContains(device.calibratedModes, mode))
        device.calibratedModes.push_back(mode);
    return true;
}

// Copies an instrument's options from the simulation file: "surface" and
// "row" (surfaces separated by ';') describe what lies under it, the keys of
// the simulation itself are left out, every other key is an SDK option.
template <class Device>
void takeInstrumentOptions(const huemaro::sim::Instrument& instrument, Device& device)
{
    for (const auto& [key, value] : instrument.options) {
        if (key == "surface") {
            device.surface = value;
        } else if (key == "row") {
            device.row = splitList(value);
        } else if (key != "vendorId" && key != "productId" && key != "parentPath") {
            device.options[key] = value;
        }
    }
}

// A new instrument record at the path with the serial number and the SDK's
// default options for them.
template <class Device, class DefaultOptions>
Device newDevice(const std::string& path, const std::string& serial, DefaultOptions defaultOptions)
{
    Device device;
    device.path = path;
    device.serial = serial;
    device.options = defaultOptions(serial, path);
    return device;
}

// An instrument of the simulation file as a record: made new (make(path,
// serial)), on the instrument's display, with its options.
template <class Make>
auto deviceFromInstrument(const huemaro::sim::Instrument& instrument, Make make)
{
    auto device = make(instrument.hardwarePath, instrument.serial);
    device.display = instrument.display;
    takeInstrumentOptions(instrument, device);
    return device;
}

template <class Locked>
void resetDevicesIn()
{
    Locked lock;
    lock.replace(Locked::seeded());
    lock.file().clearCalls();
}

template <class Locked>
void addDeviceIn(const typename Locked::Device& device)
{
    if (device.path.empty())
        throw std::invalid_argument(std::string(Locked::kName) + " simulation: a device needs a hardware path");
    Locked lock;
    if (auto* existing = lock.state().find(device.path))
        *existing = device;
    else
        lock.state().devices.push_back(device);
    lock.save();
}

template <class Locked>
void removeDeviceIn(const std::string& path)
{
    Locked lock;
    auto& devices = lock.state().devices;
    devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const auto& d) { return d.path == path; }),
                  devices.end());
    lock.save();
}

template <class Locked>
std::vector<typename Locked::Device> devicesIn()
{
    Locked lock;
    return lock.state().devices;
}

template <class Locked>
std::optional<typename Locked::Device> deviceIn(const std::string& path)
{
    Locked lock;
    if (const auto* found = lock.state().find(path))
        return *found;
    return std::nullopt;
}

// One locked change of the device at the path; throws when there is none.
template <class Locked, class Change>
void changeDeviceIn(const std::string& path, Change change)
{
    Locked lock;
    auto* device = lock.state().find(path);
    if (!device)
        throw std::invalid_argument(std::string(Locked::kName) + " simulation: no device at " + path);
    change(*device);
    lock.save();
}

} // namespace simkit

// The control calls that every device SDK simulation's SimControl header
// declares alike, defined in the SDK's namespace for its LockedState: reset,
// addDevice, removeDevice, devices and device.
#define SIMKIT_DEVICE_CONTROLS(Locked)                                                                                 \
    void reset()                                                                                                       \
    {                                                                                                                  \
        simkit::resetDevicesIn<Locked>();                                                                              \
    }                                                                                                                  \
    void addDevice(const Locked::Device& device)                                                                       \
    {                                                                                                                  \
        simkit::addDeviceIn<Locked>(device);                                                                           \
    }                                                                                                                  \
    void removeDevice(const std::string& path)                                                                         \
    {                                                                                                                  \
        simkit::removeDeviceIn<Locked>(path);                                                                          \
    }                                                                                                                  \
    std::vector<Locked::Device> devices()                                                                              \
    {                                                                                                                  \
        return simkit::devicesIn<Locked>();                                                                            \
    }                                                                                                                  \
    std::optional<Locked::Device> device(const std::string& path)                                                      \
    {                                                                                                                  \
        return simkit::deviceIn<Locked>(path);                                                                         \
    }

// The same for the spectrophotometers' setters of what lies under an
// instrument: setOption, setSurface, setRow and setDisplayedRgb.
#define SIMKIT_SURFACE_CONTROLS(Locked)                                                                                \
    void setOption(const std::string& path, const std::string& key, const std::string& value)                          \
    {                                                                                                                  \
        simkit::changeDeviceIn<Locked>(path, [&](Locked::Device& d) { d.options[key] = value; });                      \
    }                                                                                                                  \
    void setSurface(const std::string& path, const std::string& surface)                                               \
    {                                                                                                                  \
        simkit::changeDeviceIn<Locked>(path, [&](Locked::Device& d) { d.surface = surface; });                         \
    }                                                                                                                  \
    void setRow(const std::string& path, const std::vector<std::string>& surfaces)                                     \
    {                                                                                                                  \
        simkit::changeDeviceIn<Locked>(path, [&](Locked::Device& d) { d.row = surfaces; });                            \
    }                                                                                                                  \
    void setDisplayedRgb(const std::string& path, int r, int g, int b)                                                 \
    {                                                                                                                  \
        simkit::changeDeviceIn<Locked>(path, [&](Locked::Device& d) { d.displayedRgb = {r, g, b}; });                  \
    }
