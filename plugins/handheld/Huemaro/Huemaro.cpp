/*
 * Huemaro drives one handheld instrument through the MARO_ SDK calls. connect checks the SDK's
 * connection and that the SDK's path matches the plug-in's, then fills the device record from SDK
 * options and registers an event callback, which disconnect unregisters. The allowed measurement
 * modes are the SDK's available list filtered by the sensor position, or dial. setSdkMode is the
 * single place that switches the SDK's mode: connect, the dial handler, setMode and calibrate all
 * go through it, then set calibration status and software-measurement availability by similar
 * rules. SDK events are not handled on the callback's thread; they are scheduled to the run loop
 * as performers.
 */
#include "Huemaro.h"

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/StringHelpers.h"
#include "DeviceRecord.h"
#include "HardwarePath.h"
#include "HuemaroTables.h"
#include "ReadColours.h"
#include "huemarosdk/HuemaroSDK.h"

using namespace CalvoraDevice;

namespace {

// Returned by setSdkMode when the requested mode is not among the record's modes.
constexpr Error kUnknownModeError = 7;
// These are the event codes huemaroEventCallback compares against; any other event is ignored.
constexpr int kButtonEvent = 0;
constexpr int kDialEvent = 2;
constexpr int kCalibrateButtonCode = 2001;

} // namespace

Huemaro::Huemaro(CVStringRef devicePath, CVStringRef pluginPath)
    : DevicePlugin(devicePath, pluginPath)
{
    CVLogDebug("Huemaro::Huemaro(CVStringRef devicePath, CVStringRef pluginPath)\n");
    setAutoCalibrateOnButtonPress(true);
}

Huemaro::~Huemaro() = default;

std::string Huemaro::option(const char* key)
{
    const char* text = MARO_GetOption(key);
    // A null option becomes "", so callers can build strings and compare without null checks.
    return text ? text : "";
}

void Huemaro::displayName(std::string& name)
{
    name = huemaro_plugin::displayNameFor(option("IsLirven"));
}

Error Huemaro::sdkError2Error(int sdkError)
{
    // The not-calibrated error first drops the record to uncalibrated and announces it, so clients
    // see the change even though the command itself fails.
    if (sdkError == huemaro_plugin::kNotCalibratedSdkError) {
        device()->setCalibrationStatus(0);
        announceStatus();
    }
    return huemaro_plugin::responseCodeForSdkError(sdkError);
}

const char* Huemaro::lastErrorText()
{
    const char* text = MARO_GetOption("LastErrorText");
    return text ? text : "";
}

bool Huemaro::processCommand(const Command&, MutableResponse&)
{
    return false;
}

// ---- The dial ----

std::vector<std::string> Huemaro::modesForPosition()
{
    std::vector<std::string> available;
    // splitString keeps empty pieces, so a trailing ';' in the SDK list leaves an empty entry that
    // is passed on to the filter.
    splitString(option("AvailableMeasurementModes"), available, ";");
    return huemaro_plugin::modesForPosition(option("SensorPosition"), available);
}

std::string Huemaro::applySensorPosition(const std::string& position)
{
    // The record's modes are refreshed first because setSdkMode checks the mode against them. An
    // empty mode for the position skips the switch and is returned as "".
    device()->setModes(modesForPosition());
    const std::string mode = huemaro_plugin::modeForPosition(position);
    if (!mode.empty())
        setSdkMode(mode);
    return mode;
}

Error Huemaro::setSdkMode(const std::string& mode)
{
    // The membership check applies only while the position allows some modes. When the filtered
    // list is empty, any mode goes on to the SDK.
    if (!containsString(device()->modes(), mode) && !modesForPosition().empty())
        return kUnknownModeError;
    const int status = MARO_SetOption("MeasurementMode", mode.c_str());
    logIfError("MARO_SetOption", status);
    // On an SDK error, the colorimetric options below are left as they were.
    if (status != 0)
        return sdkError2Error(status);
    if (mode == "ScanningReflectance")
        logIfError("MARO_SetOption", MARO_SetOption("Recognition", "RecognitionBasic"));
    // Lab with D50 and the two-degree observer is set after every successful switch, which matches
    // the Ill and Obs attributes measure writes on the Lab colour.
    logIfError("MARO_SetOption", MARO_SetOption("ColorSpaceDescription.Type", "CIELab"));
    logIfError("MARO_SetOption", MARO_SetOption("Colorimetric.Illumination", "D50"));
    logIfError("MARO_SetOption", MARO_SetOption("Colorimetric.Observer", "TwoDegree"));
    return kErrorSuccess;
}

void Huemaro::sensorPositionChanged()
{
    // An empty result means the dial position has no mode, and the availability rule below then
    // turns software measurement off.
    const std::string mode = applySensorPosition(option("SensorPosition"));
    MutableDevice* record = device();
    record->setAttributeForKey("SensorPosition", option("SensorPosition"));
    record->setModes(modesForPosition());
    record->setMode(mode);
    // The dial changed the mode as "SetMode" would: software measurement
    // follows the same rule, or a turn away from scanning would leave a
    // calibrated instrument refusing every client measurement.
    record->setSoftwareMeasurementAvailable(!mode.empty() && mode != "ScanningReflectance"
                                            && record->calibrationStatus() == 1);
    // The attribute is read back from the SDK, so when no switch happened it shows the SDK's
    // unchanged mode.
    record->setAttributeForKey("MeasurementMode", option("MeasurementMode"));
    announceStatus();
}

// ---- Connecting ----

void Huemaro::resetSdk()
{
    MARO_SetOption("Reset", "Maro");
    MARO_SetOption("Reset", "All");
}

DevicePluginConnectResult Huemaro::connect()
{
    CVLogDebug("DevicePluginConnectResult Huemaro::connect()\n");
    // Any nonzero status counts as not connected. Each failure path resets the SDK before
    // returning the connect error.
    const int status = MARO_IsConnected();
    logIfError("MARO_IsConnected", status);
    if (status != 0) {
        CVLogInfo("Cannot get connection to maro, err: %s\n", lastErrorText());
        resetSdk();
        return kDevicePluginConnectError;
    }
    const char* path = MARO_GetOption("ZandorDeviceIdentifier");
    CVLogInfo("Path for maro is: %s\n", path ? path : "(null)");
    // A null or empty SDK path counts as a failed connect.
    if (!path || !*path) {
        resetSdk();
        return kDevicePluginConnectError;
    }
    // The plug-in's path names this instrument when it is the SDK's path or
    // continues it after a separator ("sim:usb-1" is not "sim:usb-10").
    if (!handheld::pathBeginsWith(devicePathText(), path)) {
        CVLogInfo("Wrong maro on bus, quitting\n");
        resetSdk();
        return kDevicePluginConnectError;
    }
    MutableDevice* record = device();
    record->setSerialNumber(option("SerialNumber"));
    // A connected instrument starts uncalibrated, with software measurement off, until calibrate
    // succeeds.
    record->setCalibrationStatus(0);
    record->setSoftwareMeasurementAvailable(false);
    // The callback gets this object as its context and casts it back, so the registration must not
    // outlive this object; disconnect unregisters it.
    MARO_RegisterEventCallback(&Huemaro::huemaroEventCallback, this);
    record->setModes(modesForPosition());
    // The record's mode is "" when the dial position allows no mode.
    record->setMode(applySensorPosition(option("SensorPosition")));
    record->setAttributeForKey("SensorPosition", option("SensorPosition"));
    record->setAttributeForKey("MeasurementMode", option("MeasurementMode"));
    record->setAttributeForKey("ChipID", option("ChipId"));
    record->setAttributeForKey("Firmware", option("VersionString"));
    record->setAttributeForKey("Supplier", option("Supplier"));
    record->setAttributeForKey("IsLirven", option("IsLirven"));
    record->setAttributeForKey("IsSabrel", option("IsSabrel"));
    return kDevicePluginConnected;
}

bool Huemaro::disconnect()
{
    CVLogDebug("bool Huemaro::disconnect()\n");
    // The record is cleared before the callback is unregistered and the SDK is reset.
    deviceplugin::clearDeviceRecord(*device());
    MARO_UnregisterEventCallback(&Huemaro::huemaroEventCallback);
    resetSdk();
    return true;
}

// ---- Calibrating, measuring, modes ----

Error Huemaro::calibrate()
{
    CVLogDebug("Error Huemaro::calibrate()\n");
    MutableDevice* record = device();
    // Status -1 is announced for the duration of the calibration.
    record->setCalibrationStatus(-1);
    announceStatus();

    const std::string savedMode = option("MeasurementMode");
    std::vector<std::string> all;
    splitString(option("AvailableMeasurementModes"), all, ";");
    const std::vector<std::string> savedModes = record->modes();
    // The record's modes are widened to every SDK mode so that setSdkMode's membership check
    // accepts each mode in turn; the saved list is put back afterwards.
    record->setModes(all);

    Error error = kErrorSuccess;
    // Each mode is switched to and calibrated in turn, and the first failure ends the loop with
    // its error.
    for (const std::string& mode : all) {
        // A failed switch fails the calibration with its own code: no SDK
        // calibration ran that could give one.
        error = setSdkMode(mode);
        if (error != kErrorSuccess)
            break;
        const int status = MARO_Calibrate();
        logIfError("MARO_Calibrate", status);
        if (status != 0) {
            error = sdkError2Error(status);
            break;
        }
    }

    record->setModes(savedModes);
    // The user's mode is restored whether or not calibration failed; the result of this switch is
    // not checked.
    setSdkMode(savedMode);
    const bool success = error == kErrorSuccess;
    record->setCalibrationStatus(success ? 1 : 0);
    // For example, a successful calibration while "ScanningReflectance" was selected gives status
    // 1 but leaves software measurement off.
    record->setSoftwareMeasurementAvailable(success && savedMode != "ScanningReflectance");
    announceStatus();
    return error;
}

Error Huemaro::measure(MutableMeasurementSet& set)
{
    CVLogDebug("Error Huemaro::measure(MutableMeasurementSet& set)\n");
    const int triggered = MARO_TriggerMeasurement();
    logIfError("MARO_TriggerMeasurement", triggered);
    if (triggered != 0)
        return sdkError2Error(triggered);
    // The kind follows the record's mode, not a fresh SDK read.
    const std::string kind = huemaro_plugin::measurementKind(device()->mode());
    const int samples = MARO_GetNumberOfSamples();
    // With zero or negative samples, the loop never runs and the call succeeds with nothing added.
    for (int i = 0; i < samples; ++i) {
        float spectrum[handheld::kSpectrumBands] = {};
        const int read = MARO_GetSpectrum(spectrum, i);
        logIfError("MARO_GetSpectrum", read);
        // A failure on a later sample returns early; measurements already added stay in set.
        if (read != 0)
            return sdkError2Error(read);
        Measurement measurement(kind);
        measurement.addColor(handheld::spectralColour(spectrum));

        float lab[3] = {};
        const int labRead = MARO_GetTriStimulus(lab, i);
        logIfError("MARO_GetTriStimulus", labRead);
        if (labRead != 0)
            return sdkError2Error(labRead);
        ColorRepresentation cielab = handheld::labColour(lab);
        cielab.setAttributeForKey("Ill", "D50");
        cielab.setAttributeForKey("Obs", "2");
        measurement.addColor(cielab);
        set.addMeasurement(measurement);
    }
    return kErrorSuccess;
}

Error Huemaro::setMode(const std::string& mode)
{
    CVLogDebug("Error Huemaro::setMode(const std::string& mode)\n");
    const Error error = setSdkMode(mode);
    MutableDevice* record = device();
    // The attribute is refreshed before the error check, so it reflects the SDK's mode even when
    // the switch failed.
    record->setAttributeForKey("MeasurementMode", option("MeasurementMode"));
    if (error != kErrorSuccess)
        return error;
    record->setMode(mode);
    // Reached only after a successful switch. Software measurement needs a non-scanning mode and
    // status 1, the same rule the dial handler uses.
    record->setSoftwareMeasurementAvailable(mode != "ScanningReflectance" && record->calibrationStatus() == 1);
    announceStatus();
    return kErrorSuccess;
}

// ---- Events ----

void Huemaro::buttonPressed()
{
    // Only button code 2001 calibrates; any other code triggers a measurement.
    if (MARO_GetButtonCode() == kCalibrateButtonCode)
        hardwareInitiatedCalibrateCommand();
    else
        hardwareInitiatedMeasurementCommand();
}

void Huemaro::huemaroEventCallback(int event, int, void* context)
{
    // context is the Huemaro registered in connect. Both handled events only schedule a performer,
    // so the work runs later on the run loop's thread and the SDK's callback returns at once.
    auto* device = static_cast<Huemaro*>(context);
    if (event == kButtonEvent)
        CalvoraDevice::RemoteObjectPerformer::schedule(std::make_unique<HuemaroButtonPressPerformer>(device));
    else if (event == kDialEvent)
        CalvoraDevice::RemoteObjectPerformer::schedule(std::make_unique<HuemaroPositionChangePerformer>(device));
}
