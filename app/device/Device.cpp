#include "device/Device.h"

#include "device/FrameworkText.h"

#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVValues.h>

#include <cstdlib>

namespace CalvoraDevice {
inline namespace Client {

namespace {

bool isA(CVTypeRef object, CVTypeID type)
{
    return object && CVGetTypeID(object) == type;
}

// Every key of a dictionary with its value, in order.
template <typename Visit>
void forEachEntry(CVDictionaryRef dictionary, Visit visit)
{
    if (!isA(dictionary, CVDictionaryGetTypeID()))
        return;
    const size_t count = CVDictionaryGetCount(dictionary);
    for (size_t i = 0; i < count; ++i) {
        const CVStringRef key = CVDictionaryGetKeyAtIndex(dictionary, i);
        visit(textOf(key), CVDictionaryGetObjectForKey(dictionary, key));
    }
}

} // namespace

std::string Device::path() const
{
    return textOf(CVDeviceGetPath(ref()));
}
std::string Device::serialNumber() const
{
    return textOf(CVDeviceGetSerialNumber(ref()));
}
std::string Device::mode() const
{
    return textOf(CVDeviceGetMode(ref()));
}
int Device::calibrationStatus() const
{
    return CVDeviceGetCalibrationStatus(ref());
}
bool Device::connected() const
{
    return CVDeviceGetConnected(ref());
}
bool Device::enabled() const
{
    return CVDeviceGetEnabled(ref());
}
bool Device::available() const
{
    return CVDeviceGetAvailable(ref());
}
bool Device::softwareMeasurementAvailable() const
{
    return CVDeviceGetSoftwareMeasureAvailable(ref());
}
unsigned Device::changesSinceLastUpdate() const
{
    return CVDeviceGetChanges(ref());
}

std::vector<std::string> Device::modes() const
{
    const CVArrayRef array = CVDeviceGetModes(ref());
    std::vector<std::string> names;
    if (!array)
        return names;
    const size_t count = CVArrayGetCount(array);
    for (size_t i = 0; i < count; ++i)
        names.push_back(textOf(CVArrayGetValueAtIndex(array, i)));
    return names;
}

std::string Device::stringAttributeForKey(const std::string& key) const
{
    return textOf(CVDeviceGetAttributeForKey(ref(), constString(key)));
}

int Device::intAttributeForKey(const std::string& key) const
{
    int value;
    intAttributeForKey(key, value);
    return value;
}

bool Device::intAttributeForKey(const std::string& key, int& value) const
{
    value = -1;
    const CVTypeRef attribute = CVDeviceGetAttributeForKey(ref(), constString(key));
    if (!attribute)
        return false;
    if (isA(attribute, CVNumberGetTypeID()))
        value = static_cast<int>(CVNumberGetInteger(attribute));
    else if (isA(attribute, CVStringGetTypeID()))
        value = std::atoi(textOf(attribute).c_str());
    return true;
}

float Device::floatAttributeForKey(const std::string& key) const
{
    const CVTypeRef attribute = CVDeviceGetAttributeForKey(ref(), constString(key));
    if (isA(attribute, CVNumberGetTypeID()))
        return CVNumberGetFloat(attribute);
    if (isA(attribute, CVStringGetTypeID()))
        return static_cast<float>(decimalValue(textOf(attribute)));
    return -1.0f;
}

std::map<std::string, std::string> Device::attributes() const
{
    std::map<std::string, std::string> strings;
    forEachEntry(CVDeviceGetAttributes(ref()), [&](const std::string& key, CVTypeRef value) {
        if (isA(value, CVStringGetTypeID()))
            strings[key] = textOf(value);
    });
    return strings;
}

std::map<std::string, bool> Device::features() const
{
    std::map<std::string, bool> flags;
    const CVTypeRef entry = CVDeviceGetAttributeForKey(ref(), constString("Features"));
    forEachEntry(entry, [&](const std::string& key, CVTypeRef value) {
        if (isA(value, CVNumberGetTypeID()))
            flags[key] = CVNumberGetBoolean(value);
    });
    return flags;
}

std::string Device::calibrationMatrix() const
{
    return stringAttributeForKey("CalibrationMatrixToken");
}

Receipt Device::sendCommand(const Command& command) const
{
    // The framework hands back a new reference of its own.
    return Receipt(CVDeviceSendCommand(ref(), command.ref()), true);
}

} // namespace Client
} // namespace CalvoraDevice
