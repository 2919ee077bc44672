// The SDK's C functions. Each is one locked pass over the shared state: it
// resolves the handle, applies an injected fault or does its work, and
// writes one record to the call log.
#include "vud3sdk/vud3SDK.h"

#include "copy_text.h"
#include "measurement.h"
#include "session.h"
#include "shared_state.h"

#include "simkit/state_control.h"

#include <cmath>
#include <exception>
#include <sstream>
#include <thread>

using namespace vud3sim;

namespace {

Session gSession;

// Formats the arguments of a call for the log: "name=value name=value".
class Arguments {
public:
    template <class Value>
    Arguments& operator()(const char* name, const Value& value)
    {
        if (mText.tellp() > 0)
            mText << ' ';
        mText << name << '=' << value;
        return *this;
    }
    std::string str() const { return mText.str(); }

private:
    std::ostringstream mText;
};

enum class Needs {
    Attached,
    Open
};

// Waits while a test holds calls of this function for the handle's device
// (or, with no handle, library-wide calls), the state unlocked meanwhile.
void passGates(const char* function, const vud3Handle* handle)
{
    simkit::passGatesIn<StateLock>(function, handle ? gSession.pathOf(*handle) : std::string());
}

// Runs body(device, state) for the device behind handle once the session,
// the handle, the device and (with Needs::Open) its opening check out and no
// fault is injected for this call.
template <class Body>
int deviceCall(const char* function, vud3Handle handle, const Arguments& arguments, Needs needs, Body&& body)
{
    try {
        passGates(function, &handle);
        StateLock lock;
        SharedState& state = lock.state();
        const std::string path = gSession.pathOf(handle);
        int status;
        Device* device = state.find(path);
        if (!gSession.initialised())
            status = VUD3_ERR_NOT_INITIALIZED;
        else if (path.empty())
            status = VUD3_ERR_INVALID_HANDLE;
        else if (!device)
            status = VUD3_ERR_NO_DEVICE;
        else if (needs == Needs::Open && !gSession.isOpen(path))
            status = VUD3_ERR_DEVICE_NOT_OPEN;
        else if ((status = simkit::takeFault(state.faults, function, path)) == 0)
            status = body(*device, state);
        lock.save();
        lock.file().appendCall({function, path, arguments.str(), status});
        return status;
    } catch (const std::exception&) {
        return VUD3_ERR_INTERNAL;
    }
}

// The same for calls that concern the library, not one device.
template <class Body>
int libraryCall(const char* function, const Arguments& arguments, Body&& body)
{
    try {
        passGates(function, nullptr);
        StateLock lock;
        int status = simkit::takeFault(lock.state().faults, function, std::string());
        if (status == 0)
            status = body(lock.state());
        lock.save();
        lock.file().appendCall({function, std::string(), arguments.str(), status});
        return status;
    } catch (const std::exception&) {
        return VUD3_ERR_INTERNAL;
    }
}

bool validTime(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

// Takes the next scripted reading of a device, if any.
std::optional<Reading> nextScripted(std::map<std::string, std::vector<Reading>>& scripts, const std::string& path)
{
    auto it = scripts.find(path);
    if (it == scripts.end() || it->second.empty())
        return std::nullopt;
    const Reading reading = it->second.front();
    it->second.erase(it->second.begin());
    return reading;
}

int getTime(const char* function, vud3Handle handle, double Device::*field, double* value)
{
    return deviceCall(function, handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!value)
            return VUD3_ERR_NULL_POINTER;
        *value = device.*field;
        return VUD3_SUCCESS;
    });
}

int setTime(const char* function, vud3Handle handle, double Device::*field, double value)
{
    return deviceCall(function, handle, Arguments()("value", value), Needs::Open, [&](Device& device, SharedState&) {
        if (!std::isfinite(value) || value <= 0.0)
            return VUD3_ERR_INVALID_ARGUMENT;
        device.*field = value;
        return VUD3_SUCCESS;
    });
}

} // namespace

extern "C" {

int vud3Initialize(void)
{
    return libraryCall("vud3Initialize", Arguments(), [](SharedState&) {
        gSession.initialise();
        return VUD3_SUCCESS;
    });
}

int vud3Destroy(void)
{
    return libraryCall("vud3Destroy", Arguments(), [](SharedState&) {
        gSession.destroy();
        return VUD3_SUCCESS;
    });
}

unsigned int vud3GetNumberOfDevices(void)
{
    // Counts cannot fail; the log records the count as the status.
    unsigned int count = 0;
    libraryCall("vud3GetNumberOfDevices", Arguments(), [&](SharedState& state) {
        count = gSession.initialised() ? static_cast<unsigned int>(state.devices.size()) : 0;
        return static_cast<int>(count);
    });
    return count;
}

int vud3GetDeviceHandle(unsigned int index, vud3Handle* handle)
{
    return libraryCall("vud3GetDeviceHandle", Arguments()("index", index), [&](SharedState& state) {
        if (!gSession.initialised())
            return VUD3_ERR_NOT_INITIALIZED;
        if (!handle)
            return VUD3_ERR_NULL_POINTER;
        if (index >= state.devices.size())
            return VUD3_ERR_NO_DEVICE;
        *handle = gSession.handleFor(state.devices[index].path);
        return VUD3_SUCCESS;
    });
}

int vud3FuncGetDevicePath(vud3Handle handle, char* buffer, unsigned int bufferSize)
{
    return deviceCall("vud3FuncGetDevicePath", handle, Arguments()("bufferSize", bufferSize), Needs::Attached,
                      [&](Device& device, SharedState&) {
                          if (!buffer)
                              return VUD3_ERR_NULL_POINTER;
                          if (device.path.size() >= bufferSize)
                              return VUD3_ERR_INVALID_ARGUMENT;
                          copyText(buffer, bufferSize, device.path);
                          return VUD3_SUCCESS;
                      });
}

int vud3DeviceQuickOpen(vud3Handle handle)
{
    return deviceCall("vud3DeviceQuickOpen", handle, Arguments(), Needs::Attached, [&](Device& device, SharedState&) {
        gSession.open(device.path, false);
        return VUD3_SUCCESS;
    });
}

int vud3OverrideDeviceDefaults(int a, int b, int c)
{
    return libraryCall("vud3OverrideDeviceDefaults", Arguments()("a", a)("b", b)("c", c),
                       [](SharedState&) { return gSession.initialised() ? VUD3_SUCCESS : VUD3_ERR_NOT_INITIALIZED; });
}

int vud3DeviceOpen(vud3Handle handle)
{
    return deviceCall("vud3DeviceOpen", handle, Arguments(), Needs::Attached, [&](Device& device, SharedState&) {
        if (gSession.isFullyOpen(device.path))
            return VUD3_WARN_ALREADY_OPEN;
        gSession.open(device.path, true);
        return VUD3_SUCCESS;
    });
}

int vud3SetSupportFilePath(vud3Handle handle, const char* path)
{
    const std::string text = path ? path : "";
    return deviceCall("vud3SetSupportFilePath", handle, Arguments()("path", text), Needs::Open,
                      [&](Device& device, SharedState&) {
                          if (!path)
                              return VUD3_ERR_NULL_POINTER;
                          device.supportPath = text;
                          return VUD3_SUCCESS;
                      });
}

int vud3DeviceClose(vud3Handle handle)
{
    return deviceCall("vud3DeviceClose", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        gSession.close(device.path);
        return VUD3_SUCCESS;
    });
}

int vud3GetSerialNumber(vud3Handle handle, char* buffer)
{
    return deviceCall("vud3GetSerialNumber", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!buffer)
            return VUD3_ERR_NULL_POINTER;
        copyText(buffer, VUD3_SERIAL_NUMBER_SIZE, device.serial);
        return VUD3_SUCCESS;
    });
}

int vud3GetDeviceInfo(vud3Handle handle, vud3DeviceInfo* info)
{
    return deviceCall("vud3GetDeviceInfo", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!info)
            return VUD3_ERR_NULL_POINTER;
        std::memset(info, 0, sizeof *info);
        copyText(info->productName, sizeof info->productName, device.productName);
        info->productType = device.productType;
        copyText(info->firmwareVersion, sizeof info->firmwareVersion, device.firmwareVersion);
        copyText(info->firmwareDate, sizeof info->firmwareDate, device.firmwareDate);
        return VUD3_SUCCESS;
    });
}

int vud3SetLEDControl(vud3Handle handle, int config, double offTime, double onTime, uint8_t repetition)
{
    return deviceCall(
        "vud3SetLEDControl", handle,
        Arguments()("config", config)("offTime", offTime)("onTime", onTime)("repetition", static_cast<int>(repetition)),
        Needs::Open, [&](Device& device, SharedState&) {
            if (!validTime(offTime) || !validTime(onTime))
                return VUD3_ERR_INVALID_ARGUMENT;
            device.led = {config, offTime, onTime, repetition};
            return VUD3_SUCCESS;
        });
}

int vud3GetLEDControlSettings(vud3Handle handle, int* config, double* offTime, double* onTime, uint8_t* repetition)
{
    return deviceCall("vud3GetLEDControlSettings", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!config || !offTime || !onTime || !repetition)
            return VUD3_ERR_NULL_POINTER;
        *config = device.led.config;
        *offTime = device.led.offTime;
        *onTime = device.led.onTime;
        *repetition = device.led.repetition;
        return VUD3_SUCCESS;
    });
}

int vud3ReadDiffuserPosition(vud3Handle handle, uint8_t* position)
{
    return deviceCall("vud3ReadDiffuserPosition", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!position)
            return VUD3_ERR_NULL_POINTER;
        *position = device.diffuserOn ? 1 : 0;
        return VUD3_SUCCESS;
    });
}

int vud3MeasureXYZ(vud3Handle handle, vud3XYZ* xyz)
{
    return deviceCall("vud3MeasureXYZ", handle, Arguments(), Needs::Open, [&](Device& device, SharedState& state) {
        if (!xyz)
            return VUD3_ERR_NULL_POINTER;
        std::optional<Reading> reading = nextScripted(state.scriptedXYZ, device.path);
        if (!reading) {
            auto shown = state.displayedRgb.find(device.path);
            reading = measureScreen(device, shown == state.displayedRgb.end() ? std::nullopt
                                                                              : std::optional<Rgb>(shown->second));
        }
        if (!reading)
            return VUD3_ERR_MEASUREMENT_FAILED;
        *xyz = {(*reading)[0], (*reading)[1], (*reading)[2]};
        return VUD3_SUCCESS;
    });
}

int vud3MeasureAmbient(vud3Handle handle, vud3AmbientReading* reading)
{
    return deviceCall("vud3MeasureAmbient", handle, Arguments(), Needs::Open, [&](Device& device, SharedState& state) {
        if (!reading)
            return VUD3_ERR_NULL_POINTER;
        std::optional<Reading> light = nextScripted(state.scriptedAmbient, device.path);
        if (!light)
            light = measureRoom(device);
        if (!light)
            return VUD3_ERR_MEASUREMENT_FAILED;
        *reading = {(*light)[0], (*light)[1], (*light)[2]};
        return VUD3_SUCCESS;
    });
}

int vud3GetMeasurementMode(vud3Handle handle, int* mode)
{
    return deviceCall("vud3GetMeasurementMode", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!mode)
            return VUD3_ERR_NULL_POINTER;
        *mode = device.measurementMode;
        return VUD3_SUCCESS;
    });
}

int vud3SetMeasurementMode(vud3Handle handle, int mode)
{
    return deviceCall("vud3SetMeasurementMode", handle, Arguments()("mode", mode), Needs::Open,
                      [&](Device& device, SharedState&) {
                          if (mode < VUD3_MODE_CRT || mode > VUD3_MODE_LCD_SIM_FIXED)
                              return VUD3_ERR_INVALID_ARGUMENT;
                          device.measurementMode = mode;
                          return VUD3_SUCCESS;
                      });
}

int vud3GetIntegrationTime(vud3Handle handle, double* value)
{
    return getTime("vud3GetIntegrationTime", handle, &Device::integrationTime, value);
}

int vud3SetIntegrationTime(vud3Handle handle, double value)
{
    return setTime("vud3SetIntegrationTime", handle, &Device::integrationTime, value);
}

int vud3GetTargetLCDTime(vud3Handle handle, double* value)
{
    return getTime("vud3GetTargetLCDTime", handle, &Device::targetLCDTime, value);
}

int vud3SetTargetLCDTime(vud3Handle handle, double value)
{
    return setTime("vud3SetTargetLCDTime", handle, &Device::targetLCDTime, value);
}

int vud3GetCalibrationList(vud3Handle handle, int* count, vud3CalibrationEntry*** list)
{
    return deviceCall("vud3GetCalibrationList", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!count || !list)
            return VUD3_ERR_NULL_POINTER;
        std::vector<vud3CalibrationEntry*>& entries = gSession.entries(device);
        *count = static_cast<int>(entries.size());
        *list = entries.data();
        return VUD3_SUCCESS;
    });
}

int vud3SetCalibration(vud3Handle handle, const vud3CalibrationEntry* entry)
{
    // The log names the entry by its key, read once the entry is known to
    // be one of this session's (anything else may not even be readable).
    Arguments arguments;
    return deviceCall("vud3SetCalibration", handle, arguments, Needs::Open, [&](Device& device, SharedState&) {
        if (!entry)
            return VUD3_ERR_NULL_POINTER;
        if (!gSession.ownsEntry(device.path, entry))
            return VUD3_ERR_INVALID_ARGUMENT;
        const std::string key(entry->internalKey, strnlen(entry->internalKey, sizeof entry->internalKey));
        arguments("internalKey", key);
        if (device.selectionSticks)
            device.selectedCalibration = key;
        return VUD3_SUCCESS;
    });
}

int vud3GetCalibration(vud3Handle handle, const vud3CalibrationEntry** entry)
{
    return deviceCall("vud3GetCalibration", handle, Arguments(), Needs::Open, [&](Device& device, SharedState&) {
        if (!entry)
            return VUD3_ERR_NULL_POINTER;
        *entry = nullptr;
        for (const vud3CalibrationEntry* candidate : gSession.entries(device)) {
            if (device.selectedCalibration == candidate->internalKey) {
                *entry = candidate;
                break;
            }
        }
        return VUD3_SUCCESS;
    });
}

} // extern "C"
