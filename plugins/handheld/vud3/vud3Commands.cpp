// The colorimeter's own commands: "SetLed", the keys of "SetAttribute" and
// "GetCalibrations". Every command but "GetCalibrations" ends with a refresh
// of the attributes, so the status that follows shows the new state.
#include "vud3.h"

#include <cvdevice/CVCoder.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

#include "ActiveCalibration.h"
#include "CalvoraDevice/FrameworkString.h"
#include "NumberText.h"
#include "vud3Tables.h"

using namespace CalvoraDevice;

namespace {

// A value that is not a number, or a key the colorimeter does not know, is
// answered kCVResponseInvalidArgument; nothing reaches the instrument then.

// Results of the calibration selection besides the SDK's statuses.
constexpr int kNoSuchCalibration = -517;
constexpr int kSelectionNotConfirmed = -100;

struct LedSettings {
    int config = 0;
    double offTime = 0.0;
    double onTime = 0.0;
    uint8_t repetition = 0;
};

bool readRepetition(const std::string& text, uint8_t& repetition)
{
    long long number = 0;
    if (!vud3text::readWholeNumber(text, number))
        return false;
    repetition = static_cast<uint8_t>(number & 0xFF); // the SDK takes the low 8 bits
    return true;
}

// A "value" argument sent as a framework number, or as number text.
bool numberArgument(const Command& command, double& value)
{
    if (const std::optional<double> number = command.numberArgumentForKey(Words::Value)) {
        value = *number;
        return true;
    }
    return vud3text::readDecimal(command.argumentForKey(Words::Value), value);
}

void setText(CVMutableDictionaryRef dictionary, const char* key, const std::string& text)
{
    const FrameworkString value(text);
    CVDictionarySetObjectForCStringKey(dictionary, key, value);
}

CVMutableDictionaryRef describe(const vud3CalibrationEntry& entry)
{
    const CVMutableDictionaryRef dictionary = CVDictionaryCreate();
    // The SDK's time is read as the 32 bits at its start, a signed number.
    const auto time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(entry.time)));
    setText(dictionary, "CalibrationSource", vud3tables::calibrationSourceName(entry.source));
    setText(dictionary, "Cal_time_t", std::to_string(time));
    setText(dictionary, "FileName", vud3tables::fixedText(entry.fileName));
    setText(dictionary, "DisplayName", vud3tables::fixedText(entry.displayName));
    setText(dictionary, "DisplayMfg", vud3tables::fixedText(entry.displayMfg));
    setText(dictionary, "DisplayModel", vud3tables::fixedText(entry.displayModel));
    setText(dictionary, "InternalKey", vud3tables::fixedText(entry.internalKey));
    setText(dictionary, "Type", std::to_string(entry.displayType));
    setText(dictionary, "TypeString", vud3tables::displayTypeName(entry.displayType));
    return dictionary;
}

} // namespace

bool vud3::processCommand(const Command& command, MutableResponse& response)
{
    const std::string name = command.name();
    if (name == "SetLed") {
        response.setCode(setLed(command));
        updateAttributes();
        return true;
    }
    if (name == Words::SetAttribute) {
        const std::string key = command.argumentForKey(Words::Key);
        if (key == "LuminanceUnits")
            return false;
        response.setCode(setAttribute(key, command));
        updateAttributes();
        return true;
    }
    if (name == "GetCalibrations") {
        getCalibrations(response);
        return true;
    }
    return false;
}

Error vud3::setLed(const Command& command)
{
    LedSettings led;
    led.config = vud3tables::ledConfigNumber(command.argumentForKey("LEDConfig"));
    if (!vud3text::readDecimal(command.argumentForKey("LEDOffTime"), led.offTime)
        || !vud3text::readDecimal(command.argumentForKey("LEDOnTime"), led.onTime)
        || !readRepetition(command.argumentForKey("LEDRepetition"), led.repetition))
        return kCVResponseInvalidArgument;
    return sdkError2Error(vud3SetLEDControl(mDeviceHandle, led.config, led.offTime, led.onTime, led.repetition));
}

Error vud3::setAttribute(const std::string& key, const Command& command)
{
    const std::string value = command.argumentForKey(Words::Value);
    if (key == "IntegrationTime")
        return setTime("vud3SetIntegrationTime", &vud3SetIntegrationTime, command);
    if (key == "TargetLDCTime")
        return setTime("vud3SetTargetLCDTime", &vud3SetTargetLCDTime, command);
    if (key == "LEDConfig" || key == "LEDOffTime" || key == "LEDOnTime" || key == "LEDRepetition")
        return changeLedSetting(key, value);
    if (key == "MeasurementMode") {
        const int status = vud3SetMeasurementMode(mDeviceHandle, vud3tables::measurementModeNumber(value));
        logIfError("vud3SetMeasurementMode", status);
        return sdkError2Error(status);
    }
    if (key == "Calibration_InternalKey")
        return sdkError2Error(setCalibrationByKey(value));
    if (mServesActiveCalibration && key == vud3active::kKey)
        return setActiveCalibration(value);
    return kCVResponseInvalidArgument;
}

Error vud3::setTime(const char* function, int (*write)(vud3Handle, double), const Command& command)
{
    double value = 0.0;
    if (!numberArgument(command, value))
        return kCVResponseInvalidArgument;
    const int status = write(mDeviceHandle, value);
    logIfError(function, status);
    return sdkError2Error(status);
}

Error vud3::changeLedSetting(const std::string& key, const std::string& value)
{
    // The new value is checked before anything is read from or sent to the instrument.
    double time = 0.0;
    uint8_t repetition = 0;
    if ((key == "LEDOffTime" || key == "LEDOnTime") && !vud3text::readDecimal(value, time))
        return kCVResponseInvalidArgument;
    if (key == "LEDRepetition" && !readRepetition(value, repetition))
        return kCVResponseInvalidArgument;

    LedSettings led;
    const int read = vud3GetLEDControlSettings(mDeviceHandle, &led.config, &led.offTime, &led.onTime, &led.repetition);
    logIfError("vud3GetLEDControlSettings", read);
    if (read != 0)
        return sdkError2Error(read);
    if (key == "LEDConfig")
        led.config = vud3tables::ledConfigNumber(value);
    else if (key == "LEDOffTime")
        led.offTime = time;
    else if (key == "LEDOnTime")
        led.onTime = time;
    else
        led.repetition = repetition;
    const int written = vud3SetLEDControl(mDeviceHandle, led.config, led.offTime, led.onTime, led.repetition);
    logIfError("vud3SetLEDControl", written);
    return sdkError2Error(written);
}

Error vud3::setActiveCalibration(const std::string& value)
{
    vud3active::Matrix matrix = vud3active::kUnknown;
    if (!vud3active::matrixForValue(value, matrix))
        return kCVResponseInvalidArgument;
    return sdkError2Error(selectCalibration(
        [matrix](const vud3CalibrationEntry& entry) { return vud3active::matrixOf(entry) == matrix; }));
}

int vud3::setCalibrationByKey(const std::string& key)
{
    return selectCalibration(
        [&key](const vud3CalibrationEntry& entry) { return vud3tables::fixedText(entry.internalKey) == key; });
}

int vud3::selectCalibration(const EntryTest& wanted)
{
    int count = 0;
    vud3CalibrationEntry** list = nullptr;
    const int listed = vud3GetCalibrationList(mDeviceHandle, &count, &list);
    logIfError("vud3GetCalibrationList", listed);
    if (listed != 0)
        return listed;
    for (int index = 0; list && index < count; ++index) {
        const vud3CalibrationEntry* entry = list[index];
        if (!entry || !wanted(*entry))
            continue;
        const std::string key = vud3tables::fixedText(entry->internalKey);
        CVLogInfo("Setting calibration to '%s'\n", key.c_str());
        int result = vud3SetCalibration(mDeviceHandle, entry);
        logIfError("vud3SetCalibration", result);
        const vud3CalibrationEntry* selected = nullptr;
        const int readBack = vud3GetCalibration(mDeviceHandle, &selected);
        logIfError("vud3GetCalibration", readBack);
        if (readBack == 0) {
            const std::string selectedKey = selected ? vud3tables::fixedText(selected->internalKey) : std::string();
            if (selectedKey != key) {
                CVLogInfo("Calibration validation failed, wanted %s but got back %s\n", key.c_str(),
                          selectedKey.c_str());
                result = kSelectionNotConfirmed;
            }
        }
        return result;
    }
    return kNoSuchCalibration;
}

void vud3::getCalibrations(MutableResponse& response)
{
    int count = 0;
    vud3CalibrationEntry** list = nullptr;
    const int status = vud3GetCalibrationList(mDeviceHandle, &count, &list);
    logIfError("vud3GetCalibrationList", status);
    response.setCode(sdkError2Error(status));
    if (status != 0)
        return;
    const CVMutableArrayRef calibrations = CVArrayCreate();
    for (int index = 0; list && index < count; ++index) {
        if (!list[index])
            continue;
        const CVMutableDictionaryRef entry = describe(*list[index]);
        CVArrayAppendValue(calibrations, entry);
        CVRelease(entry);
    }
    if (const CVDataRef encoded = CVCoderCopyEncodedDataWithRootObject(calibrations))
        response.setData(Data(encoded));
    CVRelease(calibrations);
}
