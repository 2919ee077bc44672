#include "state.h"

#include "sim/simulation.h"

#include <algorithm>
#include <sstream>

using nlohmann::json;

namespace vuprosim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Device, path, serial, display, surface, row, displayedRgb, options, calibratedModes,
                                   buttonPresses, buttonPressesMs)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(State, simulation, devices, faults, gates)

namespace {

// Instrument options of the simulation file that describe the simulation,
// not the instrument's SDK options.
bool isSimulationKey(const std::string& key)
{
    return key == "surface" || key == "row" || key == "vendorId" || key == "productId" || key == "parentPath";
}

std::vector<std::string> splitAtSemicolons(const std::string& text)
{
    std::vector<std::string> pieces;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, ';');)
        pieces.push_back(piece);
    return pieces;
}

Device fromInstrument(const huemaro::sim::Instrument& instrument)
{
    Device device = makeDevice(instrument.hardwarePath, instrument.serial);
    device.display = instrument.display;
    device.buttonPressesMs = instrument.buttonPressesMs;
    for (const auto& [key, value] : instrument.options) {
        if (key == "surface")
            device.surface = value;
        else if (key == "row")
            device.row = splitAtSemicolons(value);
        else if (!isSimulationKey(key))
            device.options[key] = value;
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
    : mFile("VuPro")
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
        if (instrument.kind != "VuPro" || !instrument.attached)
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

bool isReflectanceMode(const std::string& sdkMode)
{
    return sdkMode.find("Reflectance") != std::string::npos;
}

bool isAmbientMode(const std::string& sdkMode)
{
    return sdkMode.rfind("AmbientLight", 0) == 0;
}

bool isScanMode(const std::string& sdkMode)
{
    return sdkMode.size() > 4 && sdkMode.compare(sdkMode.size() - 4, 4, "Scan") == 0;
}

std::map<std::string, std::string> defaultOptions(const std::string& serial, const std::string& path)
{
    return {
        {"SerialNumber", serial},
        {"DevicePath", path},
        {"HWRevision", "D"},
        {"SupplierName", "Calvora"},
        {"AvailableMeasurementModes", "ReflectanceSpot;ReflectanceScan;EmissionSpot;AmbientLightSpot;"
                                      "AmbientLightScan;DualReflectanceSpot;DualReflectanceScan"},
        {"MeasurementMode", "MeasurementModeUndefined"},
        {"AvailableIlluminationsKey", "M0;M1;M2"},
        {"ResultIndexKey", ""},
        {"MeasurementGeometryKey", "45/0"},
        {"LowResolution", "0"},
        {"ScanDirectionKey", "0"},
        {"LastScanDirectionKey", "0"},
        {"PatchesPerLine", "0"},
        {"AdaptiveMeasurement", "1"},
        {"AvailableRecognitionsKey", "RecognitionBasic;RecognitionDisabled"},
        {"RecognitionKey", "RecognitionDisabled"},
        {"RecognitionRecognizedPatches", "0"},
        {"MaxRulerLength", "260"},
        {"IndicatorLedKey", "IndicatorLedOff"},
        {"OnMeasurementSuccessNoLedIndication", "0"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
        {"HasUVLed", "1"},
        {"HasUVcutFilter", "1"},
        {"HasWavelengthLed", "0"},
        {"HasZebraRulerSensor", "1"},
        {"HasIndicatorLed", "1"},
        {"HasAmbientLight", "1"},
        {"HasLowResolution", "0"},
        {"IsEmssionOnly", "0"},
        {"1004", "CMT-" + serial},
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

} // namespace vuprosim
