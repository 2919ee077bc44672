// The device attributes from the instrument's options, and the four commands
// of the instrument's own.
#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

#include "CalvoraDevice/FrameworkString.h"
#include "VuPro.h"
#include "VuProTables.h"

using namespace CalvoraDevice;

namespace {

// Takes ownership of the value and releases it after setting, so callers pass freshly created
// objects.
void setObject(MutableDevice* record, const char* key, CVTypeRef value)
{
    CVDeviceSetAttributeForKey(record->device(), FrameworkString(key), value);
    CVRelease(value);
}

// The returned array is owned by the caller; here it always goes straight to setObject, which
// releases it.
CVMutableArrayRef textArray(const std::vector<std::string>& texts)
{
    const CVMutableArrayRef array = CVArrayCreate();
    for (const std::string& text : texts)
        CVArrayAppendValue(array, FrameworkString(text));
    return array;
}

// The option's text as reply data, without the terminating zero.
void replyWithOption(VU_DeviceHandle handle, const std::string& key, MutableResponse& response)
{
    // Succeeds even when the option is missing; only then is the data left unset.
    response.setCode(kCVResponseSuccess);
    if (const char* text = VU_GetOptionD(handle, key.c_str()))
        response.setData(Data(text, std::string(text).size()));
}

} // namespace

void VuPro::setFeatureFlag(CVMutableDictionaryRef features, const char* key)
{
    // True only when the option's text is exactly "1"; a missing option gives false.
    const CVNumberRef flag = CVNumberCreateWithBoolean(option(key) == "1");
    CVDictionarySetObjectForKey(features, FrameworkString(key), flag);
    CVRelease(flag);
}

void VuPro::updateAttributes()
{
    MutableDevice* record = device();
    // Every attribute is cleared first, so the black-calibration state is rewritten from the
    // member and any attribute set elsewhere is lost.
    CVDeviceClearAttributes(record->device());
    const auto flag = [this](const char* key) { return option(key) == "1" ? "true" : "false"; };
    const std::string direction = option("ScanDirectionKey");
    // A missing scan direction is published as "0"; the matrix token below is always "0".
    record->setAttributeForKey("ScanDirectionKey", direction.empty() ? "0" : direction);
    record->setAttributeForKey("CalibrationMatrixToken", "0");
    // The one low-resolution option is published under two keys, as is the supplier name further
    // down.
    record->setAttributeForKey("LowResolutionScan", flag("LowResolution"));
    record->setAttributeForKey("LowResolution", flag("LowResolution"));
    record->setAttributeForKey("IsBlackCalibrated", mIsBlackCalibrated ? "true" : "false");
    record->setAttributeForKey("PatchesPerLine", option("PatchesPerLine"));
    record->setAttributeForKey("AdaptiveMeasurement", flag("AdaptiveMeasurement"));
    record->setAttributeForKey("LastScanDirectionKey", option("LastScanDirectionKey"));
    // Inverted: a UV cut filter gives "0", and no filter, or a missing option, gives "1".
    record->setAttributeForKey("IlluminationMode", option("HasUVcutFilter") == "1" ? "0" : "1");
    setObject(record, "AvailableRecognitions", textArray(vupro::splitOptionList(option("AvailableRecognitionsKey"))));
    record->setAttributeForKey("RecognitionKey", option("RecognitionKey"));
    record->setAttributeForKey("MaxRulerLength", option("MaxRulerLength"));
    record->setAttributeForKey("HWRevision", option("HWRevision"));
    record->setAttributeForKey("IndicatorLedKey", option("IndicatorLedKey"));
    record->setAttributeForKey("OnMeasurementSuccessNoLedIndication", flag("OnMeasurementSuccessNoLedIndication"));
    record->setAttributeForKey("SupplierName", option("SupplierName"));
    record->setAttributeForKey("Supplier", option("SupplierName"));
    const CVMutableDictionaryRef features = CVDictionaryCreate();
    // The eight feature keys are read as "1" flags into one dictionary published as a single
    // attribute.
    for (const char* key : {"HasUVLed", "HasUVcutFilter", "HasWavelengthLed", "HasZebraRulerSensor", "HasIndicatorLed",
                            "HasAmbientLight", "HasLowResolution", "IsEmssionOnly"})
        setFeatureFlag(features, key);
    setObject(record, "Features", features);
    setObject(record, "AvailableIlluminations", textArray(vupro::splitOptionList(option("AvailableIlluminationsKey"))));
    setObject(
        record, "AvailableIndicatorLedKeys",
        textArray({"IndicatorLedSucceeded", "IndicatorLedFailed", "IndicatorLedWrongRow", "IndicatorLedWait4LeftScan",
                   "IndicatorLedWait4RightScan", "IndicatorLedWait4Scan", "IndicatorLedOff"}));
    // Published as a number from the option's leading digits, not as text.
    setObject(record, "RecognitionRecognizedPatches",
              CVNumberCreateWithInteger(vupro::leadingNumber(option("RecognitionRecognizedPatches"))));
}

bool VuPro::processCommand(const Command& command, MutableResponse& response)
{
    const std::string name = command.name();
    if (name == "SetAttribute") {
        const std::string key = command.argumentForKey("key");
        const std::string value = vupro::normalisedAttributeValue(command.argumentForKey("value"));
        int status;
        // Only this key is renamed for the SDK; every other key is passed through as written, with
        // its value normalised first.
        if (key == "LowResolutionScan") {
            status = VU_SetOption(mDeviceHandle, "LowResolution", value.c_str());
            logIfError("VU_LOW_RESOLUTION_KEY - yes", status);
        } else {
            status = VU_SetOption(mDeviceHandle, key.c_str(), value.c_str());
            logIfError("VU_SetOption", status);
        }
        // A failure's text is the library's, added when the response is posted.
        response.setCode(sdkError2Error(status));
        updateAttributes();
        announceStatus();
        return true;
    }
    // calibrateBlack sets the response's code and message itself; the attributes are republished
    // afterwards because the walk changed SDK modes.
    if (name == "CalibrateBlack") {
        calibrateBlack(response);
        updateAttributes();
        announceStatus();
        return true;
    }
    if (name == "GetOption") {
        replyWithOption(mDeviceHandle, command.argumentForKey("key"), response);
        return true;
    }
    if (name == "GetCalibrationMatrixToken") {
        // Answered by reading the option at this fixed key.
        replyWithOption(mDeviceHandle, "1004", response);
        return true;
    }
    // Unknown commands are logged and reported as not handled.
    CVLogError("Could not find custom cmd %s\n", name.c_str());
    return false;
}
