/*
 * Drives one vud3 colorimeter through its SDK on behalf of the device framework. connect restarts
 * the library, finds the device whose path matches the plug-in's, opens it, sets the idle LED and
 * publishes the record's attributes; disconnect stops polling, closes the device and clears the
 * record again. The mode is never set by clients: every diffuser read picks SingleAmbientLight or
 * SingleEmission, and measure pauses polling, reads ambient light or XYZ to match that mode, then
 * resumes polling. mDeviceHandle is 0 whenever no device is open, and every SDK status passes
 * through vud3tables to become a response code.
 */
#include "vud3.h"

#include <strings.h>

#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVKeys.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

#include "ActiveCalibration.h"
#include "CalvoraDevice/FrameworkString.h"
#include "CalvoraDevice/StringHelpers.h"
#include "NumberText.h"
#include "vud3Tables.h"

using namespace CalvoraDevice;

namespace {

constexpr char kEmissionMode[] = "SingleEmission";
constexpr char kAmbientMode[] = "SingleAmbientLight";
constexpr char kDisplayLiteDeviceName[] = "HuemaroDisplayLite";
// Product types with fixed display names in displayName and publishDeviceInformation; other types
// fall back to the product name the device reports.
constexpr uint16_t kVuDisplay3Type = 1;
constexpr uint16_t kHuemaroDisplayType = 2;

// The idle LED: a slow pulse.
constexpr int kIdleLedConfig = 3;
// Off time, on time and repetition of the idle pulse, written once at connect.
constexpr double kIdleLedOffTime = 7.5;
constexpr double kIdleLedOnTime = 1.4;
constexpr uint8_t kIdleLedRepetition = 128;

// Every colour gets Foot Lamberts as its units attribute, whatever its space, LUX included.
ColorRepresentation colour(const char* space, const std::vector<double>& values)
{
    ColorRepresentation representation(space);
    representation.setValues(values);
    representation.setAttributeForKey("LuminanceUnits", "Foot Lamberts");
    return representation;
}

} // namespace

vud3::vud3(CVStringRef devicePath, CVStringRef pluginPath)
    : DevicePlugin(devicePath, pluginPath)
{
    std::string name;
    deviceName(name);
    // Only the HuemaroDisplayLite deployment publishes the ActiveCalibration key;
    // publishSelectedCalibration checks this flag on every refresh.
    mServesActiveCalibration = name == kDisplayLiteDeviceName;
    // Without calibration on a button press, Measure on an uncalibrated device is refused instead
    // of calibrating first.
    setAutoCalibrateOnButtonPress(false);
    registerCommand("GetCalibrations");
}

// ---- Connecting ----

DevicePluginConnectResult vud3::connect()
{
    // The library starts afresh on every connect.
    vud3Destroy();
    // Destroy before Initialize, so a reconnect does not reuse device handles from an earlier
    // session.
    vud3Initialize();
    const unsigned count = vud3GetNumberOfDevices();
    // An empty device list fails the connect without the "NO DEVICES FOUND" log line.
    if (count == 0)
        return kDevicePluginConnectError;

    // Cleared before the search so that a handle from an earlier connect cannot count as found.
    mDeviceHandle = 0;
    const std::string wanted = devicePathText();
    // An empty wanted path skips the search entirely and ends in "NO DEVICES FOUND".
    for (unsigned index = 0; index < count && !wanted.empty(); ++index) {
        vud3Handle handle = 0;
        const int status = vud3GetDeviceHandle(index, &handle);
        logIfError("vud3GetDeviceHandle", status);
        // An index whose handle or path cannot be read is skipped; the search goes on with the
        // next index.
        if (status != 0)
            continue;
        char path[VUD3_DEVICE_PATH_SIZE] = {};
        if (vud3FuncGetDevicePath(handle, path, sizeof path) != 0)
            continue;
        // The SDK might fill the buffer to its end, so the last byte is forced to a terminator
        // before comparing.
        path[sizeof path - 1] = '\0';
        // The comparison is case-insensitive and covers whole strings, so "sim:usb-2-1" does not
        // match "sim:usb-2-10": the shorter string ends first.
        if (strncasecmp(path, wanted.c_str(), sizeof path) == 0) {
            CVLogInfo("Found device at index %d with path: %s\n", static_cast<int>(index), path);
            mDeviceHandle = handle;
            break;
        }
    }
    if (mDeviceHandle == 0) {
        CVLogInfo("NO DEVICES FOUND\n");
        return kDevicePluginConnectError;
    }

    const int opened = vud3DeviceQuickOpen(mDeviceHandle);
    logIfError("vud3DeviceQuickOpen", opened);
    if (opened != 0) {
        // Reset so that calibrate and other callers see no open device after a failed open.
        mDeviceHandle = 0;
        return kDevicePluginConnectError;
    }
    logIfError("vud3OverrideDeviceDefaults", vud3OverrideDeviceDefaults(0, 0, 0));
    const int settingsLoaded = vud3DeviceOpen(mDeviceHandle);
    logIfError("vud3DeviceOpen", settingsLoaded);
    // A failing vud3DeviceOpen is only logged: the connect still succeeds, but the support file
    // path is then left unset.
    if (settingsLoaded == 0)
        updateSupportPath();

    char serial[VUD3_SERIAL_NUMBER_SIZE] = {};
    logIfError("vud3GetSerialNumber", vud3GetSerialNumber(mDeviceHandle, serial));
    device()->setSerialNumber(vud3tables::fixedText(serial));

    logIfError("vud3SetLEDControl",
               vud3SetLEDControl(mDeviceHandle, kIdleLedConfig, kIdleLedOffTime, kIdleLedOnTime, kIdleLedRepetition));
    device()->setCalibrationStatus(1);
    device()->setSoftwareMeasurementAvailable(true);
    updateAttributes();
    // Forced, because updateAttributes only sets modes when the position differs from the stored
    // one, and after a reconnect it may not.
    updateDiffuserPosition(true);
    announceStatus();
    return kDevicePluginConnected;
}

void vud3::updateSupportPath()
{
    CVLogInfo("updateSupportPath\n");
    std::vector<std::string> components;
    // For a plug-in path a/b/vud3.so the parts are a, b and vud3.so; after the file name is
    // dropped the path becomes "a/b/Calibrations/".
    splitString(textOf(pluginPath), components, "/");
    components.pop_back(); // the module's own file name
    std::string path;
    for (const std::string& component : components)
        path += component + "/";
    if (!components.empty())
        path += "Calibrations/";
    CVLogInfo("vud3SetSupportFilePath '%s'\n", path.c_str());
    logIfError("vud3SetSupportFilePath", vud3SetSupportFilePath(mDeviceHandle, path.c_str()));
}

bool vud3::disconnect()
{
    // Polling stops first, so no poll can read the diffuser through the handle while it is being
    // closed.
    stopPolling();
    logIfError("vud3DeviceClose", vud3DeviceClose(mDeviceHandle));
    mDeviceHandle = 0;
    MutableDevice* record = device();
    record->setSerialNumber("");
    record->setCalibrationStatus(0);
    record->setSoftwareMeasurementAvailable(false);
    record->setModes({});
    CVDeviceSetMode(record->device(), nullptr);
    // Attributes, modes and serial are cleared so the record shows nothing of the closed device;
    // the method returns true even when the close fails.
    CVDeviceClearAttributes(record->device());
    vud3Destroy();
    return true;
}

// The colorimeter needs no calibration of its own; this makes it measurable
// again after "ClearCalibration".
Error vud3::calibrate()
{
    // Without an open device this answers the code mapped from VUD3_ERR_DEVICE_NOT_OPEN.
    if (mDeviceHandle == 0)
        return sdkError2Error(VUD3_ERR_DEVICE_NOT_OPEN);
    device()->setCalibrationStatus(1);
    announceStatus();
    return kCVResponseSuccess;
}

Error vud3::sdkError2Error(int sdkError)
{
    // Statuses the table does not list map to 14, for example 1 or -100.
    return vud3tables::responseCodeForSdkStatus(sdkError);
}

// ---- Modes and the diffuser ----

Error vud3::setMode(const std::string&)
{
    // Clients can never choose the mode; only the diffuser position changes it.
    return kCVResponseModeChangeRefused;
}

bool vud3::shouldPoll()
{
    return true;
}

// Only a change of the diffuser is announced, so idle polls publish nothing.
void vud3::pollHardware()
{
    if (updateDiffuserPosition(false))
        announceStatus();
}

bool vud3::updateDiffuserPosition(bool force)
{
    CVLogDebug("--->vud3::updateDiffuserPosition()\n");
    CVLogDebug("vud3ReadDiffuserPosition\n");
    uint8_t position = 0;
    const int status = vud3ReadDiffuserPosition(mDeviceHandle, &position);
    logIfError("vud3ReadDiffuserPosition", status);
    // A failed read counts as position 0, which selects emission mode.
    if (status != 0)
        position = 0; // an unreadable arm counts as away from the sensor
    // Without force an unchanged position does nothing and returns false; callers use that to
    // decide whether to announce or republish.
    if (!force && position == mDiffuserPosition)
        return false;
    mDiffuserPosition = position;
    const char* const mode = position != 0 ? kAmbientMode : kEmissionMode;
    // The modes list holds only the current mode, so clients see exactly one mode at a time.
    device()->setModes({mode});
    device()->setMode(mode);
    publishDiffuserPosition();
    return true;
}

void vud3::publishDiffuserPosition()
{
    device()->setAttributeForKey("DiffuserPosition", mDiffuserPosition != 0 ? "on" : "off");
}

// ---- Measuring ----

Error vud3::measure(MutableMeasurementSet& set)
{
    bool wasPolling = false;
    {
        // pollingCount is read under pollingLock, so the check does not race with the polling
        // thread starting or stopping.
        const ScopedLock guard(pollingLock);
        wasPolling = pollingCount > 0;
    }
    // The diffuser is looked at again only after the measurement.
    stopPolling();
    const Error result = measureInCurrentMode(set);
    // Polling restarts only if it was running before, and it restarts whatever the result, so a
    // failed reading does not leave the diffuser unwatched.
    if (wasPolling)
        beginPolling();
    return result;
}

Error vud3::measureInCurrentMode(MutableMeasurementSet& set)
{
    // The mode is copied once, so the branch and the Measurement's mode name agree even if the
    // record changes meanwhile.
    const std::string mode = device()->mode();
    Measurement measurement(mode);
    if (mode == kAmbientMode) {
        vud3AmbientReading reading{};
        const int status = vud3MeasureAmbient(mDeviceHandle, &reading);
        logIfError("vud3MeasureAmbient", status);
        if (status != 0)
            return sdkError2Error(status);
        // The values go in as y, x, lux, the order clients read back.
        measurement.addColor(colour("yxY", {reading.y, reading.x, reading.lux}));
        measurement.addColor(colour("LUX", {reading.lux}));
    } else if (mode == kEmissionMode) {
        vud3XYZ xyz{};
        const int status = vud3MeasureXYZ(mDeviceHandle, &xyz);
        logIfError("vud3MeasureXYZ", status);
        if (status != 0)
            return sdkError2Error(status);
        measurement.addColor(colour("XYZ", {xyz.X, xyz.Y, xyz.Z}));
    } else {
        // An empty mode, as after disconnect, or any other name is refused as an unsupported mode.
        return kCVResponseUnsupportedMode;
    }
    set.addMeasurement(measurement);
    return kCVResponseSuccess;
}

// ---- What the record shows ----

void vud3::displayName(std::string& name)
{
    vud3DeviceInfo info{};
    // When the device info cannot be read, or the device's product name is empty, the name falls
    // back to "Unknown Device".
    if (vud3GetDeviceInfo(mDeviceHandle, &info) != 0) {
        name = "Unknown Device";
    } else if (info.productType == kVuDisplay3Type) {
        name = "VuDisplay 3";
    } else if (info.productType == kHuemaroDisplayType) {
        name = "Huemaro Display";
    } else {
        name = vud3tables::fixedText(info.productName);
        if (name.empty())
            name = "Unknown Device";
    }
}

void vud3::updateAttributes()
{
    MutableDevice* record = device();
    // Every attribute is wiped first, so each publisher below must set its keys again; a publisher
    // that stops early leaves its keys absent.
    CVDeviceClearAttributes(record->device());

    int mode = 0;
    const int modeStatus = vud3GetMeasurementMode(mDeviceHandle, &mode);
    logIfError("vud3GetMeasurementMode", modeStatus);
    record->setAttributeForKey("MeasurementMode",
                               modeStatus == 0 ? vud3tables::measurementModeName(mode) : std::string("CRT"));
    publishLedSettings();
    publishSelectedCalibration();
    publishDeviceInformation();

    CVLogInfo("vud3GetSerialNumber\n");
    char serial[VUD3_SERIAL_NUMBER_SIZE] = {};
    vud3GetSerialNumber(mDeviceHandle, serial);
    record->setSerialNumber(vud3tables::fixedText(serial));

    // The position stays published whether or not it changed since the last reading.
    if (!updateDiffuserPosition(false))
        publishDiffuserPosition();

    // A time that cannot be read is published as -1.0.
    publishTime("vud3GetIntegrationTime", &vud3GetIntegrationTime, kCVDeviceAttributeIntegrationTime);
    publishTime("vud3GetTargetLCDTime", &vud3GetTargetLCDTime, kCVDeviceAttributeTargetLCDTime);
    announceStatus();
}

void vud3::publishLedSettings()
{
    int config = 0;
    double offTime = 0.0;
    double onTime = 0.0;
    uint8_t repetition = 0;
    // If the LED settings cannot be read, the method returns before publishing, so after the wipe
    // in updateAttributes all four LED keys stay absent.
    if (vud3GetLEDControlSettings(mDeviceHandle, &config, &offTime, &onTime, &repetition) != 0)
        return;
    MutableDevice* record = device();
    record->setAttributeForKey("LEDConfig", vud3tables::ledConfigWord(config));
    // Six decimals: an on time of 0.08 is published as "0.080000".
    record->setAttributeForKey("LEDOffTime", vud3text::fixedText(offTime));
    record->setAttributeForKey("LEDOnTime", vud3text::fixedText(onTime));
    record->setAttributeForKey("LEDRepetition", std::to_string(repetition));
}

void vud3::publishSelectedCalibration()
{
    const vud3CalibrationEntry* entry = nullptr;
    const int status = vud3GetCalibration(mDeviceHandle, &entry);
    logIfError("vud3GetCalibration", status);
    // A failed call and a null entry both count as no selection.
    const bool selected = status == 0 && entry;
    // The internal key is published only when it is non-empty, so an entry with a blank key
    // publishes nothing for Calibration_InternalKey.
    if (selected && entry->internalKey[0] != '\0')
        device()->setAttributeForKey("Calibration_InternalKey", vud3tables::fixedText(entry->internalKey));
    if (mServesActiveCalibration) {
        // With no selection the ActiveCalibration attribute shows kUnknown's number rather than
        // going absent.
        const int matrix = selected ? vud3active::matrixOf(*entry) : vud3active::kUnknown;
        device()->setAttributeForKey(vud3active::kKey, std::to_string(matrix));
    }
}

void vud3::publishDeviceInformation()
{
    MutableDevice* record = device();
    vud3DeviceInfo info{};
    const int status = vud3GetDeviceInfo(mDeviceHandle, &info);
    logIfError("vud3GetDeviceInfo", status);
    if (status != 0) {
        // On failure these four keys are published as empty text, while Firmware is left unset.
        for (const char* key : {"ProductName", "ProductType", "ProductFirmwareVersion", "ProductFirmwareDate"})
            record->setAttributeForKey(key, "");
        return;
    }
    std::string productName = vud3tables::fixedText(info.productName);
    // Known product types replace the device's own product name with fixed text.
    if (info.productType == kVuDisplay3Type)
        productName = "VuDisplay3 ";
    else if (info.productType == kHuemaroDisplayType)
        productName = "Huemaro Display ";
    const std::string firmware = vud3tables::fixedText(info.firmwareVersion);
    record->setAttributeForKey("ProductName", productName);
    record->setAttributeForKey("ProductType", std::to_string(info.productType));
    record->setAttributeForKey("Firmware", firmware);
    // The same firmware text is published under two keys.
    record->setAttributeForKey("ProductFirmwareVersion", firmware);
    record->setAttributeForKey("ProductFirmwareDate", vud3tables::fixedText(info.firmwareDate));
}

// read is the SDK getter for one time value, and function is its name, used in the log line if the
// call fails.
void vud3::publishTime(const char* function, int (*read)(vud3Handle, double*), CVStringRef key)
{
    double value = 0.0;
    const int status = read(mDeviceHandle, &value);
    logIfError(function, status);
    const CVNumberRef number = CVNumberWithDouble(status == 0 ? value : -1.0);
    CVDeviceSetAttributeForKey(device()->device(), key, number);
    // The number is released here once it has been set on the record.
    CVRelease(number);
}
