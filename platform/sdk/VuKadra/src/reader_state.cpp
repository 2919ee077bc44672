#include "reader_state.h"

#include "sim/simulation.h"

#include <cstdlib>

namespace vukadrasim {

namespace {

std::string option(const huemaro::sim::Instrument& instrument, const char* name, const std::string& fallback)
{
    auto it = instrument.options.find(name);
    return it == instrument.options.end() ? fallback : it->second;
}

std::map<std::string, std::string> defaultOptions()
{
    return {
        {"Version", "2.1"},
        {"FirmwareVersion", "1.7.3"},
        {"WhiteTileID", "WT-5521"},
        {"CalibrationDate", "2026-01-15"},
        {"ChartType", "41"},
        {"MeasurementFlow", "0"},
        {"IlluminationMode", "0"},
        {"PhysicalFilter", "0"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
        {"LastError", ""},
        {"ExtendedErrorInformation", ""},
    };
}

} // namespace

State seededState()
{
    State state;
    state.simulation = chartsim::currentSimulation();
    state.reader.options = defaultOptions();
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation)
        return state;
    for (const huemaro::sim::Instrument& instrument : simulation->instruments()) {
        if (instrument.kind != "VuKadra")
            continue;
        Reader& reader = state.reader;
        reader.attached = option(instrument, "answers", "yes") == "yes";
        reader.path = instrument.hardwarePath;
        reader.serial = instrument.serial;
        reader.barcode = option(instrument, "barcode", "");
        reader.largeFormat = std::atoi(option(instrument, "24034", "300").c_str());
        reader.noise = std::strtod(option(instrument, "noise", "0.002").c_str(), nullptr);
        reader.chart = chartsim::chartForInstrument(instrument.hardwarePath);
        reader.chartInserted = reader.chart.has_value();
        for (const huemaro::sim::Fault& fault : instrument.faults) {
            if (fault.times != 0)
                state.controls.faults.push_back({fault.call, fault.code, false, fault.times < 0 ? -1 : fault.times});
        }
        break;
    }
    return state;
}

} // namespace vukadrasim
