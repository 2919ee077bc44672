// The chart reader's calls over the shared state. Each call waits at its gate
// when a test holds it, takes an injected fault, or works on the reader; every
// call is logged with what it returned. The readings of the last measured row
// pair belong to the calling process.
#include "vukadrasdk/Oculen_Kadra.h"

#include "reader_state.h"

#include "chartsim/SdkCall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>

namespace vukadrasim {
namespace {

// Both illuminations of one patch are taken at measurement time, so switching "IlluminationMode"
// afterwards changes what is read without a new measurement.
struct Reading {
    chartsim::Spectrum m0{}, m2{};
};

// Per-process data, kept outside the shared state file and guarded by its mutex. The fixed seed
// gives the same noise sequence each time a process starts.
struct ProcessState {
    std::mutex mutex;
    // Each measurement clears this map before filling it.
    std::map<std::pair<int, int>, Reading> pair; // (row, column) of the last measured pair
    // One kept string per key, so a returned pointer stays valid until that key is read again.
    std::map<std::string, std::string> optionTexts;
    // Copied at pre-scan, so KADRA_GetBarcode can return a pointer into storage that outlives the
    // call.
    std::string barcode;
    std::mt19937 random{4242};
};

ProcessState& process()
{
    static ProcessState state;
    return state;
}

// Gives a failing status its text. Any status without a case, such as one a test injects, gets the
// generic text.
const char* errorText(int status)
{
    switch (status) {
    case KADRA_ERR_NOT_CONNECTED:
        return "Instrument not connected";
    case KADRA_ERR_INVALID_ARGUMENT:
        return "Invalid argument";
    case KADRA_ERR_NO_CHART:
        return "No chart in the instrument";
    case KADRA_ERR_NOT_PRESCANNED:
        return "No pre-scanned row left to measure";
    case KADRA_ERR_UNSUPPORTED:
        return "Colour space not supported";
    default:
        return "Simulated failure";
    }
}

// Every C entry point passes through here with its name and argument text. The body receives the
// shared Reader and returns the status.
template <typename Body>
int run(const char* function, const std::string& arguments, Body body)
{
    return chartsim::runSdkCall<SdkTraits, KADRASDK::Exception>(function, arguments, errorText, body);
}

// Adds Gaussian noise with the reader's standard deviation to every band, then clamps to [0, 1].
// With noise 0.002, a band of 0.999 that draws +0.004 reads 1.0. A noise of zero or below adds
// nothing, so the readings equal the chart.
chartsim::Spectrum noisy(const chartsim::Spectrum& spectrum, double noise, std::mt19937& random)
{
    chartsim::Spectrum result;
    std::normal_distribution<double> error(0.0, noise > 0.0 ? noise : 0.0);
    for (int band = 0; band < chartsim::kBands; ++band)
        result[band] = std::clamp(spectrum[band] + (noise > 0.0 ? error(random) : 0.0), 0.0, 1.0);
    return result;
}

// %g keeps whole numbers short: 3 gives "3" and 0.5 gives "0.5".
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The options that describe the pre-scanned chart.
bool geometryOption(const Reader& reader, const std::string& key, std::string& text)
{
    // Before a pre-scan, or without a chart, every geometry key reads "0"; only "24034" does not
    // depend on the scan.
    const bool known = reader.prescanned && reader.chart;
    const chartsim::Chart* chart = known ? &*reader.chart : nullptr;
    // ChartSizeX is derived: 5 columns at a pitch of 6 give "30".
    if (key == "NumberOfRows")
        text = chart ? number(chart->rows) : "0";
    else if (key == "NumberOfColumns")
        text = chart ? number(chart->columns) : "0";
    else if (key == "PatchSizeX")
        text = chart ? number(chart->pitchX) : "0";
    else if (key == "PatchSizeY")
        text = chart ? number(chart->pitchY) : "0";
    else if (key == "ChartSizeX")
        text = chart ? number(chart->columns * chart->pitchX) : "0";
    else if (key == "24034")
        text = number(reader.largeFormat);
    else
        return false;
    return true;
}

// The reading of the last measured pair at (row, column); null when it holds none.
const Reading* readingAt(int row, int column)
{
    // Callers hold process().mutex, which guards the map and keeps the returned pointer valid
    // while they use it.
    auto it = process().pair.find({row, column});
    return it == process().pair.end() ? nullptr : &it->second;
}

} // namespace
} // namespace vukadrasim

using namespace vukadrasim;

extern "C" {

int KADRA_IsConnected(void)
{
    return run("KADRA_IsConnected", "",
               [](Reader& reader) { return reader.attached ? 0 : static_cast<int>(KADRA_ERR_NOT_CONNECTED); });
}

const char* KADRA_GetOption(const char* key)
{
    // A null key returns at once, without going through run or the log.
    if (!key)
        return nullptr;
    std::string text;
    // Only the device identifier can make the result null; every other key yields a text.
    bool present = true;
    run("KADRA_GetOption", key, [&](Reader& reader) {
        const std::string name = key;
        // The identifier reports the hardware path, but only while the instrument is attached.
        if (name == "ZandorDeviceIdentifier") {
            present = reader.attached;
            text = reader.path;
        } else if (name == "SerialNumber") {
            text = reader.serial;
        } else if (auto it = reader.options.find(name); it != reader.options.end()) {
            text = it->second; // a test may also set the chart geometry's options
        } else if (!geometryOption(reader, name, text)) {
            // Unknown keys read as an empty text, not null.
            text = "";
        }
        return 0;
    });
    if (!present)
        return nullptr;
    // The text is copied into the per-key slot, so a later read of the same key overwrites the
    // string an earlier pointer refers to.
    std::lock_guard<std::mutex> lock(process().mutex);
    std::string& kept = process().optionTexts[key];
    kept = text;
    return kept.c_str();
}

int KADRA_SetOption(const char* key, const char* value)
{
    // Null arguments are checked inside run, so even such a call goes through the gate, the faults
    // and the log.
    return run("KADRA_SetOption", chartsim::optionArguments(key, value), [&](Reader& reader) {
        if (!key || !value)
            return static_cast<int>(KADRA_ERR_INVALID_ARGUMENT);
        const std::string name = key;
        // "Reset" accepts only "All". It drops the pre-scan and the row position and empties both
        // error texts, but keeps the chart and the other options.
        if (name == "Reset") {
            if (std::string(value) != "All")
                return static_cast<int>(KADRA_ERR_INVALID_ARGUMENT);
            reader.prescanned = false;
            reader.nextRow = 0;
            reader.options["LastError"] = "";
            reader.options["ExtendedErrorInformation"] = "";
            return 0;
        }
        // Keys that describe the instrument or the scanned chart's size cannot be written.
        if (name == "SerialNumber" || name == "ZandorDeviceIdentifier" || name == "NumberOfRows"
            || name == "NumberOfColumns" || name == "LastError")
            return static_cast<int>(KADRA_ERR_INVALID_ARGUMENT);
        // Any other key is stored without checking its value; "IlluminationMode" "1" stored here
        // selects M2 for later reads.
        reader.options[name] = value;
        return 0;
    });
}

int KADRA_MoveHome(void)
{
    return run("KADRA_MoveHome", "", [](Reader& reader) {
        if (!reader.attached)
            return static_cast<int>(KADRA_ERR_NOT_CONNECTED);
        // The chart goes back to its start: measuring needs a new pre-scan.
        reader.prescanned = false;
        reader.nextRow = 0;
        return 0;
    });
}

int KADRA_TriggerPreScan(void)
{
    return run("KADRA_TriggerPreScan", "", [](Reader& reader) {
        if (!reader.attached)
            return static_cast<int>(KADRA_ERR_NOT_CONNECTED);
        // Both the flag and a chart are needed, because removeChart clears the flag but keeps the
        // chart.
        if (!reader.chartInserted || !reader.chart)
            return static_cast<int>(KADRA_ERR_NO_CHART);
        // Pre-scanning again restarts the measurement at row 0.
        reader.prescanned = true;
        reader.nextRow = 0;
        std::lock_guard<std::mutex> lock(process().mutex);
        process().barcode = reader.barcode;
        return 0;
    });
}

int KADRA_IsChartLoaded(void)
{
    // Returns 1, not a KadraStatus, when no chart lies in the instrument.
    return run("KADRA_IsChartLoaded", "", [](Reader& reader) { return reader.chartInserted ? 0 : 1; });
}

const char* KADRA_GetBarcode(void)
{
    bool present = false;
    run("KADRA_GetBarcode", "", [&](Reader& reader) {
        // Non-null only after a pre-scan and only for a non-empty barcode; the text comes from
        // this process's copy taken at its pre-scan.
        present = reader.prescanned && !reader.barcode.empty();
        return 0;
    });
    std::lock_guard<std::mutex> lock(process().mutex);
    return present ? process().barcode.c_str() : nullptr;
}

int KADRA_TriggerMeasurement(int reserved)
{
    return run("KADRA_TriggerMeasurement", std::to_string(reserved), [](Reader& reader) {
        if (!reader.attached)
            return static_cast<int>(KADRA_ERR_NOT_CONNECTED);
        if (!reader.chartInserted || !reader.chart)
            return static_cast<int>(KADRA_ERR_NO_CHART);
        const chartsim::Chart& chart = *reader.chart;
        // With 3 rows, the first call measures rows 0 and 1 and the second measures row 2 alone
        // (min(4, 3) = 3). The third call finds nextRow 4 and fails.
        if (!reader.prescanned || reader.nextRow >= chart.rows)
            return static_cast<int>(KADRA_ERR_NOT_PRESCANNED);
        std::lock_guard<std::mutex> lock(process().mutex);
        // Earlier readings are dropped, so only the new pair can be read.
        process().pair.clear();
        for (int row = reader.nextRow; row < std::min(reader.nextRow + 2, chart.rows); ++row) {
            for (int column = 0; column < chart.columns; ++column) {
                Reading reading;
                // The M0 and M2 noise are drawn separately, in that order, from the same
                // generator.
                reading.m0 = noisy(chart.at(row, column), reader.noise, process().random);
                reading.m2 = noisy(underM2(chart.at(row, column)), reader.noise, process().random);
                process().pair[{row, column}] = reading;
            }
        }
        // Advances by two even after a final single row.
        reader.nextRow += 2;
        return 0;
    });
}

int KADRA_GetSpectrum(float* spectrum, int row, int column)
{
    return run("KADRA_GetSpectrum", std::to_string(row) + "," + std::to_string(column), [&](Reader& reader) {
        std::lock_guard<std::mutex> lock(process().mutex);
        const Reading* reading = readingAt(row, column);
        // A null buffer, or a cell outside the last pair (including before any measurement), gives
        // KADRA_ERR_INVALID_ARGUMENT.
        if (!spectrum || !reading)
            return static_cast<int>(KADRA_ERR_INVALID_ARGUMENT);
        // Only "1" selects M2; any other text reads M0. The mode counts at read time, not at
        // measurement.
        const chartsim::Spectrum& values = reader.options["IlluminationMode"] == "1" ? reading->m2 : reading->m0;
        // The caller's buffer must hold KADRA_SPECTRUM_SIZE floats.
        for (int band = 0; band < KADRA_SPECTRUM_SIZE; ++band)
            spectrum[band] = static_cast<float>(values[band]);
        return 0;
    });
}

int KADRA_GetTriStimulus(float* values, int row, int column)
{
    return run("KADRA_GetTriStimulus", std::to_string(row) + "," + std::to_string(column), [&](Reader& reader) {
        // The colour-space check comes first, so unsupported settings are reported even for a null
        // buffer or a missing cell.
        if (!chartsim::asksForLabD50(reader.options))
            return static_cast<int>(KADRA_ERR_UNSUPPORTED);
        std::lock_guard<std::mutex> lock(process().mutex);
        const Reading* reading = readingAt(row, column);
        if (!values || !reading)
            return static_cast<int>(KADRA_ERR_INVALID_ARGUMENT);
        // The Lab is computed from the stored reading under the current illumination each time,
        // not kept from the measurement.
        const chartsim::Lab lab =
            chartsim::labD50(reader.options["IlluminationMode"] == "1" ? reading->m2 : reading->m0);
        values[0] = static_cast<float>(lab.L);
        values[1] = static_cast<float>(lab.a);
        values[2] = static_cast<float>(lab.b);
        return 0;
    });
}

} // extern "C"
