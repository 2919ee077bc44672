#include "device/Data.h"

#include "device/DeviceException.h"

#include <cvdevice/CVCoder.h>
#include <cvdevice/CVValues.h>

namespace CalvoraDevice {
inline namespace Client {

namespace {

std::string requiredText(CVTypeRef string)
{
    const char* text = string ? CVStringGetCString(string) : nullptr;
    if (!text)
        CV_DEVICE_THROW("NULL value");
    return text;
}

} // namespace

Data Data::dataWithBytes(const void* bytes, unsigned length)
{
    return Data(CVDataCreateWithBytes(bytes, length), true);
}

std::vector<std::map<std::string, std::string>> Data::arrayFromData() const
{
    const CVTypeRef decoded = CVCoderCopyDecodedObjectFromData(isNull() ? nullptr : ref());
    const Type array(decoded, true); // raises "NULL value" for data that did not decode
    std::vector<std::map<std::string, std::string>> result;
    const size_t count = CVArrayGetCount(array.ref());
    for (size_t i = 0; i < count; ++i) {
        const CVTypeRef dictionary = CVArrayGetValueAtIndex(array.ref(), i);
        if (!dictionary)
            CV_DEVICE_THROW("NULL value");
        std::map<std::string, std::string> entry;
        const size_t keys = CVDictionaryGetCount(dictionary);
        for (size_t k = 0; k < keys; ++k) {
            const CVStringRef key = CVDictionaryGetKeyAtIndex(dictionary, k);
            entry[requiredText(key)] = requiredText(key ? CVDictionaryGetObjectForKey(dictionary, key) : nullptr);
        }
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace Client
} // namespace CalvoraDevice
