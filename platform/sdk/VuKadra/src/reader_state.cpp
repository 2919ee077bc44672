/*
 * Builds the reader's starting state. It begins with the default option texts. When the simulation
 * file declares a "VuKadra" instrument, it then takes the reader's connection, barcode,
 * large-format value and noise from that instrument's options. The chart counts as inserted only
 * if one was declared for it.
 */
#include "reader_state.h"

#include "chartsim/SimulationOptions.h"

#include <cstdlib>

namespace vukadrasim {

namespace {

using chartsim::instrumentOption;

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
    state.reader.options = defaultOptions();
    // seedFromDeclaration fills the reader first; everything below only refines what it set.
    if (const auto declared = chartsim::seedFromDeclaration(state, state.reader, "VuKadra")) {
        const huemaro::sim::Instrument& instrument = *declared;
        Reader& reader = state.reader;
        // Any text other than "yes" leaves the instrument detached.
        reader.attached = instrumentOption(instrument, "answers", "yes") == "yes";
        reader.barcode = instrumentOption(instrument, "barcode", "");
        // A text that is not a number reads as 0 here, and likewise for the noise below.
        reader.largeFormat = std::atoi(instrumentOption(instrument, "24034", "300").c_str());
        reader.noise = std::strtod(instrumentOption(instrument, "noise", "0.002").c_str(), nullptr);
        reader.chartInserted = reader.chart.has_value();
    }
    return state;
}

} // namespace vukadrasim
