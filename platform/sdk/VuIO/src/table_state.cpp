/*
 * Builds the table's starting state from the simulation file. The first declared "VuIO" instrument
 * overrides the Table defaults through its text options, and the option texts are then made from
 * the finished table, so identifier and serial entries match what was seeded. Without a declared
 * instrument the table keeps its struct defaults and stays unattached.
 */
#include "table_state.h"

#include "chartsim/SimulationOptions.h"

#include <cstdlib>

namespace vuiosim {

namespace {

using chartsim::instrumentOption;

double numberOption(const huemaro::sim::Instrument& instrument, const char* name, double fallback)
{
    auto it = instrument.options.find(name);
    // strtod turns unparsable text into 0, so a malformed number seeds 0 instead of the fallback.
    return it == instrument.options.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
}

// The options a table answers with before anything was set.
std::map<std::string, std::string> defaultOptions(const Table& table)
{
    return {
        {"VUTZandorDeviceIdentifier", table.path},
        {"VUTSerialNumber", table.serial},
        {"VUTVUSerialNumber", table.headSerial},
        {"AvailableMeasurementModes", "ScanningReflectance;SingleReflectance"},
        {"MeasurementMode", "SingleReflectance"},
        {"Beep", "no"},
        {"Recognition", "no"},
        {"RECOGNITION_EDGE_LIMIT_FACTOR", "0.6"},
        {"RECOGNITION_LOWEST_LIMIT", "0.2"},
        {"PhysicalFilter", "0"},
        {"IntegrationTime", "0.005"},
        {"VUTMoveSpeed", "400"},
        {"VUTScanDelay", "300"},
        {"VUTScanSpeed", "300"},
        {"VUTEnableElectrostaticFoil", "no"},
        {"VUTHoldPosition", "no"},
        {"VUTEnableElectrostaticFoilButton", "no"},
        {"VUTLastWhiteBaseTransferTime", "0"},
        {"VUTIsVisorCoordinate", "no"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
        {"LastError", ""},
    };
}

} // namespace

State seededState()
{
    State state;
    if (const auto declared = chartsim::seedFromDeclaration(state, state.table, "VuIO")) {
        const huemaro::sim::Instrument& instrument = *declared;
        Table& table = state.table;
        // The SDK answers for a declared table; whether its USB device is
        // plugged in is the hardware list's matter.
        table.attached = instrumentOption(instrument, "tableAnswers", "yes") == "yes";
        // Without a headSerial option, the head serial is "VP-" followed by the instrument's
        // serial.
        table.headSerial = instrumentOption(instrument, "headSerial", "VP-" + instrument.serial);
        // Home and the current position are set together, so a fresh table starts with its head at
        // home.
        table.homeX = table.x = numberOption(instrument, "homeX", 0.0);
        table.homeY = table.y = numberOption(instrument, "homeY", 0.0);
        table.maxX = numberOption(instrument, "maxX", table.maxX);
        table.maxY = numberOption(instrument, "maxY", table.maxY);
        table.noise = numberOption(instrument, "noise", table.noise);
        // The cast truncates, so "2500.9" gives 2500.
        table.maxRecognitionSpeed =
            static_cast<int>(numberOption(instrument, "maxRecognitionSpeed", table.maxRecognitionSpeed));
    }
    // This runs after seeding, so the identifier and serial option texts carry the declared
    // values.
    state.table.options = defaultOptions(state.table);
    return state;
}

} // namespace vuiosim
