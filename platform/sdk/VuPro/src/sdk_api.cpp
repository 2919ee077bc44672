// The SDK's C functions. Each is one locked pass over the shared state: it
// waits at a gate the test set, resolves the handle, applies an injected
// fault or does its work, and writes one record to the call log.
#include "vuprosdk/VuProSDK.h"

#include "state.h"

#include "simkit/event_thread.h"
#include "simkit/spectral_reading.h"
#include "simkit/state_control.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

using namespace vuprosim;
using huemaro::sim::Spectrum;

namespace {

// Handles look nothing like indexes, so that mixing the two shows at once.
constexpr VU_DeviceHandle kFirstHandle = 0x7e000001;

// The samples of one measurement, per illumination condition.
struct Measured {
    // Set from the measurement mode when measuring; VU_GetTriStimulus hands it to copyLab with the
    // sample.
    simkit::Light light = simkit::Light::Reflected;
    // Keyed by condition name, as resultIndexes listed them at measurement time; each entry holds
    // the samples in order.
    std::map<std::string, std::vector<Spectrum>> samples;
};

// What this process holds between calls. Guarded by gMutex; the shared state
// is guarded by its own lock, always taken after gMutex.
struct Session {
    // Paths are only appended, so a path keeps its handle for the life of the process, even after
    // it is removed and added again.
    std::vector<std::string> paths; // handle - kFirstHandle -> path
    // Backing store for the array VU_GetDevices returns; each call refills it, which invalidates
    // the earlier pointer.
    std::vector<VU_DeviceHandle> listed;
    // Presence means open; the time is what scripted button presses count from.
    std::map<std::string, std::chrono::steady_clock::time_point> open; // path -> when opened
    std::map<std::string, Measured> measured;
    // One kept text per handle and option, so a returned pointer stays valid until that handle
    // reads that option again.
    std::map<std::pair<VU_DeviceHandle, std::string>, std::string> optionTexts;
    std::map<std::string, std::string> globalTexts;
    // Written only by noteStatus for a failing status; successful calls leave it.
    std::string lastErrorText;
    int lastErrorNumber = 0;
    // Per path, how many of the device's buttonPresses have already been reported.
    std::map<std::string, int> pressesSeen;
    // Per path, how many entries of buttonPressesMs have fired.
    std::map<std::string, size_t> scriptedFired;
};

std::mutex gMutex;
Session gSession;

// The event handler and the thread that calls it; apart from gMutex, so that
// unregistering may wait for a callback in progress.
std::mutex gEventMutex;
VU_DeviceEventHandler gHandler = nullptr;
void* gHandlerContext = nullptr;
// Created with lookForEvents only when a non-null handler is registered.
std::unique_ptr<simkit::EventThread> gEventThread;

// The caller holds gMutex. An existing path keeps its handle and a new one is appended: with paths
// {"a", "b"}, "b" maps to kFirstHandle + 1 and a new "c" gets kFirstHandle + 2.
VU_DeviceHandle handleFor(const std::string& path)
{
    auto it = std::find(gSession.paths.begin(), gSession.paths.end(), path);
    if (it == gSession.paths.end())
        it = gSession.paths.insert(gSession.paths.end(), path);
    return kFirstHandle + static_cast<VU_DeviceHandle>(it - gSession.paths.begin());
}

std::string pathOf(VU_DeviceHandle handle)
{
    // The lower bound is checked first so the unsigned subtraction cannot wrap. An unknown handle
    // yields an empty path, which deviceCall reports as VU_ERR_NO_DEVICE.
    if (handle < kFirstHandle || handle - kFirstHandle >= gSession.paths.size())
        return {};
    return gSession.paths[handle - kFirstHandle];
}

// The text stored as the last error; a status without a case, such as an injected one, reads
// "Injected fault".
const char* errorText(int status)
{
    switch (status) {
    case VU_ERR_NO_DEVICE:
        return "The instrument is not connected";
    case VU_ERR_NOT_OPEN:
        return "The instrument is not open";
    case VU_ERR_NOT_CALIBRATED:
        return "The measurement mode is not calibrated";
    case VU_ERR_NOTHING_TO_MEASURE:
        return "Nothing to measure under the instrument";
    case VU_ERR_NO_MEASUREMENT:
        return "No such measurement sample";
    case VU_ERR_INVALID_ARGUMENT:
        return "Invalid argument";
    case VU_ERR_READ_ONLY:
        return "The option cannot be changed";
    case VU_ERR_INVALID_VALUE:
        return "Invalid option value";
    case VU_ERR_INTERNAL:
        return "The simulation cannot be used";
    default:
        return "Injected fault";
    }
}

// Success leaves the previous error in place, so LastErrorNumber describes the last failure, not
// the last call.
void noteStatus(int status)
{
    if (status == VU_SUCCESS)
        return;
    gSession.lastErrorNumber = status;
    gSession.lastErrorText = errorText(status);
}

enum class Needs {
    Attached,
    Open
};

// Runs body(device) for the device behind handle once the handle, the device
// and (with Needs::Open) its opening check out and no fault is injected.
template <class Body>
int deviceCall(const char* function, VU_DeviceHandle handle, const simkit::Arguments& arguments, Needs needs,
               Body&& body)
{
    // The path is resolved under gMutex on its own before passIn runs; passIn receives gMutex and
    // the path for the call.
    std::string path;
    {
        std::lock_guard<std::mutex> session(gMutex);
        path = pathOf(handle);
    }
    return simkit::passIn<Locked>(
        function, [&] { return path; }, arguments.str(), gMutex, VU_ERR_INTERNAL,
        [&](State& state, std::string& logged) {
            // The path is logged even when it turns out to be unknown.
            logged = path;
            Device* device = state.find(path);
            // Checks run in this order: unknown handle or detached device, then opening, then an
            // injected fault. A fault is therefore not used up by a call that fails earlier.
            if (path.empty() || !device)
                return VU_ERR_NO_DEVICE;
            // Openness is per process: gSession records it, not the shared state.
            if (needs == Needs::Open && !gSession.open.count(path))
                return VU_ERR_NOT_OPEN;
            // A fault injected for this function and path takes the place of the body's work.
            if (const int fault = simkit::takeFault(state.faults, function, path))
                return fault;
            return body(*device);
        },
        noteStatus);
}

// The illumination conditions of one measurement in the current mode.
std::vector<std::string> resultIndexes(const Device& device)
{
    // Reflectance modes offer the conditions listed in "AvailableIlluminationsKey"; every other
    // mode has M0 alone.
    if (isReflectanceMode(simkit::optionOf(device, "MeasurementMode")))
        return simkit::splitList(simkit::optionOf(device, "AvailableIlluminationsKey"));
    return {"M0"};
}

std::string currentResultIndex(const Device& device)
{
    // The stored choice counts only if the current mode offers it; otherwise the first offered
    // condition is used. After a mode change clears the choice to "", with M1 and M2 offered, it
    // reads M1. With nothing offered, the stored text is returned as is.
    const std::string chosen = simkit::optionOf(device, "ResultIndexKey");
    const std::vector<std::string> available = resultIndexes(device);
    if (simkit::listContains(available, chosen) || available.empty())
        return chosen;
    return available.front();
}

// An option as the instrument reports it: a few follow the mode.
std::optional<std::string> readOption(const Device& device, const std::string& key)
{
    // Derived, not stored: the current mode's conditions joined with ";", so M0, M1 and M2 give
    // "M0;M1;M2".
    if (key == "AvailableResultIndexesKey") {
        std::string joined;
        for (const std::string& index : resultIndexes(device))
            joined += (joined.empty() ? "" : ";") + index;
        return joined;
    }
    if (key == "ResultIndexKey")
        return currentResultIndex(device);
    // Every other key comes from the stored options, and is null when the device lacks it.
    return simkit::optionIfAny(device, key);
}

bool isReadOnly(const std::string& key)
{
    // Besides the listed keys, every key starting with "Has" is read-only; rfind at position 0
    // tests the prefix.
    return key == "SerialNumber" || key == "DevicePath" || key == "HWRevision" || key == "AvailableMeasurementModes"
           || key == "AvailableResultIndexesKey" || key == "1004" || key.rfind("Has", 0) == 0 || key == "IsEmssionOnly";
}

int writeOption(Device& device, const std::string& key, const std::string& value)
{
    if (isReadOnly(key))
        return VU_ERR_READ_ONLY;
    // A new mode clears the chosen condition, so reads fall back to the first condition the new
    // mode offers.
    if (key == "MeasurementMode") {
        if (!simkit::offersMode(device, value))
            return VU_ERR_INVALID_VALUE;
        device.options["ResultIndexKey"] = "";
    } else if (key == "ResultIndexKey") {
        // The condition must be one the current mode offers.
        if (!simkit::listContains(resultIndexes(device), value))
            return VU_ERR_INVALID_VALUE;
    } else if (key == "LowResolution" || key == "OnMeasurementSuccessNoLedIndication") {
        if (value != "0" && value != "1")
            return VU_ERR_INVALID_VALUE;
    } else if (key == "Reset") {
        if (value == "MeasurementMode") {
            device.calibratedModes.clear();
        } else if (value == "All") {
            device.calibratedModes.clear();
            device.options = defaultOptions(device.serial, device.path);
        } else {
            return VU_ERR_INVALID_VALUE;
        }
        return VU_SUCCESS;
    } else if (key == "ColorSpaceDescription.Type" || key == "Colorimetric.Illumination"
               || key == "Colorimetric.Observer") {
        // Each colorimetric option takes only its one supported value; any other value fails and
        // leaves the option unchanged.
        static const std::map<std::string, std::string> supported{{"ColorSpaceDescription.Type", "CIELab"},
                                                                  {"Colorimetric.Illumination", "D50"},
                                                                  {"Colorimetric.Observer", "TwoDegree"}};
        if (value != supported.at(key))
            return VU_ERR_INVALID_VALUE;
    }
    // Any key not handled above is stored without checking its value.
    device.options[key] = value;
    return VU_SUCCESS;
}

int measure(Device& device)
{
    const std::string mode = simkit::optionOf(device, "MeasurementMode");
    // Calibration is per mode, so switching to an uncalibrated mode makes measuring fail until
    // VU_Calibrate runs in that mode.
    if (!simkit::listContains(device.calibratedModes, mode))
        return VU_ERR_NOT_CALIBRATED;
    Measured measured;
    // Reflectance is tested first, then ambient; emission covers any other mode.
    if (isReflectanceMode(mode))
        measured.light = simkit::Light::Reflected;
    else if (isAmbientMode(mode))
        measured.light = simkit::Light::Ambient;
    else
        measured.light = simkit::Light::Emitted;
    // Whether the mode scans is passed along; no samples gives VU_ERR_NOTHING_TO_MEASURE.
    const std::optional<std::vector<Spectrum>> samples = simkit::samplesOf(device, measured.light, isScanMode(mode));
    if (!samples)
        return VU_ERR_NOTHING_TO_MEASURE;
    // The simulated surfaces hold no optical brighteners: every condition reads alike.
    for (const std::string& condition : resultIndexes(device))
        measured.samples[condition] = *samples;
    // The device's previous measurement is replaced only on success; a failing measure keeps the
    // old samples readable.
    gSession.measured[device.path] = std::move(measured);
    return VU_SUCCESS;
}

// The sample of the last measurement under the current condition; null when none.
const Spectrum* sampleOf(const Device& device, int sample)
{
    // Samples are looked up under the condition chosen now, so changing ResultIndexKey after
    // measuring selects another condition's copy. An index past the end, such as 3 of 3 samples,
    // gives null.
    auto measured = gSession.measured.find(device.path);
    if (measured == gSession.measured.end())
        return nullptr;
    auto samples = measured->second.samples.find(currentResultIndex(device));
    if (samples == measured->second.samples.end() || sample < 0 || sample >= static_cast<int>(samples->second.size()))
        return nullptr;
    return &samples->second[static_cast<size_t>(sample)];
}

// Calls the handler for every press since the last look, and for each
// scripted press whose time has come. Runs on the event thread.
void lookForEvents()
{
    // Handles are gathered under both locks, and the handler is called only after gMutex is
    // released, so it may call SDK functions that take gMutex.
    std::vector<VU_DeviceHandle> pressed;
    try {
        std::lock_guard<std::mutex> session(gMutex);
        Locked lock;
        const auto now = std::chrono::steady_clock::now();
        for (const auto& [path, openedAt] : gSession.open) {
            const Device* device = lock.state().find(path);
            if (!device)
                continue;
            int& seen = gSession.pressesSeen[path];
            // Each press not yet reported adds one event: 5 presses with 3 seen add two.
            for (; seen < device->buttonPresses; ++seen)
                pressed.push_back(handleFor(path));
            size_t& fired = gSession.scriptedFired[path];
            // Scripted presses fire in list order once their delay since opening has passed. The
            // loop stops at the first entry not yet due, so a later entry waits for it even if its
            // own delay is shorter.
            for (; fired < device->buttonPressesMs.size()
                   && now - openedAt >= std::chrono::milliseconds(device->buttonPressesMs[fired]);
                 ++fired)
                pressed.push_back(handleFor(path));
        }
    } catch (const std::exception&) {
        return; // the state cannot be read now; the next look tries again
    }
    // Held during the calls, so registration cannot swap the handler or its context while a
    // callback runs.
    std::lock_guard<std::mutex> events(gEventMutex);
    for (VU_DeviceHandle handle : pressed) {
        if (gHandler)
            gHandler(handle, VU_EVENT_BUTTON_PRESSED, gHandlerContext);
    }
}

} // namespace

extern "C" {

int VU_GetDevices(const VU_DeviceHandle** handles, int* count)
{
    return simkit::passIn<Locked>(
        "VU_GetDevices", [] { return std::string(); }, "", gMutex, VU_ERR_INTERNAL,
        [&](State& state, std::string&) {
            // A fault is taken before the arguments are checked.
            if (const int fault = simkit::takeFault(state.faults, "VU_GetDevices", ""))
                return fault;
            if (!handles || !count)
                return VU_ERR_INVALID_ARGUMENT;
            // The list reflects the shared state now; devices already known keep their handle
            // numbers.
            gSession.listed.clear();
            for (const Device& device : state.devices)
                gSession.listed.push_back(handleFor(device.path));
            *handles = gSession.listed.data();
            *count = static_cast<int>(gSession.listed.size());
            return VU_SUCCESS;
        },
        noteStatus);
}

int VU_OpenDevice(VU_DeviceHandle handle)
{
    return deviceCall("VU_OpenDevice", handle, simkit::Arguments(), Needs::Attached, [&](Device& device) {
        // emplace keeps the first time on a repeated open, so scripted presses go on counting from
        // the first opening.
        gSession.open.emplace(device.path, std::chrono::steady_clock::now());
        return VU_SUCCESS;
    });
}

void VU_CloseDevice(VU_DeviceHandle handle)
{
    deviceCall("VU_CloseDevice", handle, simkit::Arguments(), Needs::Attached, [&](Device& device) {
        // Closing drops the measurement, so a reopened device has none to read.
        gSession.open.erase(device.path);
        gSession.measured.erase(device.path);
        return VU_SUCCESS;
    });
}

const char* VU_GetOptionD(VU_DeviceHandle handle, const char* key)
{
    // A null key gives null without going through the call or the log.
    if (!key)
        return nullptr;
    std::optional<std::string> value;
    deviceCall("VU_GetOptionD", handle, simkit::Arguments()("key", key), Needs::Attached, [&](Device& device) {
        // An option the instrument lacks reads as null; that is no failure.
        value = readOption(device, key);
        return VU_SUCCESS;
    });
    // A failed call, such as one with an unknown handle, also ends here with null, just like a
    // missing option.
    if (!value)
        return nullptr;
    std::lock_guard<std::mutex> session(gMutex);
    std::string& kept = gSession.optionTexts[{handle, key}];
    kept = *value;
    return kept.c_str();
}

int VU_SetOption(VU_DeviceHandle handle, const char* key, const char* value)
{
    return deviceCall("VU_SetOption", handle, simkit::Arguments()("key", key)("value", value), Needs::Open,
                      [&](Device& device) {
                          // Null arguments are refused only after the handle, opening and fault
                          // checks.
                          if (!key || !value)
                              return VU_ERR_INVALID_ARGUMENT;
                          return writeOption(device, key, value);
                      });
}

const char* VU_GetGlobalOptionD(const char* key)
{
    if (!key)
        return nullptr;
    // Only the two error keys exist; any other key gives null.
    std::lock_guard<std::mutex> session(gMutex);
    std::string value;
    if (std::string(key) == "LastErrorText")
        value = gSession.lastErrorText;
    else if (std::string(key) == "LastErrorNumber")
        value = std::to_string(gSession.lastErrorNumber);
    else
        return nullptr;
    std::string& kept = gSession.globalTexts[key];
    kept = value;
    return kept.c_str();
}

void VU_SetGlobalOption(const char* key, const char* value)
{
    // Anything but "Reset" "All" is ignored. It clears this process's open devices, measurements
    // and last error, but not its handles, option texts or the shared state.
    if (!key || !value || std::string(key) != "Reset" || std::string(value) != "All")
        return;
    std::lock_guard<std::mutex> session(gMutex);
    gSession.open.clear();
    gSession.measured.clear();
    gSession.lastErrorText.clear();
    gSession.lastErrorNumber = 0;
}

void VU_RegisterDeviceEventHandler(VU_DeviceEventHandler handler, void* context)
{
    // The thread goes first: it may be calling the handler that is being replaced.
    std::unique_ptr<simkit::EventThread> stopped;
    {
        std::lock_guard<std::mutex> events(gEventMutex);
        stopped = std::move(gEventThread);
    }
    // The old thread is destroyed outside gEventMutex, since lookForEvents takes that lock to call
    // the handler.
    stopped.reset();
    {
        std::lock_guard<std::mutex> session(gMutex);
        // Presses made while nobody listened are not reported later.
        try {
            // If the state cannot be read, registration goes ahead with the counts unchanged.
            Locked lock;
            for (const Device& device : lock.state().devices)
                gSession.pressesSeen[device.path] = device.buttonPresses;
        } catch (const std::exception&) {
        }
    }
    std::lock_guard<std::mutex> events(gEventMutex);
    gHandler = handler;
    gHandlerContext = context;
    // A null handler leaves no thread running.
    if (handler)
        gEventThread = std::make_unique<simkit::EventThread>(lookForEvents);
}

int VU_Calibrate(VU_DeviceHandle handle)
{
    return deviceCall("VU_Calibrate", handle, simkit::Arguments(), Needs::Open, [&](Device& device) {
        // A failure reported by calibrateCurrentMode becomes VU_ERR_INVALID_VALUE.
        return simkit::calibrateCurrentMode(device) ? VU_SUCCESS : VU_ERR_INVALID_VALUE;
    });
}

int VU_TriggerMeasurement(VU_DeviceHandle handle)
{
    return deviceCall("VU_TriggerMeasurement", handle, simkit::Arguments(), Needs::Open, measure);
}

int VU_GetNumberOfAvailableSamples(VU_DeviceHandle handle)
{
    // A failing call does not show as a status: the count stays 0, the same as when nothing was
    // measured.
    int count = 0;
    deviceCall("VU_GetNumberOfAvailableSamples", handle, simkit::Arguments(), Needs::Open, [&](Device& device) {
        auto measured = gSession.measured.find(device.path);
        if (measured != gSession.measured.end()) {
            auto samples = measured->second.samples.find(currentResultIndex(device));
            if (samples != measured->second.samples.end())
                count = static_cast<int>(samples->second.size());
        }
        return VU_SUCCESS;
    });
    return count;
}

int VU_GetSpectrum(VU_DeviceHandle handle, float* spectrum, int sample)
{
    return deviceCall("VU_GetSpectrum", handle, simkit::Arguments()("sample", sample), Needs::Open,
                      [&](Device& device) {
                          if (!spectrum)
                              return VU_ERR_INVALID_ARGUMENT;
                          const Spectrum* values = sampleOf(device, sample);
                          if (!values)
                              return VU_ERR_NO_MEASUREMENT;
                          // The caller's buffer must have room for the 36 bands.
                          simkit::copyBands(*values, spectrum);
                          return VU_SUCCESS;
                      });
}

int VU_GetTriStimulus(VU_DeviceHandle handle, float* values, int sample)
{
    return deviceCall("VU_GetTriStimulus", handle, simkit::Arguments()("sample", sample), Needs::Open,
                      [&](Device& device) {
                          if (!values)
                              return VU_ERR_INVALID_ARGUMENT;
                          const Spectrum* spectrum = sampleOf(device, sample);
                          if (!spectrum)
                              return VU_ERR_NO_MEASUREMENT;
                          // The light kind of the measurement, not its condition, goes to copyLab
                          // with the sample.
                          simkit::copyLab(gSession.measured[device.path].light, *spectrum, values);
                          return VU_SUCCESS;
                      });
}

} // extern "C"
