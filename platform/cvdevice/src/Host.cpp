// The plug-in host and the calls that reach the broker from outside a centre.
#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "BrokerConnection.h"
#include "Coder.h"
#include "DeviceCenter.h"
#include "HardwareSource.h"
#include "cvdevice/CVDeviceBroker.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVPluginModule.h"

using namespace cvd;

namespace {

// A module that cannot be loaded or has no entry point.
constexpr int kHostModuleUnusable = 2;

using DevicePluginEntryFunction = decltype(&DevicePluginEntry);

std::wstring wide(const char* text)
{
    std::mbstate_t state{};
    std::wstring out;
    const char* at = text;
    for (size_t left = std::strlen(text); left > 0;) {
        wchar_t c;
        size_t used = std::mbrtowc(&c, at, left, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            c = static_cast<wchar_t>(static_cast<unsigned char>(*at)); // keep a stray byte as is
            used = 1;
            state = std::mbstate_t{};
        }
        out.push_back(c);
        at += used;
        left -= used;
    }
    return out;
}

} // namespace

extern "C" {

void CVDeviceCenterExitProcess(int code)
{
    CVLogInfo("exiting with code %d\n", code);
    if (BrokerConnection* broker = processBrokerConnection()) {
        CVResult result = broker->reportExit(code);
        if (result != kCVSuccess)
            CVLogError("the broker did not take the exit code %d (%d)\n", code, result);
    }
    std::exit(code);
}

CVResult CVDeviceBrokerAttachHardware(CVDictionaryRef description)
{
    if (!checked<DictionaryObject>(description))
        return CVGetLastError();
    wire::Frame frame;
    frame.type = wire::Type::Attach;
    if (!encodeObject(description, frame.envelope.payload))
        return setLastError(kCVErrorInvalidArgument);
    return setLastError(requestOnce(frame));
}

CVResult CVDeviceBrokerDetachHardware(CVStringRef path)
{
    if (!checked<StringObject>(path))
        return CVGetLastError();
    wire::Frame frame;
    frame.type = wire::Type::Detach;
    frame.text = stringText(path);
    return setLastError(requestOnce(frame));
}

int CVDeviceHostMain(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module.cvdevice> <hardware path>\n", argc > 0 ? argv[0] : "cvdevicehost");
        return 2;
    }
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* modulePath = argv[1];
    const char* hardwarePath = argv[2];
    takeHardwareFromBroker();
    becomeHost(hardwarePath);
    distributedCenter(); // connects to the broker as the host of the path
    BrokerConnection* broker = processBrokerConnection();
    if (!broker || !broker->connect()) {
        CVLogError("cvdevicehost: no broker for %s\n", hardwarePath);
        return 1;
    }
    if (!attachDescribedHardware(broker->hostDescription()))
        CVDeviceCenterExitProcess(kHostModuleUnusable);

    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<DevicePluginEntryFunction>(dlsym(module, "DevicePluginEntry")) : nullptr;
    if (!entry) {
        CVLogError("cvdevicehost: cannot use %s: %s\n", modulePath, dlerror());
        CVDeviceCenterExitProcess(kHostModuleUnusable);
    }
    const std::wstring path = wide(hardwarePath);
    const std::wstring plugin = wide(modulePath);
    const wchar_t* arguments[] = {path.c_str(), plugin.c_str()};
    CVLogInfo("cvdevicehost: %s serves %s\n", modulePath, hardwarePath);
    CVDeviceCenterExitProcess(entry(2, arguments));
}

} // extern "C"
