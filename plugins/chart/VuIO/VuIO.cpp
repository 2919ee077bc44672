/*
 * Drives a chart-scanning table and its measuring head through a linked SDK, keeping a device
 * record in step with it. Connecting first checks for the head and resets the table. It then
 * requires the SDK's device identifier to equal the device path, fills in the serial, modes and
 * mode, and installs the button handler. Mode changes and calibration write SDK options under
 * `sdkLock`, then mirror the outcome in the record's mode, calibration status and
 * software-measurement flag. Polling copies SDK options into record attributes and announces
 * status only when something changed. Public entry points catch `VUSDK::Exception` and turn it
 * into a failure result.
 */
#include "VuIO.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVHardware.h>
#include <cvdevice/CVLog.h>

#include "CalvoraDevice/FrameworkString.h"
#include "CalvoraDevice/StringHelpers.h"
#include "DeviceRecord.h"
#include "VuIOTables.h"
#include "vuiosdk/OculenIO.h"

using namespace CalvoraDevice;
using namespace vuio;

namespace {

// The one table object of this process: the SDK's button callback carries no
// context.
VuIO* gTable = nullptr;

// How long a disconnect waits for a running scan to answer its cancel.
constexpr double kScanEndWaitSeconds = 30.0;

// Ignores every event but the button. It does not touch the table; it queues a performer so
// `buttonPressed` runs later on the device center run loop.
void onTableEvent(int event)
{
    if (event != VU_EVENT_BUTTON)
        return;
    CVLogInfo("Sending Vu button press to device center runLoop\n");
    RemoteObjectPerformer::schedule(std::make_unique<VuIOButtonPressPerformer>());
}

} // namespace

void VuIOButtonPressPerformer::perform()
{
    CVLogInfo("Performing Vu button press on device center runLoop\n");
    // `gTable` is checked here because the table object may have been destroyed between scheduling
    // and running.
    if (gTable)
        gTable->buttonPressed();
}

// Each construction makes this object the target of button presses. The destructor clears `gTable`
// only if it still points here.
VuIO::VuIO(CVStringRef devicePath, CVStringRef pluginPath)
    : ChartDevicePlugin(devicePath, pluginPath, &VU_GetOption)
{
    gTable = this;
    // With auto-calibration off, a press on an uncalibrated table starts a measurement rather than
    // a calibration (see `buttonPressed`).
    setAutoCalibrateOnButtonPress(false);
    registerCommand("SetDevicePosition");
    registerCommandArgument("SetDevicePosition", "x");
    registerCommandArgument("SetDevicePosition", "y");
    registerCommand("GetDevicePosition");
    registerCommand("GoHome");
    // "Measure" takes three chart corners plus the grid's rows and columns.
    for (const char* argument :
         {"TopLeftX", "TopLeftY", "BotLeftX", "BotLeftY", "BotRightX", "BotRightY", "Rows", "Columns"})
        registerCommandArgument("Measure", argument);
    registerCommandArgument("SetAttribute", "key");
    registerCommandArgument("SetAttribute", "value");
    registerCommand("MeasureCancel");
    registerCommand("CancelMeasure");
}

VuIO::~VuIO()
{
    if (gTable == this)
        gTable = nullptr;
}

// ---- SDK helpers ----

Error VuIO::sdkError2Error(int sdkError)
{
    return responseCodeForSdkError(sdkError);
}

const char* VuIO::lastErrorText()
{
    // A scan holds the SDK for a whole strip, and every command but a cancel
    // is refused meanwhile anyway.
    return lastSdkErrorText<VUSDK::Exception>(kScanRunningText, "VuIO SDK exception");
}

int VuIO::setOption(const char* key, const std::string& value)
{
    // Holds `sdkLock` for the single SDK call and returns its raw result code.
    const ScopedLock guard(sdkLock);
    return VU_SetOption(key, value.c_str());
}

int VuIO::goHome()
{
    // Hold position is set to "no" both before and after the move. Only the move's result is
    // returned; the two option results are ignored.
    const ScopedLock guard(sdkLock);
    VU_SetOption("VUTHoldPosition", "no");
    const int result = VU_GoToHomePosition();
    VU_SetOption("VUTHoldPosition", "no");
    return result;
}

bool VuIO::headIsMounted()
{
    // Without a hardware device there is nothing to look beside, so no head.
    if (!hardwareDevice)
        return false;
    // The head is a sibling device with the maker's vendor id and the head's product id. The copy
    // is released at once because only its presence matters.
    const CVHardwareDeviceRef head =
        CVHardwareDeviceCopyFirstSiblingWithInfo(hardwareDevice, kMakerVendorId, kHeadProductId);
    if (!head)
        return false;
    CVRelease(head);
    return true;
}

void VuIO::refresh()
{
    // Can only turn the flag on: if software measurement is already available it stays so,
    // otherwise it follows `canMeasureUncalibrated`.
    if (!device()->softwareMeasurementAvailable())
        device()->setSoftwareMeasurementAvailable(canMeasureUncalibrated());
}

// ---- Connecting ----

DevicePluginConnectResult VuIO::connect()
{
    try {
        // `_connect` returns 0 on success and 2 on any failure.
        return _connect() == 0 ? kDevicePluginConnected : kDevicePluginConnectFailed;
    } catch (const VUSDK::Exception&) {
        CVLogDebug("[VuIO::connect()] - VUSDK exception\n");
        return kDevicePluginConnectFailed;
    }
}

int VuIO::_connect()
{
    try {
        // The SDK is linked into the module: no library folder to name.
        mVuIsConnected = headIsMounted();
        CVLogInfo("[DEBUG ----] - VuIsConnected = %d\n", mVuIsConnected ? 1 : 0);
        setCancelRequested(false);
        setMeasuring(false);
        // Every failed check leaves the table reset before reporting 2.
        auto fail = [this] {
            setOption("Reset", "VUTAll");
            return 2;
        };

        setOption("Reset", "VUTAll");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int answer;
        {
            const ScopedLock guard(sdkLock);
            answer = VU_IsTableConnected();
            logIfError("VU_IsTableConnected", answer);
        }
        // A table that answers "idle" counts as connected just as a plain 0 does.
        if (answer != 0 && answer != VU_WARN_TABLE_IDLE)
            return fail();

        CVLogInfo("Found table for %s\n", kTableName);
        const std::string identifier = option("VUTZandorDeviceIdentifier");
        if (identifier.empty()) {
            CVLogInfo("No path found for table %s\n", kTableName);
            return fail();
        }
        const std::string path = devicePathText();
        CVLogInfo("Path: %s\n", identifier.c_str());
        CVLogInfo("sdk Path: %s\n", path.c_str());
        // The whole path must match: a prefix would let ".../1" take ".../10".
        if (path.empty() || strcasecmp(path.c_str(), identifier.c_str()) != 0)
            return fail();

        std::snprintf(mUsedSDKDeviceName, sizeof mUsedSDKDeviceName, "%s", kTableName);
        CVLogInfo("mUsedSDKDeviceName: %s\n", mUsedSDKDeviceName);
        device()->setSerialNumber(option("VUTSerialNumber"));
        // The record starts out uncalibrated with software measurement off. `refresh` may then
        // turn it on if the record's current mode allows measuring uncalibrated.
        device()->setCalibrationStatus(0);
        device()->setSoftwareMeasurementAvailable(false);
        refresh();

        std::vector<std::string> modes;
        availableModes(modes);
        device()->setModes(modes);
        // `applyMode` sets the software-measurement flag again, from calibration status 1 only, so
        // here it ends up off.
        setMode(kSingleMode);
        {
            const ScopedLock guard(sdkLock);
            VU_SetOption("Beep", "yes");
            goHome();
        }
        updateAttributes();
        {
            const ScopedLock guard(sdkLock);
            // The handler goes in last, so button presses arrive only once the record is filled.
            VU_SetEventHandler(&onTableEvent);
        }
        return 0;
    } catch (const VUSDK::Exception&) {
        CVLogError("VuIO::connect - Caught exception coming from VuIO SDK\n");
        // An SDK exception fails the connect with the same code, but without the reset that `fail`
        // performs.
        return 2;
    }
}

bool VuIO::disconnect()
{
    try {
        // Disconnect reports success even when the SDK throws.
        return _disconnect();
    } catch (const VUSDK::Exception&) {
        CVLogDebug("[VuIO::disconnect()] - VUSDK exception\n");
        return true;
    }
}

void VuIO::waitForScanToEnd(double seconds)
{
    waitForMeasurementToEnd(seconds, "VuIO: the chart scan");
}

bool VuIO::_disconnect()
{
    try {
        // Polling stops first, so no poll touches the SDK while the table is being torn down.
        stopPolling();
        if (isMeasuring()) {
            // A running scan is asked to cancel and given up to `kScanEndWaitSeconds` (30 s) to
            // stop before the handler goes.
            setCancelRequested(true);
            waitForScanToEnd(kScanEndWaitSeconds);
        }
        {
            const ScopedLock guard(sdkLock);
            VU_SetEventHandler(nullptr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        setOption("Reset", "VUTAll");
    } catch (const VUSDK::Exception& error) {
        CVLogError("VuIO::disconnect - %s\n", error.what());
    }
    // The record is cleared even when the SDK threw during teardown, since this runs after the
    // catch.
    deviceplugin::clearDeviceRecord(*device());
    return true;
}

// ---- Modes ----

void VuIO::availableModes(std::vector<std::string>& modes)
{
    // Gives an empty list when no head is mounted.
    modes.clear();
    if (!mVuIsConnected)
        return;
    std::vector<std::string> pieces;
    // The SDK's ';'-separated list only decides whether any modes are offered at all.
    splitString(option("AvailableMeasurementModes"), pieces, ";");
    // The head's own mode names are not used: the table offers these two.
    if (!pieces.empty())
        modes = {kScanningMode, kSingleMode};
}

Error VuIO::changeMode(const std::string& mode)
{
    CVLogInfo("VuProDeviceService::changeMode\n");
    // Checks run in order: head, scan in progress, then mode. The mode is checked against the
    // record's list, so a caller offering a new mode must put it in that list first, as
    // `calibrateHead` does.
    if (!mVuIsConnected)
        return kCVResponseNoHead;
    const ScopedLock guard(sdkLock);
    if (isMeasuring())
        return kCVResponseBusyScanning;
    VU_SetOption("VUTHoldPosition", "no");
    if (!containsString(device()->modes(), mode))
        return kCVResponseUnsupportedMode;
    auto set = [this](const char* key, const char* value) {
        const int result = VU_SetOption(key, value);
        logIfError("VU_SetOption", result);
        return result;
    };
    // The first option that fails ends the change with its mapped error. Options written before it
    // stay written.
    if (const int result = set("MeasurementMode", mode.c_str()))
        return sdkError2Error(result);
    // Scanning turns recognition on, sets move speed 400 and visor coordinates off. Single mode
    // turns visor coordinates on. The visor option's result is ignored in both cases.
    if (mode == kScanningMode) {
        for (const auto& [key, value] :
             {std::pair{"Recognition", "yes"}, std::pair{"VUTMoveSpeed", "400"}, std::pair{"VUTHoldPosition", "no"}}) {
            if (const int result = set(key, value))
                return sdkError2Error(result);
        }
        VU_SetOption("VUTIsVisorCoordinate", "no");
    } else {
        if (const int result = set("VUTHoldPosition", "no"))
            return sdkError2Error(result);
        VU_SetOption("VUTIsVisorCoordinate", "yes");
    }
    // Only the SDK is changed here. The record's mode is set by the caller.
    return kCVResponseSuccess;
}

Error VuIO::setMode(const std::string& mode)
{
    try {
        // Turns an SDK exception into `kCVResponseSdkError` instead of letting it leave the
        // plugin.
        return applyMode(mode);
    } catch (const VUSDK::Exception& error) {
        CVLogError("VuIO::setMode - VUSDK exception: %s\n", error.what());
        return kCVResponseSdkError;
    }
}

Error VuIO::applyMode(const std::string& mode)
{
    if (!mVuIsConnected)
        return kCVResponseNoHead;
    // A scan in progress gets `kCVResponseModeChangeRefused` here, before `changeMode` could
    // answer "busy scanning".
    if (isMeasuring())
        return kCVResponseModeChangeRefused;
    CVLogInfo("Trying to change mode to: %s\n", mode.c_str());
    if (const Error error = changeMode(mode))
        return error;
    device()->setMode(mode);
    // After any mode change, software measurement follows calibration status 1 alone.
    device()->setSoftwareMeasurementAvailable(device()->calibrationStatus() == 1);
    announceStatus();
    return kCVResponseSuccess;
}

bool VuIO::canMeasureUncalibrated()
{
    const std::string mode = device()->mode();
    // Status 0 means uncalibrated. During calibration the status is -1, so this gives false. Only
    // the emission and ambient-light modes may measure without calibration.
    return device()->calibrationStatus() == 0
           && (mode == "SingleEmission" || mode == "SingleAmbientLight" || mode == "ScanningAmbientLight");
}

bool VuIO::supportsAdvancedMeasure()
{
    // Measurements take the advanced-measure path.
    return true;
}

Error VuIO::measure(MutableMeasurementSet&)
{
    // "Measure" goes to advancedMeasure.
    return kCVResponseMeasureWhileMeasuring;
}

// ---- Calibration ----

Error VuIO::calibrate()
{
    try {
        return calibrateHead();
    } catch (const VUSDK::Exception& error) {
        // A calibration cut short by the SDK leaves the record uncalibrated, and that is
        // announced.
        CVLogError("VuIO::calibrate - VUSDK exception: %s\n", error.what());
        device()->setCalibrationStatus(0);
        device()->setSoftwareMeasurementAvailable(false);
        announceStatus();
        return kCVResponseSdkError;
    }
}

Error VuIO::calibrateHead()
{
    CVLogInfo("VuProDeviceService::calibrate\n");
    if (!headIsMounted())
        return kCVResponseNoHead;
    if (isMeasuring())
        return kCVResponseCalibrateWhileMeasuring;
    // An empty head serial means no head answers on the SDK side, even if the hardware sibling was
    // found.
    if (option("VUTVUSerialNumber").empty()) {
        CVLogInfo("No Vu In device\n");
        return kCVResponseNoHead;
    }
    const PollingPause pause(*this);
    {
        const ScopedLock guard(sdkLock);
        logIfError("VU_GoToHomePosition", VU_GoToHomePosition());
    }
    MutableDevice* record = device();
    // Status -1 marks calibration in progress and is announced before the table starts moving.
    record->setCalibrationStatus(-1);
    announceStatus();

    const std::string startMode = record->mode();
    const std::vector<std::string> savedModes = record->modes();
    // The mode list is narrowed to scanning alone, because `changeMode` accepts only modes in the
    // record's list. The saved list and mode are put back afterwards.
    record->setModes({kScanningMode});
    Error error = changeMode(kScanningMode);
    // Calibration runs only if the switch to scanning worked. `error` keeps the first failure.
    if (error == kCVResponseSuccess) {
        const ScopedLock guard(sdkLock);
        const int result = VU_Calibrate();
        logIfError("VU_Calibrate", result);
        if (result != 0)
            error = sdkError2Error(result);
    }
    // This restoring runs whether or not calibration succeeded. The result of switching back to
    // the start mode is ignored.
    setOption("VUTHoldPosition", "no");
    record->setModes(savedModes);
    changeMode(startMode);
    record->setMode(startMode);

    if (error == kCVResponseSuccess) {
        // Clear of the chart, where the user can reach it.
        VU_SetPosition(100.0f, 150.0f);
        VU_SetPosition(280.0f, 150.0f);
        record->setCalibrationStatus(1);
        record->setSoftwareMeasurementAvailable(true);
    } else {
        record->setCalibrationStatus(0);
        record->setSoftwareMeasurementAvailable(false);
    }
    // After a failure the status is 0, so this may turn software measurement back on in an ambient
    // or emission mode.
    refresh();
    setOption("VUTHoldPosition", "no");
    announceStatus();
    return error;
}

// ---- Attributes and polling ----

bool VuIO::shouldPoll()
{
    return true;
}

void VuIO::pollHardware()
{
    // Nothing is read while a measurement runs, and status is announced only when some attribute
    // changed.
    if (!isMeasuring() && updateAttributes())
        announceStatus();
}

bool VuIO::updateAttributes()
{
    try {
        return updateAttributesInner();
    } catch (const VUSDK::Exception&) {
        CVLogError("[VuIO::updateAttributes] - VUSDK exception\n");
        // An SDK exception counts as "nothing changed", so the poll stays quiet.
        return false;
    }
}

bool VuIO::updateAttributesInner()
{
    // This presence check runs before the lock. When the head disappears, the table is reset.
    const bool present = headIsMounted();
    if (present != mVuIsConnected) {
        mVuIsConnected = present;
        if (!present) {
            CVLogInfo("RESETTING VuT NOW\n");
            setOption("Reset", "VUTAll");
        }
    }
    const ScopedLock guard(sdkLock);
    // Returns false while measuring, so a scan's SDK state is not disturbed.
    if (isMeasuring())
        return false;
    MutableDevice* record = device();
    bool changed = false;
    if (updateIlluminationMode()) {
        CVLogInfo("updateIlluminationMode changed\n");
        changed = true;
    }
    record->setAttributeForKey("LowResolutionScan", mLowResolutionScan ? "yes" : "no");
    std::vector<std::string> modes;
    availableModes(modes);
    record->setModes(modes);

    if (mVuIsConnected) {
        const char* sdkMode = VU_GetOption("MeasurementMode");
        const std::string recordMode = record->mode();
        // A null SDK mode compares as empty. The record's mode wins and is pushed back to the SDK.
        // Only when the record has no mode is the SDK's mode adopted. Either way this counts as a
        // change, even if `setMode` fails.
        if ((sdkMode ? sdkMode : "") != recordMode) {
            if (!recordMode.empty())
                setMode(recordMode);
            else if (sdkMode)
                setMode(sdkMode);
            changed = true;
        }
        const std::string serial = option("VUTSerialNumber");
        if (serial != textOf(CVDeviceGetSerialNumber(record->device()))) {
            CVLogInfo("VUT_SERIAL_NUMBER changed\n");
            record->setSerialNumber(serial);
            changed = true;
        }
    } else {
        if (*record->mode())
            record->setMode("");
        record->setSerialNumber("");
        changed = true;
    }
    if (updateBeep()) {
        CVLogInfo("beep changed\n");
        changed = true;
    }

    // These SDK options are mirrored into record attributes of the same name when a head is
    // mounted. Without one, they are blanked.
    static const char* const kPublished[] = {"VUTMoveSpeed",
                                             "VUTScanDelay",
                                             "VUTScanSpeed",
                                             "VUTEnableElectrostaticFoil",
                                             "VUTHoldPosition",
                                             "VUTEnableElectrostaticFoilButton",
                                             "VUTLastWhiteBaseTransferTime",
                                             "VUTIsVisorCoordinate",
                                             "IntegrationTime"};
    if (mVuIsConnected) {
        const std::string headSerial = option("VUTVUSerialNumber");
        if (headSerial != record->stringAttributeForKey("VuProSerialNumber")) {
            CVLogInfo("VuProSerialNumber changed\n");
            // A head serial that turns empty means the head left, and the calibration no longer
            // holds.
            if (headSerial.empty()) {
                record->setCalibrationStatus(0);
                record->setSoftwareMeasurementAvailable(false);
                refresh();
            }
            record->setAttributeForKey("VuProSerialNumber", headSerial);
            changed = true;
        }
        for (const char* key : kPublished) {
            const std::string value = option(key);
            if (value != record->stringAttributeForKey(key)) {
                CVLogInfo("%s changed\n", key);
                record->setAttributeForKey(key, value);
                changed = true;
            }
        }
    } else {
        // A head serial still recorded means a head was present before, so its calibration is
        // dropped once.
        if (*record->stringAttributeForKey("VuProSerialNumber")) {
            record->setCalibrationStatus(0);
            record->setSoftwareMeasurementAvailable(false);
            refresh();
            record->setAttributeForKey("VuProSerialNumber", "");
            changed = true;
        }
        for (const char* key : kPublished) {
            // Only the "VUT" keys are blanked. `IntegrationTime` is the one key without that
            // prefix and is set to "0" below instead.
            if (std::strncmp(key, "VUT", 3) == 0)
                record->setAttributeForKey(key, "");
        }
        if (std::string(record->stringAttributeForKey("IntegrationTime")) != "0") {
            CVLogInfo("IntegrationTime changed\n");
            record->setAttributeForKey("IntegrationTime", "0");
            changed = true;
        }
    }
    return changed;
}

bool VuIO::updateIlluminationMode()
{
    std::string value = "1";
    // `PhysicalFilter` equal to 1 gives "1". Any other value, including text `atoi` reads as 0,
    // gives "0". With no head, the attribute stays "1".
    if (mVuIsConnected)
        value = std::atoi(option("PhysicalFilter").c_str()) == 1 ? "1" : "0";
    if (value == device()->stringAttributeForKey("IlluminationMode"))
        return false;
    device()->setAttributeForKey("IlluminationMode", value);
    return true;
}

bool VuIO::updateBeep()
{
    // Without a head, the recorded beep setting is left as it was, not cleared.
    if (!mVuIsConnected)
        return false;
    const std::string beep = option("Beep");
    if (beep == device()->stringAttributeForKey("Beep"))
        return false;
    device()->setAttributeForKey("Beep", beep);
    return true;
}

void VuIO::buttonPressed()
{
    if (isMeasuring())
        return;
    // Status 1, or a mode that may measure uncalibrated, triggers a measurement. At status 0 the
    // press calibrates only if auto-calibration is on, and measures otherwise. At status -1,
    // calibration in progress, the press does nothing.
    const int status = device()->calibrationStatus();
    if (canMeasureUncalibrated() || status == 1)
        hardwareInitiatedMeasurementCommand();
    else if (status == 0 && autoCalibrateOnButtonPress)
        hardwareInitiatedCalibrateCommand();
    else if (status == 0)
        hardwareInitiatedMeasurementCommand();
}
