/*
 * Drives the handheld spectrophotometer through its SDK. Connecting lists the SDK's devices, opens
 * each and keeps the one whose path matches, registers the event handler and seeds the device
 * record. Mode changes go through changeMode, which requires the mode to be in the published list.
 * Calibration walks each available mode and then restores the starting mode. A black calibration,
 * or a full one, enables uncalibrated light measurements through canMeasureUncalibrated and
 * refreshSoftwareMeasurement. Button events arrive on the SDK's thread and are scheduled onto the
 * run loop before buttonPressed decides between measuring and calibrating.
 */
#include "VuPro.h"

#include <algorithm>

#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVLog.h>

#include "CalvoraDevice/StringHelpers.h"
#include "DeviceRecord.h"
#include "HardwarePath.h"
#include "VuProTables.h"

using namespace CalvoraDevice;

namespace {

// Returned by changeMode when the requested mode is not among the device record's published modes.
constexpr Error kUnknownModeError = 7;
// The scanning table's USB ids: an instrument in the table belongs to it.
constexpr int64_t kInstrumentMakerVendorID = 0x2F3C;
constexpr int64_t kScanningTableProductID = 8196;
// Only this event number is forwarded by onDeviceEvent; every other event is dropped.
constexpr int kButtonEvent = 1;
// logIfError treats this SDK code as a lost calibration and clears the device's calibration
// status.
constexpr int kUncalibratedSdkError = 13;

} // namespace

// Fills both directions of the mode table; if two framework modes shared one SDK mode, the reverse
// map would keep whichever came last.
VuPro::VuPro(CVStringRef devicePath, CVStringRef pluginPath)
    : DevicePlugin(devicePath, pluginPath)
{
    for (const auto& [mode, sdkMode] : vupro::modeTable()) {
        mModeToSdkMode[mode] = sdkMode;
        mSdkModeToMode[sdkMode] = mode;
    }
    // With this off, an uncalibrated button press in buttonPressed sends a measurement command,
    // not a calibration.
    setAutoCalibrateOnButtonPress(false);
    registerCommandArgument("SetAttribute", "key");
    registerCommandArgument("SetAttribute", "value");
    // processCommand handles this command and the SetAttribute arguments registered above.
    registerCommand("CalibrateBlack");
}

VuPro::~VuPro() = default;

// ---- Errors and names ----

void VuPro::displayName(std::string& name)
{
    // The revision is read only when an instrument is open; before connecting the name is always
    // "VuPro".
    const char* revision = mDeviceHandle ? VU_GetOptionD(mDeviceHandle, "HWRevision") : nullptr;
    name = revision && std::string(revision) == "E" ? "Vu Pro 2" : "VuPro";
}

void VuPro::logIfError(const char* func, int err)
{
    DevicePlugin::logIfError(func, err);
    // Any other error is only logged; the uncalibrated code also resets the status, lets
    // refreshSoftwareMeasurement re-enable light modes after a black calibration, and announces
    // the change.
    if (err != kUncalibratedSdkError)
        return;
    device()->setCalibrationStatus(0);
    refreshSoftwareMeasurement();
    announceStatus();
}

Error VuPro::sdkError2Error(int sdkError)
{
    return vupro::responseCodeForSdkError(sdkError);
}

const char* VuPro::lastErrorText()
{
    const char* text = VU_GetGlobalOptionD("LastErrorText");
    return text ? text : "";
}

std::string VuPro::option(const char* key)
{
    const char* text = VU_GetOptionD(mDeviceHandle, key);
    return text ? text : "";
}

// ---- Connecting ----

DevicePluginConnectResult VuPro::connect()
{
    // An instrument that has the scanning table as a sibling is refused outright, before the SDK
    // is consulted.
    if (hardwareDevice) {
        const CVHardwareDeviceRef table =
            CVHardwareDeviceCopyFirstSiblingWithInfo(hardwareDevice, kInstrumentMakerVendorID, kScanningTableProductID);
        if (table) {
            CVLogInfo("Cannot use this device since it is connnected to the IO\n");
            CVRelease(table);
            return kDevicePluginConnectFailed;
        }
    }
    const VU_DeviceHandle* handles = nullptr;
    int count = 0;
    // A failed listing gives ConnectFailed, while finding no matching instrument later gives
    // ConnectError, so callers can tell the two apart.
    const int listed = VU_GetDevices(&handles, &count);
    if (listed != 0) {
        CVLogInfo("Cannot use this device since VU_GetDevices returned %d\n", listed);
        return kDevicePluginConnectFailed;
    }
    const std::string wanted = devicePathText();
    // Zero is the "not found" marker checked after the loop.
    mDeviceHandle = 0;
    for (int i = 0; i < count; ++i) {
        CVLogInfo("Checking device %d of %d\n", i + 1, count);
        const VU_DeviceHandle handle = handles[i];
        // Each listed instrument must be opened before its path can be read; ones that fail to
        // open are skipped, and opened ones that don't match are closed again.
        const int opened = VU_OpenDevice(handle);
        if (opened != 0) {
            CVLogInfo("Could not open device at index: %d\n", i);
            logIfError("VU_OpenDevice", opened);
            const char* number = VU_GetGlobalOptionD("LastErrorNumber");
            CVLogInfo("VU_LAST_ERROR_NUMBER: %s\n", number ? number : "");
            continue;
        }
        const char* sdkPath = VU_GetOptionD(handle, "DevicePath");
        CVLogInfo("VU Path: %s\n", sdkPath ? sdkPath : "(null)");
        CVLogInfo("Dev Path: %s\n", wanted.c_str());
        // The SDK's path names this instrument when it is the plug-in's path or
        // continues it after a separator; an empty path names nothing.
        if (sdkPath && handheld::pathBeginsWith(sdkPath, wanted)) {
            mDeviceHandle = handle;
            break;
        }
        CVLogInfo("Wrong device, paths don't match\n");
        VU_CloseDevice(handle);
    }
    if (mDeviceHandle == 0) {
        CVLogInfo("Could not find matching device path.\n");
        return kDevicePluginConnectError;
    }
    // This object is the handler's context; onDeviceEvent casts it back to reach buttonPressed.
    VU_RegisterDeviceEventHandler(&VuPro::onDeviceEvent, this);

    MutableDevice* record = device();
    record->setSerialNumber(option("SerialNumber"));
    record->setCalibrationStatus(0);
    record->setSoftwareMeasurementAvailable(false);
    // The flag was just cleared, so this enables software measurement only if
    // canMeasureUncalibrated allows it.
    refreshSoftwareMeasurement();
    const std::string sdkMode = option("MeasurementMode");
    // An unset SDK mode would map to no framework mode, so spot reflectance is forced before the
    // modes and mode are read.
    if (sdkMode.empty() || sdkMode == "MeasurementModeUndefined")
        logIfError("VU_SetOption", VU_SetOption(mDeviceHandle, "MeasurementMode", "ReflectanceSpot"));
    std::vector<std::string> modes;
    availableModes(modes);
    // The modes must be published before setMode, because changeMode rejects any mode missing from
    // this list.
    record->setModes(modes);
    setMode(sdkModeToMode(option("MeasurementMode")));
    updateAttributes();
    return kDevicePluginConnected;
}

bool VuPro::disconnect()
{
    if (mDeviceHandle != 0) {
        // The handler is removed before closing so no event can arrive for a closed handle; the
        // SDK's global state is reset even when nothing was open, and the call always reports
        // success.
        VU_RegisterDeviceEventHandler(nullptr, nullptr);
        VU_CloseDevice(mDeviceHandle);
    }
    mDeviceHandle = 0;
    deviceplugin::clearDeviceRecord(*device());
    VU_SetGlobalOption("Reset", "All");
    return true;
}

// ---- Modes ----

std::string VuPro::sdkModeToMode(const std::string& sdkMode)
{
    // operator[] inserts an empty entry for an unknown SDK mode, so such a mode maps to "".
    return mSdkModeToMode[sdkMode];
}

void VuPro::availableModes(std::vector<std::string>& modes)
{
    modes.clear();
    // An SDK mode missing from the table adds an empty name to the list.
    for (const std::string& sdkMode : vupro::splitOptionList(option("AvailableMeasurementModes")))
        modes.push_back(mSdkModeToMode[sdkMode]);
}

void VuPro::setColorimetricSettings()
{
    VU_SetOption(mDeviceHandle, "ColorSpaceDescription.Type", "CIELab");
    VU_SetOption(mDeviceHandle, "Colorimetric.Illumination", "D50");
    VU_SetOption(mDeviceHandle, "Colorimetric.Observer", "TwoDegree");
}

Error VuPro::changeMode(const std::string& mode)
{
    CVLogDebug("[VuPro::changeMode] - %s\n", mode.c_str());
    if (!containsString(device()->modes(), mode))
        return kUnknownModeError;
    const int status = VU_SetOption(mDeviceHandle, "MeasurementMode", mModeToSdkMode[mode].c_str());
    logIfError("VU_SetOption", status);
    if (status != 0)
        return sdkError2Error(status);
    // Recognition is enabled only for scanning reflectance and disabled for every other mode.
    VU_SetOption(mDeviceHandle, "RecognitionKey",
                 mode == "ScanningReflectance" ? "RecognitionBasic" : "RecognitionDisabled");
    // Colorimetric settings are reapplied after every successful switch; their statuses are not
    // checked.
    setColorimetricSettings();
    updateAttributes();
    return kErrorSuccess;
}

Error VuPro::setMode(const std::string& mode)
{
    const Error error = changeMode(mode);
    if (error != kErrorSuccess)
        return error;
    MutableDevice* record = device();
    record->setMode(mode);
    // Software measurement is on only for a non-scanning mode while fully calibrated;
    // refreshSoftwareMeasurement may still turn it on for light modes after a black calibration.
    record->setSoftwareMeasurementAvailable(!vupro::isScanningMode(mode) && record->calibrationStatus() == 1);
    refreshSoftwareMeasurement();
    announceStatus();
    return kErrorSuccess;
}

// ---- Calibration ----

void VuPro::refreshSoftwareMeasurement()
{
    MutableDevice* record = device();
    // Never clears a flag that is already set; it can only add permission.
    if (!record->softwareMeasurementAvailable())
        record->setSoftwareMeasurementAvailable(canMeasureUncalibrated());
}

bool VuPro::pollingIsOn()
{
    ScopedLock lock(pollingLock);
    return pollingCount > 0;
}

void VuPro::setIsBlackCalibratedAttribute()
{
    device()->setAttributeForKey("IsBlackCalibrated", mIsBlackCalibrated ? "true" : "false");
}

Error VuPro::calibrateModes(const std::vector<std::string>& modes)
{
    // An empty list calibrates nothing and succeeds; otherwise the first failing mode switch or
    // calibrate call ends the walk with its code.
    for (const std::string& mode : modes) {
        const Error changed = changeMode(mode);
        if (changed != kErrorSuccess)
            return changed;
        const int status = VU_Calibrate(mDeviceHandle);
        logIfError("VU_Calibrate", status);
        if (status != 0)
            return sdkError2Error(status);
    }
    return kErrorSuccess;
}

Error VuPro::calibrate()
{
    // Polling is stopped for the walk and restarted at the end only if it was running.
    const bool polling = pollingIsOn();
    mIsBlackCalibrated = false;
    setIsBlackCalibratedAttribute();
    if (polling)
        stopPolling();
    MutableDevice* record = device();
    // Status -1 marks calibration in progress; buttonPressed ignores presses while it holds.
    record->setCalibrationStatus(-1);
    announceStatus();

    // Read before the walk, which leaves the SDK in the last mode it tried.
    const std::string startMode = sdkModeToMode(option("MeasurementMode"));
    std::vector<std::string> modes;
    availableModes(modes);
    record->setModes(modes);
    const Error error = calibrateModes(modes);

    // Back to where the walk began, whatever its outcome.
    record->setModes(modes);
    // The restoring switch's result is ignored, so a failed restore still reports the walk's
    // error. For example, if the second mode fails, the start mode is set again and the status
    // becomes 0.
    changeMode(startMode);
    record->setMode(startMode);
    const bool success = error == kErrorSuccess;
    record->setCalibrationStatus(success ? 1 : 0);
    record->setSoftwareMeasurementAvailable(success && !vupro::isScanningMode(startMode));
    refreshSoftwareMeasurement();
    announceStatus();

    // A full calibration that succeeds also counts as black calibrated, so light modes stay
    // measurable if the status later drops to 0.
    mIsBlackCalibrated = success;
    setIsBlackCalibratedAttribute();
    announceStatus();
    if (polling)
        beginPolling();
    return error;
}

void VuPro::calibrateBlack(MutableResponse& response)
{
    const bool polling = pollingIsOn();
    if (polling)
        stopPolling();
    const std::string startMode = sdkModeToMode(option("MeasurementMode"));
    std::vector<std::string> modes;
    availableModes(modes);
    // Reflectance modes are removed, so only the light modes are calibrated; the calibration
    // status itself is left unchanged.
    for (const char* reflectance : {"SingleReflectance", "ScanningReflectance"}) {
        auto it = std::find(modes.begin(), modes.end(), reflectance);
        if (it != modes.end())
            modes.erase(it);
    }
    const Error error = calibrateModes(modes);

    std::vector<std::string> all;
    availableModes(all);
    MutableDevice* record = device();
    // The full SDK list is republished, undoing nothing but making sure changeMode accepts the
    // start mode.
    record->setModes(all);
    changeMode(startMode);
    record->setMode(startMode);
    mIsBlackCalibrated = error == kErrorSuccess;
    record->setSoftwareMeasurementAvailable(mIsBlackCalibrated && !vupro::isScanningMode(startMode));
    refreshSoftwareMeasurement();
    setIsBlackCalibratedAttribute();
    announceStatus();
    if (polling)
        beginPolling();
    response.setCode(error);
    // The SDK's last error text is attached even on success.
    response.setMessage(lastErrorText());
}

void VuPro::clearCalibration()
{
    mIsBlackCalibrated = false;
    setIsBlackCalibratedAttribute();
    // Asks the SDK to reset its measurement mode, clears the black flag and republishes the
    // attributes.
    VU_SetOption(mDeviceHandle, "Reset", "MeasurementMode");
    updateAttributes();
}

bool VuPro::canMeasureUncalibrated()
{
    const std::string mode = device()->mode();
    // Requires the status to be exactly 0, so neither a full calibration nor one in progress
    // counts, and only the three light modes qualify.
    return mIsBlackCalibrated && device()->calibrationStatus() == 0
           && (mode == "SingleEmission" || mode == "SingleAmbientLight" || mode == "ScanningAmbientLight");
}

// ---- The button ----

void VuPro::buttonPressed()
{
    // Light modes after a black calibration measure at once, whatever the calibration status.
    if (canMeasureUncalibrated()) {
        hardwareInitiatedMeasurementCommand();
        return;
    }
    switch (device()->calibrationStatus()) {
    case 1:
        hardwareInitiatedMeasurementCommand();
        break;
    case 0:
        if (autoCalibrateOnButtonPress)
            hardwareInitiatedCalibrateCommand();
        else
            hardwareInitiatedMeasurementCommand(); // the dispatcher answers 47
        break;
    // Any other status, such as the -1 set during calibrate, ignores the press.
    default:
        break; // calibrating
    }
}

void VuPro::onDeviceEvent(VU_DeviceHandle, int event, void* context)
{
    // Runs on the SDK's thread, so it only schedules a performer; buttonPressed then runs on the
    // run loop.
    if (event != kButtonEvent)
        return;
    CVLogInfo("Sending Vu button press to device center runLoop\n");
    CalvoraDevice::RemoteObjectPerformer::schedule(
        std::make_unique<VuButtonPressPerformer>(static_cast<VuPro*>(context)));
}

void VuButtonPressPerformer::perform()
{
    CVLogInfo("Performing Vu button press on device center runLoop\n");
    if (mDevice)
        mDevice->buttonPressed();
}
