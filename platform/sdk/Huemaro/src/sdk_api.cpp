// The SDK's C functions. The SDK serves the first attached instrument. Each
// call is one locked pass over the shared state: it waits at a gate the test
// set, applies an injected fault or does its work, and writes one record to
// the call log.
#include "huemarosdk/HuemaroSDK.h"

#include "state.h"

#include "simkit/event_thread.h"
#include "simkit/spectral_reading.h"
#include "simkit/state_control.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>

using namespace huemarosim;
using huemaro::sim::Spectrum;

namespace {

// The samples of the last successful measurement and the kind of light they were taken with, which
// copyLab needs later.
struct Measured {
    simkit::Light light = simkit::Light::Reflected;
    std::vector<Spectrum> samples;
};

// What this process holds between calls, guarded by gMutex; the shared state
// is guarded by its own lock, always taken after gMutex.
struct Session {
    std::string path; // the instrument of the last call
    // Keyed by device path; replaced only by a successful measurement and erased by a Reset.
    std::map<std::string, Measured> measured;
    // Backing store for the pointers MARO_GetOption returns; one string per key, overwritten when
    // that key is read again.
    std::map<std::string, std::string> optionTexts;
    // Set by every failing call through noteStatus, never cleared by a success.
    std::string lastErrorText;
    // How many presses and turns each device had when events were last reported; lookForEvents
    // reports the difference.
    std::map<std::string, int> pressesSeen;
    std::map<std::string, int> turnsSeen;
};

std::mutex gMutex;
Session gSession;

// Guards the callback, its context and the event thread, separately from gMutex, so callbacks run
// without the session lock.
std::mutex gEventMutex;
MARO_EventCallback gCallback = nullptr;
void* gCallbackContext = nullptr;
std::unique_ptr<simkit::EventThread> gEventThread;

const char* errorText(int status)
{
    switch (status) {
    case MARO_ERR_NOT_CONNECTED:
        return "No instrument connected";
    case MARO_ERR_DIAL_POSITION:
        return "The dial is not in a position for this";
    case MARO_ERR_NOT_CALIBRATED:
        return "The measurement mode is not calibrated";
    case MARO_ERR_NOTHING_TO_MEASURE:
        return "Nothing to measure under the instrument";
    case MARO_ERR_NO_SAMPLE:
        return "No such measurement sample";
    case MARO_ERR_INVALID_VALUE:
        return "Invalid option value";
    case MARO_ERR_READ_ONLY:
        return "The option cannot be changed";
    case MARO_ERR_INVALID_ARGUMENT:
        return "Invalid argument";
    case MARO_ERR_INTERNAL:
        return "The simulation cannot be used";
    default:
        // Any status without its own text, such as an injected code of 3, reads as this.
        return "Injected fault";
    }
}

Device* instrument(State& state)
{
    // Only the front device is served; others in the state are ignored by every SDK call.
    return state.devices.empty() ? nullptr : &state.devices.front();
}

std::string attachedPath()
{
    Locked lock;
    const Device* device = instrument(lock.state());
    return device ? device->path : std::string();
}

void noteStatus(int status)
{
    if (status != MARO_SUCCESS)
        gSession.lastErrorText = errorText(status);
}

// Runs body(device) for the instrument once it is there and no fault is injected.
template <class Body>
int call(const char* function, const simkit::Arguments& arguments, Body&& body)
{
    return simkit::passIn<Locked>(
        function, attachedPath, arguments.str(), gMutex, MARO_ERR_INTERNAL,
        [&](State& state, std::string& path) {
            Device* device = instrument(state);
            if (!device)
                return MARO_ERR_NOT_CONNECTED;
            path = device->path;
            if (const int fault = simkit::takeFault(state.faults, function, path))
                return fault;
            return body(*device);
        },
        noteStatus);
}

std::optional<std::string> readOption(const Device& device, const std::string& key)
{
    // Read from the device field rather than options, so a turnDial shows up at once.
    if (key == "SensorPosition")
        return device.sensorPosition;
    return simkit::optionIfAny(device, key);
}

bool isReadOnly(const std::string& key)
{
    // SensorPosition is listed, so the dial can be moved only through the control interface.
    return key == "ZandorDeviceIdentifier" || key == "SerialNumber" || key == "AvailableMeasurementModes"
           || key == "SensorPosition" || key == "ChipId" || key == "VersionString" || key == "Supplier"
           || key == "IsLirven" || key == "IsSabrel" || key == "LastErrorText";
}

int writeOption(Device& device, const std::string& key, const std::string& value)
{
    if (isReadOnly(key))
        return MARO_ERR_READ_ONLY;
    if (key == "MeasurementMode" && !simkit::offersMode(device, value))
        return MARO_ERR_INVALID_VALUE;
    // "Maro" forgets calibrations; "All" also restores the default options, which leaves
    // MeasurementMode empty. Either drops the kept measurement, so GetNumberOfSamples then reads
    // 0.
    if (key == "Reset") {
        if (value == "Maro") {
            device.calibratedModes.clear();
        } else if (value == "All") {
            device.calibratedModes.clear();
            device.options = defaultOptions(device.serial, device.path);
        } else {
            return MARO_ERR_INVALID_VALUE;
        }
        gSession.measured.erase(device.path);
        return MARO_SUCCESS;
    }
    // Any other key is stored as given, including keys the device had not had.
    device.options[key] = value;
    return MARO_SUCCESS;
}

// The dial positions from which each mode measures.
bool dialAllows(const std::string& position, const std::string& mode)
{
    // An unknown or empty mode matches no position, so measuring before a mode is set yields
    // MARO_ERR_DIAL_POSITION rather than MARO_ERR_NOT_CALIBRATED.
    if (mode == "SingleReflectance" || mode == "ScanningReflectance")
        return position == "Substrate";
    if (mode == "SingleEmission")
        return position == "Substrate" || position == "Projector";
    if (mode == "SingleAmbientLight")
        return position == "Ambient";
    return false;
}

int measure(Device& device)
{
    const std::string mode = simkit::optionOf(device, "MeasurementMode");
    if (!dialAllows(device.sensorPosition, mode))
        return MARO_ERR_DIAL_POSITION;
    // The dial is checked before calibration, so an uncalibrated mode at the wrong position
    // reports the dial.
    if (!simkit::listContains(device.calibratedModes, mode))
        return MARO_ERR_NOT_CALIBRATED;
    Measured measured;
    if (mode == "SingleReflectance" || mode == "ScanningReflectance")
        measured.light = simkit::Light::Reflected;
    else if (mode == "SingleAmbientLight")
        measured.light = simkit::Light::Ambient;
    else
        measured.light = simkit::Light::Emitted;
    std::optional<std::vector<Spectrum>> samples =
        simkit::samplesOf(device, measured.light, mode == "ScanningReflectance");
    // On any failure the earlier measurement stays, since gSession.measured is written only below.
    if (!samples)
        return MARO_ERR_NOTHING_TO_MEASURE;
    measured.samples = std::move(*samples);
    gSession.measured[device.path] = std::move(measured);
    return MARO_SUCCESS;
}

const Spectrum* sampleOf(const Device& device, int sample)
{
    auto measured = gSession.measured.find(device.path);
    // Valid indices run from 0 to count - 1; with 3 samples, sample 3 or -1 gives null.
    if (measured == gSession.measured.end() || sample < 0
        || sample >= static_cast<int>(measured->second.samples.size()))
        return nullptr;
    return &measured->second.samples[static_cast<size_t>(sample)];
}

// Reports every press and turn since the last look. Runs on the event thread.
void lookForEvents()
{
    std::vector<int> events;
    try {
        std::lock_guard<std::mutex> session(gMutex);
        Locked lock;
        const Device* device = instrument(lock.state());
        if (!device)
            return;
        int& presses = gSession.pressesSeen[device->path];
        // The counters advance to the device's totals, so each press or turn is reported once;
        // presses are queued before turns whatever their real order.
        for (; presses < device->buttonPresses; ++presses)
            events.push_back(MARO_EVENT_BUTTON_PRESSED);
        int& turns = gSession.turnsSeen[device->path];
        for (; turns < device->dialTurns; ++turns)
            events.push_back(MARO_EVENT_DIAL_TURNED);
    } catch (const std::exception&) {
        return; // the state cannot be read now; the next look tries again
    }
    // Callbacks run after gMutex and the state lock are released, so a callback may call SDK
    // functions that take them.
    std::lock_guard<std::mutex> callbacks(gEventMutex);
    for (int event : events) {
        if (gCallback)
            gCallback(event, 0, gCallbackContext);
    }
}

void stopEvents()
{
    std::unique_ptr<simkit::EventThread> stopped;
    {
        std::lock_guard<std::mutex> callbacks(gEventMutex);
        // The thread is moved out and destroyed only when stopped leaves scope, after gEventMutex
        // is released, since lookForEvents itself takes that mutex.
        stopped = std::move(gEventThread);
        gCallback = nullptr;
        gCallbackContext = nullptr;
    }
}

} // namespace

extern "C" {

int MARO_Calibrate(void)
{
    return call("MARO_Calibrate", simkit::Arguments(), [](Device& device) {
        // Only at the tile; calibrateCurrentMode refusing the current mode gives
        // MARO_ERR_INVALID_VALUE.
        if (device.sensorPosition != "WhiteTile")
            return MARO_ERR_DIAL_POSITION;
        return simkit::calibrateCurrentMode(device) ? MARO_SUCCESS : MARO_ERR_INVALID_VALUE;
    });
}

int MARO_GetNumberOfSamples(void)
{
    int count = 0;
    // The status is dropped; any failure, including no instrument, reads as 0 samples.
    call("MARO_GetNumberOfSamples", simkit::Arguments(), [&](Device& device) {
        auto measured = gSession.measured.find(device.path);
        count = measured == gSession.measured.end() ? 0 : static_cast<int>(measured->second.samples.size());
        return MARO_SUCCESS;
    });
    return count;
}

const char* MARO_GetOption(const char* key)
{
    if (!key)
        return nullptr;
    std::optional<std::string> value;
    // Read straight from the session, not through call, so it works with no instrument and does
    // not overwrite the text it returns.
    if (std::string(key) == "LastErrorText") {
        std::lock_guard<std::mutex> session(gMutex);
        value = gSession.lastErrorText;
    } else {
        // An option the instrument lacks reads as null; that is no failure.
        call("MARO_GetOption", simkit::Arguments()("key", key), [&](Device& device) {
            value = readOption(device, key);
            return MARO_SUCCESS;
        });
    }
    // An option missing and a failed call both return null.
    if (!value)
        return nullptr;
    std::lock_guard<std::mutex> session(gMutex);
    std::string& kept = gSession.optionTexts[key];
    kept = *value;
    return kept.c_str();
}

int MARO_GetButtonCode(void)
{
    int code = 0;
    // 0 both when no press has happened and when the call fails.
    call("MARO_GetButtonCode", simkit::Arguments(), [&](Device& device) {
        code = device.buttonCode;
        return MARO_SUCCESS;
    });
    return code;
}

int MARO_GetSpectrum(float* values, int sample)
{
    return call("MARO_GetSpectrum", simkit::Arguments()("sample", sample), [&](Device& device) {
        if (!values)
            return MARO_ERR_INVALID_ARGUMENT;
        const Spectrum* spectrum = sampleOf(device, sample);
        if (!spectrum)
            return MARO_ERR_NO_SAMPLE;
        simkit::copyBands(*spectrum, values);
        return MARO_SUCCESS;
    });
}

int MARO_GetTriStimulus(float* values, int sample)
{
    return call("MARO_GetTriStimulus", simkit::Arguments()("sample", sample), [&](Device& device) {
        if (!values)
            return MARO_ERR_INVALID_ARGUMENT;
        const Spectrum* spectrum = sampleOf(device, sample);
        if (!spectrum)
            return MARO_ERR_NO_SAMPLE;
        // Lab values exist only for CIELab, D50 and TwoDegree; any other setting gives
        // MARO_ERR_INVALID_VALUE after the sample check.
        if (simkit::optionOf(device, "ColorSpaceDescription.Type") != "CIELab"
            || simkit::optionOf(device, "Colorimetric.Illumination") != "D50"
            || simkit::optionOf(device, "Colorimetric.Observer") != "TwoDegree")
            return MARO_ERR_INVALID_VALUE;
        simkit::copyLab(gSession.measured[device.path].light, *spectrum, values);
        return MARO_SUCCESS;
    });
}

int MARO_IsConnected(void)
{
    // Returns 0, MARO_ERR_NOT_CONNECTED or an injected fault.
    return call("MARO_IsConnected", simkit::Arguments(), [](Device&) { return MARO_SUCCESS; });
}

int MARO_SetOption(const char* key, const char* value)
{
    return call("MARO_SetOption", simkit::Arguments()("key", key)("value", value), [&](Device& device) {
        // Checked inside the body, so a missing instrument is reported before null arguments.
        if (!key || !value)
            return MARO_ERR_INVALID_ARGUMENT;
        return writeOption(device, key, value);
    });
}

int MARO_TriggerMeasurement(void)
{
    return call("MARO_TriggerMeasurement", simkit::Arguments(), measure);
}

void MARO_RegisterEventCallback(MARO_EventCallback callback, void* context)
{
    // Any earlier thread and callback are stopped first, so at most one callback is ever
    // registered.
    stopEvents();
    {
        // Events from before the registration are not reported later.
        std::lock_guard<std::mutex> session(gMutex);
        try {
            Locked lock;
            for (const Device& device : lock.state().devices) {
                gSession.pressesSeen[device.path] = device.buttonPresses;
                gSession.turnsSeen[device.path] = device.dialTurns;
            }
        } catch (const std::exception&) {
        }
    }
    std::lock_guard<std::mutex> callbacks(gEventMutex);
    gCallback = callback;
    gCallbackContext = context;
    // A null callback only unregisters; no thread is started.
    if (callback)
        gEventThread = std::make_unique<simkit::EventThread>(lookForEvents);
}

void MARO_UnregisterEventCallback(MARO_EventCallback callback)
{
    bool registered;
    {
        std::lock_guard<std::mutex> callbacks(gEventMutex);
        // Only the currently registered callback stops events; any other pointer is ignored.
        registered = callback && callback == gCallback;
    }
    if (registered)
        stopEvents();
}

} // extern "C"
