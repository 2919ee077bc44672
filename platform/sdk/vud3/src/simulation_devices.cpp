// The instruments the simulation file declares become the first devices.
#include "shared_state.h"

#include "sim/simulation.h"

#include <cstdlib>

namespace vud3sim {

namespace {

std::string option(const huemaro::sim::Instrument& instrument, const char* name, const std::string& fallback)
{
    auto it = instrument.options.find(name);
    return it == instrument.options.end() ? fallback : it->second;
}

Device fromInstrument(const huemaro::sim::Instrument& instrument)
{
    Device device;
    device.path = instrument.hardwarePath;
    device.serial = instrument.serial;
    device.display = instrument.display;
    // "open": the diffuser is turned over the sensor to take the room's light.
    device.diffuserOn = instrument.diffuser == "open";
    device.productType =
        static_cast<uint16_t>(std::atoi(option(instrument, "productType", std::to_string(device.productType)).c_str()));
    device.productName = option(instrument, "productName", device.productName);
    device.firmwareVersion = option(instrument, "firmwareVersion", device.firmwareVersion);
    device.firmwareDate = option(instrument, "firmwareDate", device.firmwareDate);
    device.selectedCalibration = option(instrument, "selectedCalibration", device.selectedCalibration);
    return device;
}

} // namespace

std::string currentSimulation()
{
    const char* name = std::getenv("HUEMARO_SIMULATION");
    return name ? name : "";
}

SharedState seededState()
{
    SharedState state;
    state.simulation = currentSimulation();
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation)
        return state;
    for (const huemaro::sim::Instrument& instrument : simulation->instruments()) {
        if (instrument.kind != "vud3" || !instrument.attached)
            continue;
        state.devices.push_back(fromInstrument(instrument));
        for (const huemaro::sim::Fault& fault : instrument.faults) {
            if (fault.times != 0)
                state.faults.push_back(
                    {fault.call, instrument.hardwarePath, fault.code, fault.times < 0 ? -1 : fault.times});
        }
        for (const huemaro::sim::Xyz& xyz : instrument.readings)
            state.scriptedXYZ[instrument.hardwarePath].push_back({xyz.X, xyz.Y, xyz.Z});
    }
    return state;
}

} // namespace vud3sim
