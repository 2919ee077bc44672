// The instruments the simulation file declares become the first devices.
#include "shared_state.h"

#include "sim/simulation.h"

#include <cstdlib>
#include <locale>
#include <sstream>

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
    std::istringstream integration(option(instrument, "integrationTime", ""));
    integration.imbue(std::locale::classic());
    double seconds = 0.0;
    if (integration >> seconds && seconds >= 0.0)
        device.integrationTime = seconds;
    return device;
}

} // namespace

SharedState SdkTraits::seeded()
{
    return simkit::seededDevices<SharedState>(
        kName, fromInstrument, [](const huemaro::sim::Instrument& instrument, SharedState& state) {
            for (const huemaro::sim::Xyz& xyz : instrument.readings)
                state.scriptedXYZ[instrument.hardwarePath].push_back({xyz.X, xyz.Y, xyz.Z});
        });
}

} // namespace vud3sim
