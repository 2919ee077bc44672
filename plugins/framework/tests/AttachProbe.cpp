// One plug-in process for the process tests:
//   devplugin_attach_probe <module> <hardware path>
// Attaches a simulated instrument at the path, runs the module's entry point
// (which runs the run loop itself) and, once this process has written the end of
// its connect to $TEST_DEVICE_CONNECT_TRACE, detaches the instrument again, so
// that the plug-in ends the process as on a real removal; with PROBE_END=die it
// sends the plug-in "DieAQuickDeath" instead.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <cvdevice/CVDeviceFramework.h>

#include "TestInstrument.h"

namespace {

std::string gPath;

bool connectEnded()
{
    const char* trace = std::getenv("TEST_DEVICE_CONNECT_TRACE");
    if (!trace)
        return false;
    std::ifstream lines(trace);
    const std::string wanted = "end " + std::to_string(getpid());
    for (std::string line; std::getline(lines, line);) {
        if (line == wanted)
            return true;
    }
    return false;
}

void sendDieAQuickDeath(CVStringRef path)
{
    const CVStringRef name = CVStringCreateWithCString("TestDevice");
    const CVStringRef commandName = CVStringCreateWithCString("DieAQuickDeath");
    const CVMutableDeviceRef device = CVDeviceCreate(name);
    CVDeviceSetPath(device, path);
    const CVDeviceCommandRef command = CVDeviceCommandCreate(commandName);
    if (const CVReceiptRef receipt = CVDeviceSendCommand(device, command))
        CVRelease(receipt);
    for (CVTypeRef object : {CVTypeRef(name), commandName, device, command})
        CVRelease(object);
}

void endOnceConnected(CFRunLoopTimerRef timer, void*)
{
    if (!connectEnded())
        return;
    CFRunLoopTimerInvalidate(timer);
    const CVStringRef path = CVStringCreateWithCString(gPath.c_str());
    const char* end = std::getenv("PROBE_END");
    if (end && std::string(end) == "die")
        sendDieAQuickDeath(path);
    else
        CVHardwareDetach(path);
    CVRelease(path);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module> <hardware path>\n", argv[0]);
        return 2;
    }
    gPath = argv[2];
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto entry =
        module ? reinterpret_cast<int (*)(int, const wchar_t*[])>(dlsym(module, "DevicePluginEntry")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    attachTestInstrument(gPath);
    const CFRunLoopTimerRef watch = CFRunLoopTimerCreate(0.05, true, &endOnceConnected, nullptr);
    CFRunLoopAddTimer(CVDeviceCenterGetRunLoop(CVDeviceCenterGetDistributedCenter()), watch);

    const std::string module8 = argv[1];
    const std::wstring path(gPath.begin(), gPath.end());
    const std::wstring modulePath(module8.begin(), module8.end());
    const wchar_t* arguments[] = {path.c_str(), modulePath.c_str()};
    return entry(2, arguments);
}
