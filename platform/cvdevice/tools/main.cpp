// cvdevice-attach: attaches or detaches an instrument in the broker's hardware
// list (starting the broker when none runs).
//   cvdevice-attach attach Path=<hardware path> [Key=value ...]
//   cvdevice-attach detach <hardware path>
// Keys are the hardware description's ("Path", "DeviceClass", "SerialNumber",
// "VendorID", "ProductID", "ParentPath"); values of "VendorID" and "ProductID"
// are numbers (decimal or 0x hex).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cvdevice/CVDeviceFramework.h>

namespace {

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s attach Path=<hardware path> [DeviceClass=... SerialNumber=... VendorID=n ProductID=n "
                 "ParentPath=...]\n       %s detach <hardware path>\n",
                 program, program);
    return 2;
}

bool isNumberKey(const std::string& key)
{
    return key == "VendorID" || key == "ProductID";
}

// Adds one Key=value argument; false when it is not of that form.
bool addEntry(CVMutableDictionaryRef description, const char* argument)
{
    const char* equals = std::strchr(argument, '=');
    if (!equals || equals == argument)
        return false;
    const std::string key(argument, equals);
    const char* value = equals + 1;
    CVStringRef keyString = CVStringCreateWithCString(key.c_str());
    CVTypeRef object;
    if (isNumberKey(key)) {
        char* end = nullptr;
        const long long number = std::strtoll(value, &end, 0);
        if (!*value || *end) {
            CVRelease(keyString);
            return false;
        }
        object = CVNumberCreateWithInteger(number);
    } else {
        object = CVStringCreateWithCString(value);
    }
    CVDictionarySetObjectForKey(description, keyString, object);
    CVRelease(keyString);
    CVRelease(object);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return usage(argv[0]);
    const std::string action = argv[1];
    CVResult result;
    if (action == "attach") {
        CVMutableDictionaryRef description = CVDictionaryCreate();
        for (int i = 2; i < argc; ++i)
            if (!addEntry(description, argv[i])) {
                std::fprintf(stderr, "%s: not Key=value (or not a number): %s\n", argv[0], argv[i]);
                CVRelease(description);
                return 2;
            }
        result = CVDeviceBrokerAttachHardware(description);
        CVRelease(description);
    } else if (action == "detach" && argc == 3) {
        CVStringRef path = CVStringCreateWithCString(argv[2]);
        result = CVDeviceBrokerDetachHardware(path);
        CVRelease(path);
    } else {
        return usage(argv[0]);
    }
    if (result != kCVSuccess) {
        std::fprintf(stderr, "%s: %s failed (%d)\n", argv[0], action.c_str(), result);
        return 1;
    }
    return 0;
}
