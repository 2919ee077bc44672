#include "state.h"

#include "sim/simulation.h"

#include <algorithm>
#include <sstream>

using nlohmann::json;

namespace huemarosim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Device, path, serial, display, sensorPosition, surface, row, displayedRgb, options,
                                   calibratedModes, buttonCode, buttonPresses, dialTurns)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(State, simulation, devices, faults, gates)

namespace {

bool isSimulationKey(const std::string& key)
{
    return key == "surface" || key == "row" || key == "vendorId" || key == "productId" || key == "parentPath";
}

Device fromInstrument(const huemaro::sim::Instrument& instrument)
{
    Device device = makeDevice(instrument.hardwarePath, instrument.serial);
    device.display = instrument.display;
    device.sensorPosition = positionForDial(instrument.dial);
    for (const auto& [key, value] : instrument.options) {
        if (key == "surface") {
            device.surface = value;
        } else if (key == "row") {
            std::istringstream in(value);
            for (std::string piece; std::getline(in, piece, ';');)
                device.row.push_back(piece);
        } else if (!isSimulationKey(key)) {
            device.options[key] = value;
        }
    }
    return device;
}

} // namespace

Device* State::find(const std::string& path)
{
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; });
    return it == devices.end() ? nullptr : &*it;
}

Locked::Locked()
    : mFile("Huemaro")
{
    bool loaded = false;
    if (mFile.stored().is_object()) {
        try {
            mFile.stored().get_to(mState);
            loaded = true;
        } catch (const json::exception&) {
            // A state of another shape: start over.
        }
    }
    if (!loaded || mState.simulation != simkit::currentSimulation())
        mState = seededState();
}

void Locked::save()
{
    mFile.save(json(mState));
}

void Locked::replace(State state)
{
    mState = std::move(state);
    save();
}

State seededState()
{
    State state;
    state.simulation = simkit::currentSimulation();
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation)
        return state;
    for (const huemaro::sim::Instrument& instrument : simulation->instruments()) {
        if (instrument.kind != "Huemaro" || !instrument.attached)
            continue;
        state.devices.push_back(fromInstrument(instrument));
        for (const huemaro::sim::Fault& fault : instrument.faults) {
            if (fault.times != 0)
                state.faults.push_back(
                    {fault.call, instrument.hardwarePath, fault.code, fault.times < 0 ? -1 : fault.times});
        }
    }
    return state;
}

std::string positionForDial(int dial)
{
    static const char* const positions[] = {"WhiteTile", "Substrate", "Projector", "Ambient"};
    return dial >= 0 && dial < 4 ? positions[dial] : "WhiteTile";
}

std::map<std::string, std::string> defaultOptions(const std::string& serial, const std::string& path)
{
    return {
        {"ZandorDeviceIdentifier", path},
        {"SerialNumber", serial},
        {"AvailableMeasurementModes", "SingleReflectance;ScanningReflectance;SingleEmission;SingleAmbientLight"},
        {"MeasurementMode", ""},
        {"ChipId", "MC-" + serial},
        {"VersionString", "2.3.1"},
        {"Supplier", "Calvora"},
        {"IsLirven", "yes"},
        {"IsSabrel", "no"},
        {"Recognition", "RecognitionDisabled"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
    };
}

Device makeDevice(const std::string& path, const std::string& serial)
{
    Device device;
    device.path = path;
    device.serial = serial;
    device.options = defaultOptions(serial, path);
    return device;
}

} // namespace huemarosim
