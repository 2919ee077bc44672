/*
 * Runs one chart reader through the Kadra SDK. It connects only when the SDK's device identifier
 * matches this plug-in's device path, fills the device record and keeps chart presence current by
 * polling. It also answers the reader's own commands. Every SDK call goes through sdkLock, so the
 * run loop and the measurement worker never interleave calls. Three flags are shared with the
 * measurement worker in VuKadraMeasure.cpp: chart loaded, measuring and cancel requested. A
 * successful "Prescan" raises chart loaded, and a measurement needs it. While measuring is up,
 * commands that would reach the SDK are refused at once.
 */
#include "VuKadra.h"

#include <strings.h>

#include <cstdlib>

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/StringHelpers.h"
#include "DeviceRecord.h"
#include "VuKadraTables.h"
#include "vukadrasdk/Oculen_Kadra.h"

using namespace CalvoraDevice;
using namespace vukadra;

namespace {

// How long a disconnect waits for a running measurement to answer its cancel.
constexpr double kMeasurementEndWaitSeconds = 30.0;

} // namespace

VuKadra::VuKadra(CVStringRef devicePath, CVStringRef pluginPath)
    : ChartDevicePlugin(devicePath, pluginPath, &KADRA_GetOption)
{
    // Registers the commands that handleCommand dispatches. "SetAttribute" is not registered here,
    // but handleCommand still answers it if it arrives.
    registerCommand("SetAttributes");
    registerCommandArgument("SetAttributes", "keys");
    registerCommandArgument("SetAttributes", "values");
    registerCommand("Prescan");
    registerCommand("CancelMeasure");
}

// ---- Flags ----

void VuKadra::setIlluminationMode(const std::string& value)
{
    // Only the exact "1" selects the second illumination.
    mIlluminationMode.set(value == "1" ? "1" : "0");
}

// ---- Library helpers ----

Error VuKadra::sdkError2Error(int sdkError)
{
    // Statuses 0 to 15 map through the table in VuKadraTables.cpp, and any other status becomes
    // the generic SDK error. For example, status 1 gives kCVResponseRefused.
    return responseCodeForSdkStatus(sdkError);
}

const char* VuKadra::lastErrorText()
{
    // A measurement holds the library for each of its calls.
    return lastSdkErrorText<KADRASDK::Exception>(kMeasuringText, "VuKadra SDK exception");
}

int VuKadra::setOption(const char* key, const std::string& value)
{
    // Taking sdkLock here keeps a SetOption from the run loop apart from the worker's calls. The
    // raw status is returned so that callers can map it with sdkError2Error.
    const ScopedLock guard(sdkLock);
    const int status = KADRA_SetOption(key, value.c_str());
    logIfError("KADRA_SetOption", status);
    return status;
}

// ---- Connecting ----

DevicePluginConnectResult VuKadra::connect()
{
    // An SDK exception thrown while connecting becomes a connect error rather than leaving the
    // plug-in.
    try {
        return connectReader() == 0 ? kDevicePluginConnected : kDevicePluginConnectError;
    } catch (const KADRASDK::Exception& error) {
        CVLogError("VuKadra::connect - SDK exception: %s\n", error.what());
        return kDevicePluginConnectError;
    }
}

int VuKadra::connectReader()
{
    // All three flags are cleared first, so state from an earlier session cannot refuse commands
    // or make chartInDevice report "YES".
    setChartLoaded(false);
    setCancelRequested(false);
    setMeasuring(false);
    int status;
    {
        const ScopedLock guard(sdkLock);
        status = KADRA_IsConnected();
        logIfError("KADRA_IsConnected", status);
    }
    // A nonzero status means no reader answers. The SDK is reset and the connection fails.
    if (status != 0) {
        CVLogInfo("KADRA_IsConnected err: %d, %s\n", status, option("LastError").c_str());
        setOption("Reset", "All");
        return 1;
    }
    std::string identifier;
    bool hasIdentifier;
    {
        // The identifier text is copied while the lock is still held, and a null text counts as
        // having no identifier.
        const ScopedLock guard(sdkLock);
        const char* text = KADRA_GetOption("ZandorDeviceIdentifier");
        hasIdentifier = text != nullptr;
        identifier = text ? text : "";
    }
    const std::string path = devicePathText();
    CVLogInfo("zandor path: %s\n", identifier.c_str());
    CVLogInfo("dev path: %s\n", path.c_str());
    // The whole path must match: a prefix would let ".../1" take ".../10".
    if (!hasIdentifier || identifier.empty() || strcasecmp(identifier.c_str(), path.c_str()) != 0) {
        // A missing identifier, or one that belongs to another device path, resets the SDK and
        // fails the connection.
        setOption("Reset", "All");
        return 1;
    }
    // The reader is recorded as calibrated and measurable by software, with scanning as its only
    // mode.
    MutableDevice* record = device();
    record->setSerialNumber(option("SerialNumber"));
    record->setCalibrationStatus(1);
    record->setSoftwareMeasurementAvailable(true);
    record->setModes({kScanningMode});
    record->setMode(kScanningMode);
    {
        // The transport is homed and the SDK options are set in one locked block, with no other
        // SDK call between them.
        const ScopedLock guard(sdkLock);
        logIfError("KADRA_MoveHome", KADRA_MoveHome());
        KADRA_SetOption("MeasurementFlow", "0");
        KADRA_SetOption("IlluminationMode", "1");
        KADRA_SetOption("ChartType", "41");
    }
    // This mirrors the SDK's IlluminationMode "1" in the plug-in's own state. updateAttributes and
    // the measurement read that state, not the SDK option.
    setIlluminationMode("1");
    updateAttributes();
    // Polling starts only after updateAttributes has stored a ChartInDevice value for pollHardware
    // to compare against.
    beginPolling();
    return 0;
}

bool VuKadra::disconnect()
{
    // A running measurement is asked to stop at its next row pair, and disconnect waits up to
    // kMeasurementEndWaitSeconds for it before tearing down.
    if (isMeasuring()) {
        setCancelRequested(true);
        waitForMeasurementToEnd(kMeasurementEndWaitSeconds, "VuKadra: the chart measurement");
    }
    setChartLoaded(false);
    stopPolling();
    deviceplugin::clearDeviceRecord(*device());
    // The SDK exception is caught so that disconnect still returns true once the record has been
    // cleared.
    try {
        setOption("Reset", "All");
    } catch (const KADRASDK::Exception& error) {
        CVLogError("VuKadra::disconnect - SDK exception: %s\n", error.what());
    }
    return true;
}

// ---- Calibration and modes ----

// The reader calibrates itself; this makes it measurable again after
// "ClearCalibration", with software measurement on.
Error VuKadra::calibrate()
{
    if (isMeasuring())
        return kCVResponseCalibrateWhileMeasuring;
    setChartLoaded(false);
    // When the reader is already calibrated and measurable, nothing changes and no status is
    // announced.
    if (device()->calibrationStatus() == 1 && device()->softwareMeasurementAvailable())
        return kCVResponseSuccess;
    device()->setCalibrationStatus(1);
    device()->setSoftwareMeasurementAvailable(true);
    announceStatus();
    return kCVResponseSuccess;
}

Error VuKadra::setMode(const std::string& mode)
{
    if (isMeasuring())
        return kCVResponseModeChangeRefused;
    if (!containsString(device()->modes(), mode))
        return kCVResponseUnsupportedMode;
    device()->setMode(mode);
    // Software measurement stays available only while the calibration status is 1.
    device()->setSoftwareMeasurementAvailable(device()->calibrationStatus() == 1);
    announceStatus();
    return kCVResponseSuccess;
}

bool VuKadra::supportsAdvancedMeasure()
{
    return true;
}

// ---- Commands ----

bool VuKadra::processCommand(const Command& command, MutableResponse& response)
{
    // An SDK exception from any command handler is turned into an answer to that command.
    try {
        return handleCommand(command, response);
    } catch (const KADRASDK::Exception& error) {
        return answerSdkException(command, response, "VuKadra", error);
    }
}

bool VuKadra::handleCommand(const Command& command, MutableResponse& response)
{
    // Names not listed here return false, which leaves the command unanswered by this plug-in.
    const std::string name = command.name();
    if (name == "Prescan") {
        prescan(response);
        return true;
    }
    if (name == "CancelMeasure") {
        cancelMeasure();
        response.setCode(kCVResponseSuccess);
        return true;
    }
    if (name == "SetAttributes") {
        setAttributes(command, response);
        return true;
    }
    if (name == "SetAttribute") {
        setAttribute(command, response);
        return true;
    }
    return false;
}

void VuKadra::refuseWhileMeasuring(MutableResponse& response, Error code)
{
    // The pass holds the SDK for each of its calls: the answer comes from the
    // plug-in's own state, so that the run loop never waits behind it.
    response.setCode(code);
    response.setMessage(kMeasuringText);
    response.post();
}

void VuKadra::prescan(MutableResponse& response)
{
    // Refused at once while a measurement runs. The answer comes from plug-in state and never
    // waits for the SDK.
    if (isMeasuring()) {
        refuseWhileMeasuring(response, kCVResponseRefused);
        return;
    }
    // Chart loaded is cleared before the trigger, so a failed pre-scan leaves no chart marked as
    // loaded. The PollingPause keeps polling out for the rest of this method.
    setChartLoaded(false);
    const PollingPause pause(*this);
    int status;
    {
        const ScopedLock guard(sdkLock);
        status = KADRA_TriggerPreScan();
        logIfError("KADRA_TriggerPreScan", status);
    }
    if (status != 0) {
        // The extended error text only goes to the log. The client receives "LastError", and the
        // transport is homed after the answer is posted.
        CVLogInfo("KADRA_TriggerPreScan extended error: %s\n", option("ExtendedErrorInformation").c_str());
        response.setCode(sdkError2Error(status));
        response.setMessage(option("LastError"));
        response.post();
        const ScopedLock guard(sdkLock);
        logIfError("KADRA_MoveHome", KADRA_MoveHome());
    } else {
        response.setCode(kCVResponseSuccess);
        // A successful pre-scan marks the chart loaded, and it refreshes and announces the
        // attributes, which include the chart geometry a measurement reads.
        setChartLoaded(true);
        updateAttributes();
        announceStatus();
    }
}

void VuKadra::cancelMeasure()
{
    // There are three cases. With a chart loaded and a measurement running, the worker sees the
    // flag at its next row pair. With a chart loaded and nothing running, the chart is homed and
    // unloaded here. With no chart, only the flag is raised.
    const bool loaded = isChartLoaded();
    const bool measuring = isMeasuring();
    if (loaded && measuring) {
        setCancelRequested(true);
    } else if (loaded) {
        {
            const ScopedLock guard(sdkLock);
            KADRA_MoveHome();
        }
        setChartLoaded(false);
    } else {
        setCancelRequested(true);
    }
}

void VuKadra::setAttributes(const Command& command, MutableResponse& response)
{
    if (isMeasuring()) {
        refuseWhileMeasuring(response, kCVResponseRefused);
        return;
    }
    std::vector<std::string> keys, values;
    // Both lists are split on commas and must pair up one to one. For example, keys "A,B" with
    // values "1" give sizes 2 and 1, and that is an invalid argument.
    splitString(command.argumentForKey("keys"), keys, ",");
    splitString(command.argumentForKey("values"), values, ",");
    if (keys.size() != values.size()) {
        response.setCode(kCVResponseInvalidArgument);
        response.setMessage(kKeysAndValuesText);
        return;
    }
    // Pairs are applied in order, and the first SDK failure stops the loop with the earlier pairs
    // still applied. IlluminationMode is kept in plug-in state and never sent to the SDK from
    // here.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == "IlluminationMode") {
            setIlluminationMode(values[i]);
            continue;
        }
        const int status = setOption(keys[i].c_str(), values[i]);
        if (status != 0) {
            const std::string extended = option("ExtendedErrorInformation");
            CVLogInfo("KADRA_SetOption2 extended error: %s\n", extended.c_str());
            response.setCode(sdkError2Error(status));
            response.setMessage(extended);
            return;
        }
    }
    response.setCode(kCVResponseSuccess);
}

void VuKadra::setAttribute(const Command& command, MutableResponse& response)
{
    if (isMeasuring()) {
        refuseWhileMeasuring(response, kCVResponseRefused);
        return;
    }
    const std::string key = command.argumentForKey("key");
    const std::string value = command.argumentForKey("value");
    // Unlike in setAttributes, this path republishes the attributes, so the record shows the new
    // mode at once.
    if (key == "IlluminationMode") {
        setIlluminationMode(value);
        updateAttributes();
        response.setCode(kCVResponseSuccess);
        return;
    }
    // Any other key goes straight to the SDK, and its status is mapped through the table.
    response.setCode(sdkError2Error(setOption(key.c_str(), value)));
}

// ---- Attributes and polling ----

std::string VuKadra::chartInDevice()
{
    // The plug-in's chart-loaded flag answers first. Otherwise KADRA_IsChartLoaded returning 0
    // means a chart lies in the instrument.
    if (isChartLoaded())
        return "YES";
    const ScopedLock guard(sdkLock);
    return KADRA_IsChartLoaded() == 0 ? "YES" : "NO";
}

void VuKadra::updateAttributes()
{
    const ScopedLock guard(sdkLock);
    MutableDevice* record = device();
    // "Firmware" and "FirmwareVersion" both carry the SDK's FirmwareVersion.
    record->setAttributeForKey("Version", option("Version"));
    record->setAttributeForKey("Firmware", option("FirmwareVersion"));
    record->setAttributeForKey("FirmwareVersion", option("FirmwareVersion"));
    for (const char* key :
         {"WhiteTileID", "CalibrationDate", "ChartType", "ChartSizeX", "NumberOfRows", "NumberOfColumns", "PatchSizeX",
          "PatchSizeY", "LargeBarSizeX", "LargeBarSizeY", "DistToLargeBar", "DistToBarcode", "MarkerDistance",
          "DistToFirstField", "DistToFirstLineY", "PhysicalFilter"})
        record->setAttributeForKey(key, option(key));
    // This value comes from plug-in state because a measurement switches the SDK's
    // IlluminationMode for each pass.
    record->setAttributeForKey("IlluminationMode", illuminationMode());
    record->setAttributeForKey("MeasurementFlow", option("MeasurementFlow"));
    // When the SDK gives no barcode, the earlier BarcodeText stays in the record.
    if (const char* barcode = KADRA_GetBarcode())
        record->setAttributeForKey("BarcodeText", barcode);
    // The option text is parsed with atoi. For example, "400" gives 400 > 320, so "YES". An empty
    // or non-numeric text gives 0, so "NO".
    record->setAttributeForKey("IsXL", std::atoi(option("24034").c_str()) > 320 ? "YES" : "NO");
    record->setAttributeForKey("ChartInDevice", chartInDevice());
}

void VuKadra::pollHardware()
{
    try {
        // Status is announced only when ChartInDevice changes. An SDK exception is logged and
        // dropped.
        const std::string current = device()->stringAttributeForKey("ChartInDevice");
        const std::string now = chartInDevice();
        if (now != current) {
            device()->setAttributeForKey("ChartInDevice", now);
            announceStatus();
        }
    } catch (const KADRASDK::Exception& error) {
        CVLogError("VuKadra::pollHardware - SDK exception: %s\n", error.what());
    }
}
