// The SDK's calls over the shared table state. Each call waits at its gate
// when a test holds it, takes an injected fault, or works on the table; every
// call is logged with what it returned. The samples of the last scan or spot
// measurement and the event handler belong to the calling process.
#include "vuiosdk/OculenIO.h"

#include "sampling.h"
#include "table_state.h"

#include "chartsim/SdkCall.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vuiosim {
namespace {

// Per-process state, unlike the table, which is shared through the state file. The mutex guards
// samples, handler, optionTexts and the random engine together.
struct ProcessState {
    std::mutex mutex;
    std::vector<Sample> samples;
    VU_EventHandler handler = nullptr;
    std::map<std::string, std::string> optionTexts; // what VU_GetOption handed out
    // A fixed seed makes the noise of a process's readings repeat from run to run for the same
    // sequence of calls.
    std::mt19937 random{2323};
};

ProcessState& process()
{
    static ProcessState state;
    return state;
}

// Turns a status into the LastError text. Statuses the SDK never returns by itself, such as
// injected numbers, all get the generic text.
const char* errorText(int status)
{
    switch (status) {
    case VU_ERR_NO_TABLE:
        return "No table connected";
    case VU_ERR_UNSUPPORTED:
        return "Colour space not supported";
    case VU_ERR_INVALID_ARGUMENT:
        return "Invalid argument";
    case VU_ERR_WRONG_MODE:
        return "Not possible in the current measurement mode";
    case VU_ERR_NO_HEAD:
        return "No measuring head in the table";
    default:
        return "Simulated failure";
    }
}

// Comma-joins the values with %g for the call log. Example: {50, 92, 80, 92} becomes
// "50,92,80,92".
std::string numbers(std::initializer_list<double> values)
{
    std::string text;
    for (double value : values) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%g", text.empty() ? "" : ",", value);
        text += buffer;
    }
    return text;
}

// Runs one SDK call: gate, fault or body, LastError, log. body returns the
// status and may set the state.
template <typename Body>
int run(const char* function, const std::string& arguments, Body body)
{
    return chartsim::runSdkCall<SdkTraits, VUSDK::Exception>(function, arguments, errorText, body);
}

bool onTable(const Table& table, double x, double y)
{
    // Rejects NaN and infinity as well as points outside 0..max on each axis. The bounds are
    // inclusive, so exactly maxX is accepted and -1 is refused.
    return std::isfinite(x) && std::isfinite(y) && x >= 0.0 && y >= 0.0 && x <= table.maxX && y <= table.maxY;
}

void setSamples(std::vector<Sample> samples)
{
    std::lock_guard<std::mutex> lock(process().mutex);
    process().samples = std::move(samples);
}

} // namespace
} // namespace vuiosim

using namespace vuiosim;

extern "C" {

// Reports only 0 or VU_ERR_NO_TABLE from the table's attached flag.
int VU_IsTableConnected(void)
{
    return run("VU_IsTableConnected", "", [](Table& table) { return table.attached ? 0 : VU_ERR_NO_TABLE; });
}

int VU_Calibrate(void)
{
    // The checks run in order (table, then head, then mode), so with no table the status is
    // VU_ERR_NO_TABLE whatever the head. Any non-empty mode text is accepted here.
    return run("VU_Calibrate", "", [](Table& table) {
        if (!table.attached)
            return static_cast<int>(VU_ERR_NO_TABLE);
        if (table.headSerial.empty())
            return static_cast<int>(VU_ERR_NO_HEAD);
        if (table.options["MeasurementMode"].empty())
            return static_cast<int>(VU_ERR_WRONG_MODE);
        table.calibrated = true;
        return 0;
    });
}

int VU_TriggerMeasurement(void)
{
    return run("VU_TriggerMeasurement", "", [](Table& table) {
        if (!table.attached)
            return static_cast<int>(VU_ERR_NO_TABLE);
        if (table.headSerial.empty())
            return static_cast<int>(VU_ERR_NO_HEAD);
        if (table.options["MeasurementMode"] != "SingleReflectance")
            return static_cast<int>(VU_ERR_WRONG_MODE);
        // Reads the spot under the head's current position, and replaces this process's samples
        // with exactly one reading.
        chartsim::Spectrum under;
        under.fill(0.0); // no chart: the bare table, black
        if (table.chart)
            under = spectrumAt(*table.chart, table.x, table.y);
        // The lock is held while reading because read draws from the shared random engine.
        std::lock_guard<std::mutex> lock(process().mutex);
        process().samples = {read(under, table.noise, process().random)};
        return 0;
    });
}

int VU_GetNumberOfAvailableSamples(void)
{
    // count starts at 0, so when the body does not run the call reports no samples.
    int count = 0;
    run("VU_GetNumberOfAvailableSamples", "", [&count](Table&) {
        std::lock_guard<std::mutex> lock(process().mutex);
        count = static_cast<int>(process().samples.size());
        return 0;
    });
    return count;
}

int VU_GetSpectrum(float* spectrum, int sampleIndex)
{
    return run("VU_GetSpectrum", std::to_string(sampleIndex), [&](Table&) {
        std::lock_guard<std::mutex> lock(process().mutex);
        // The index is checked under the same lock as the copy, so a concurrent scan cannot shrink
        // the samples in between. The caller's buffer must hold VU_SPECTRUM_SIZE (36) floats.
        if (!spectrum || sampleIndex < 0 || sampleIndex >= static_cast<int>(process().samples.size()))
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        for (int band = 0; band < VU_SPECTRUM_SIZE; ++band)
            spectrum[band] = static_cast<float>(process().samples[sampleIndex].reflectance[band]);
        return 0;
    });
}

int VU_GetTriStimulus(float* values, int sampleIndex)
{
    return run("VU_GetTriStimulus", std::to_string(sampleIndex), [&](Table& table) {
        // The colour-space check comes first, so a request for an unsupported space returns
        // VU_ERR_UNSUPPORTED even when the index is bad.
        if (!chartsim::asksForLabD50(table.options))
            return static_cast<int>(VU_ERR_UNSUPPORTED);
        std::lock_guard<std::mutex> lock(process().mutex);
        if (!values || sampleIndex < 0 || sampleIndex >= static_cast<int>(process().samples.size()))
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        const chartsim::Lab& lab = process().samples[sampleIndex].lab;
        values[0] = static_cast<float>(lab.L);
        values[1] = static_cast<float>(lab.a);
        values[2] = static_cast<float>(lab.b);
        return 0;
    });
}

int VU_SetOption(const char* key, const char* value)
{
    return run("VU_SetOption", chartsim::optionArguments(key, value), [&](Table& table) {
        if (!key || !value)
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        const std::string name = key;
        // Reset accepts only "VUTAll". It homes the head, clears LastError and drops this
        // process's samples, and it leaves the other options and the calibrated flag as they were.
        if (name == "Reset") {
            if (std::string(value) != "VUTAll")
                return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
            table.x = table.homeX;
            table.y = table.homeY;
            table.options["LastError"] = "";
            setSamples({});
            return 0;
        }
        // What the table reports about itself cannot be written.
        if (name == "VUTZandorDeviceIdentifier" || name == "VUTSerialNumber" || name == "VUTVUSerialNumber"
            || name == "LastError" || name == "AvailableMeasurementModes")
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        if (name == "MeasurementMode" && std::string(value) != "ScanningReflectance"
            && std::string(value) != "SingleReflectance")
            return static_cast<int>(VU_ERR_UNSUPPORTED);
        // Any other key, even one not known before, is stored with any text, and VU_GetOption
        // reports it from then on.
        table.options[name] = value;
        return 0;
    });
}

const char* VU_GetOption(const char* key)
{
    if (!key)
        return nullptr;
    std::string text;
    bool known = false;
    run("VU_GetOption", key, [&](Table& table) {
        const std::string name = key;
        if (name == "VUTZandorDeviceIdentifier") {
            // The identifier and serial come from the table fields, not the option map, and read
            // empty while no table is attached. The head serial is always the live field, so
            // removing the head shows "".
            text = table.attached ? table.path : "";
        } else if (name == "VUTSerialNumber") {
            text = table.attached ? table.serial : "";
        } else if (name == "VUTVUSerialNumber") {
            text = table.headSerial;
        } else {
            auto it = table.options.find(name);
            if (it == table.options.end())
                return 0;
            text = it->second;
        }
        known = true;
        return 0;
    });
    if (!known)
        return nullptr;
    std::lock_guard<std::mutex> lock(process().mutex);
    // Each key keeps its own string in a std::map, whose nodes do not move when other keys are
    // added. The pointer therefore stays valid until this same key is read again.
    std::string& kept = process().optionTexts[key];
    kept = text;
    return kept.c_str();
}

void VU_SetEventHandler(VU_EventHandler handler)
{
    // The log records only whether a handler was given, as "handler" or "null".
    run("VU_SetEventHandler", handler ? "handler" : "null", [handler](Table&) {
        std::lock_guard<std::mutex> lock(process().mutex);
        process().handler = handler;
        return 0;
    });
}

int VU_GetPosition(float* x, float* y)
{
    // Position calls need a table but not a head.
    return run("VU_GetPosition", "", [&](Table& table) {
        if (!table.attached)
            return static_cast<int>(VU_ERR_NO_TABLE);
        if (!x || !y)
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        *x = static_cast<float>(table.x);
        *y = static_cast<float>(table.y);
        return 0;
    });
}

int VU_SetPosition(float x, float y)
{
    return run("VU_SetPosition", numbers({x, y}), [&](Table& table) {
        if (!table.attached)
            return static_cast<int>(VU_ERR_NO_TABLE);
        if (!onTable(table, x, y))
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        table.x = x;
        table.y = y;
        return 0;
    });
}

int VU_GoToHomePosition(void)
{
    return run("VU_GoToHomePosition", "", [](Table& table) {
        if (!table.attached)
            return static_cast<int>(VU_ERR_NO_TABLE);
        table.x = table.homeX;
        table.y = table.homeY;
        return 0;
    });
}

int VU_Scan(float x0, float y0, float x1, float y1)
{
    return run("VU_Scan", numbers({x0, y0, x1, y1}), [&](Table& table) {
        if (!table.attached)
            return static_cast<int>(VU_ERR_NO_TABLE);
        if (table.headSerial.empty())
            return static_cast<int>(VU_ERR_NO_HEAD);
        if (table.options["MeasurementMode"] != "ScanningReflectance")
            return static_cast<int>(VU_ERR_WRONG_MODE);
        if (!onTable(table, x0, y0) || !onTable(table, x1, y1))
            return static_cast<int>(VU_ERR_INVALID_ARGUMENT);
        // The head ends at the strip's end even when nothing is recognised.
        table.x = x1;
        table.y = y1;
        std::vector<chartsim::Spectrum> met;
        // atoi gives 0 for text that is not a number, and recognition then fails. A speed of 5000
        // exceeds the default limit of 2000 and also finds nothing.
        const int speed = std::atoi(table.options["VUTScanSpeed"].c_str());
        if (table.chart && table.options["Recognition"] == "yes" && speed > 0 && speed <= table.maxRecognitionSpeed)
            met = patchesOnStrip(*table.chart, x0, y0, x1, y1);
        // A miss drops the last patch met and is used up only by a scan that met something, so
        // empty scans leave the count as it is.
        if (table.recognitionMisses > 0 && !met.empty()) {
            --table.recognitionMisses;
            met.pop_back();
        }
        std::lock_guard<std::mutex> lock(process().mutex);
        // The samples are replaced even when the scan met nothing, leaving zero available.
        process().samples.clear();
        for (const chartsim::Spectrum& spectrum : met)
            process().samples.push_back(read(spectrum, table.noise, process().random));
        return 0;
    });
}

} // extern "C"
