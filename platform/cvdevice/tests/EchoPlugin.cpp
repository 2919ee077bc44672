// A small plug-in module for the broker's tests, written against the C
// interface alone. It serves the device its properties name on the instrument
// it was started for and answers:
//   "Echo" (code, text)  a response with that code and message
//   "SetMode" (mode)     publishes the mode, then answers 0
//   "Hang"               never answers
//   "Block"              stops its run loop for good (a plug-in that hangs)
//   "Exit" (code)        ends the process with that status, unreported (as
//                        a library that calls exit() ends it)
// It matches the instruments of the device class its properties name.
// An instrument whose serial number is "fail-connect" cannot be connected:
// the process ends with the restart code -1020. A removal ends it with 0,
// unless its properties say it handles disconnection: then it reports the
// device disconnected and waits for the instrument to come back.
#include <unistd.h>

#include <string>
#include <thread>

#include <cvdevice/CVDeviceFramework.h>
#include <cvdevice/CVPluginModule.h>

namespace {

constexpr int kRestartExitCode = -1020;

struct EchoPlugin {
    CVDeviceCenterRef center = nullptr;
    CVStringRef path = nullptr;
    CVMutableDeviceRef record = nullptr;
    CVHardwareManagerRef manager = nullptr;
    bool handlesDisconnection = false;
};

std::string text(CVTypeRef string)
{
    const char* c = string && CVGetTypeID(string) == CVStringGetTypeID() ? CVStringGetCString(string) : nullptr;
    return c ? c : "";
}

CVTypeRef argument(CVDeviceCommandRef command, const char* key)
{
    CVStringRef name = CVConstStringCreateWithCString(key);
    return CVDeviceCommandGetArgument(command, name);
}

void answer(CVDeviceCommandRef command, int code, const std::string& message)
{
    CVDeviceCommandResponseRef response = CVDeviceCommandResponseCreate(command);
    CVDeviceCommandResponseSetCode(response, code);
    CVStringRef messageString = CVStringCreateWithCString(message.c_str());
    CVDeviceCommandResponseSetMessage(response, messageString);
    CVDeviceCommandResponsePost(response);
    CVRelease(messageString);
    CVRelease(response);
}

void received(void* context, CVDeviceCommandRef command)
{
    auto* plugin = static_cast<EchoPlugin*>(context);
    const std::string name = text(CVDeviceCommandGetCommandName(command));
    if (name == "Echo") {
        answer(command, static_cast<int>(CVStringGetIntegerValue(argument(command, "code"))),
               text(argument(command, "text")));
    } else if (name == "SetMode") {
        CVDeviceSetMode(plugin->record, argument(command, "mode"));
        CVDevicePostStatus(plugin->record);
        answer(command, 0, std::string());
    } else if (name == "Exit") {
        ::_exit(static_cast<int>(CVStringGetIntegerValue(argument(command, "code"))));
    } else if (name == "Block") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

void publishConnected(EchoPlugin& plugin, bool connected)
{
    CVDeviceSetConnected(plugin.record, connected);
    CVDeviceSetAvailable(plugin.record, connected);
    CVDevicePostStatus(plugin.record);
}

void matched(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context)
{
    auto* plugin = static_cast<EchoPlugin*>(context);
    if (CVStringCompare(CVHardwareDeviceGetPath(device), plugin->path, 1) != 0)
        return;
    if (text(CVHardwareDeviceGetSerialNumber(device)) == "fail-connect")
        CVDeviceCenterExitProcess(kRestartExitCode);
    CVDeviceSetSerialNumber(plugin->record, CVHardwareDeviceGetSerialNumber(device));
    CVDeviceSetEnabled(plugin->record, true);
    publishConnected(*plugin, true);
}

void removed(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context)
{
    auto* plugin = static_cast<EchoPlugin*>(context);
    if (CVStringCompare(CVHardwareDeviceGetPath(device), plugin->path, 1) != 0)
        return;
    if (!plugin->handlesDisconnection)
        CVDeviceCenterExitProcess(0);
    publishConnected(*plugin, false);
}

CVTypeRef property(CVLibraryRef library, const char* key)
{
    return CVLibraryCopyPropertyForKey(library, CVConstStringCreateWithCString(key));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int DevicePluginEntry(int argc, const wchar_t* argv[])
{
    if (argc < 2)
        return 1;
    static EchoPlugin plugin;
    plugin.center = CVDeviceCenterGetDistributedCenter();
    plugin.path = CVStringCreateWithWideCString(argv[0]);
    CVStringRef modulePath = CVStringCreateWithWideCString(argv[1]);
    CVLibraryRef library = CVLibraryCreateWithPath(modulePath);
    CVRelease(modulePath);
    CVTypeRef name = property(library, "CVPluginDeviceName");
    if (CVTypeRef keeps = property(library, "CVHardwareHandlesDisconnection")) {
        plugin.handlesDisconnection = CVNumberGetBoolean(keeps);
        CVRelease(keeps);
    }
    plugin.record = CVDeviceCreate(name);
    CVDeviceSetAttributeForKey(plugin.record, kCVDeviceAttributeDevicePath, plugin.path);
    CVStringRef pid = CVStringCreateWithFormat("%d", static_cast<int>(getpid()));
    CVDeviceSetAttributeForKey(plugin.record, kCVDeviceAttributeDeviceProcessPID, pid);
    CVRelease(pid);
    CVDeviceCenterRegisterSourceNameAsServer(plugin.center, plugin.path);
    CVDeviceCenterRegisterCommandObserver(plugin.center, &plugin, name, received, 1);

    // Its instruments are those of the device class in its properties.
    plugin.manager = CVHardwareManagerCreate();
    CVTypeRef deviceClass = property(library, "CVDevicePluginDeviceClassx64");
    CVMutableDictionaryRef criteria = CVDictionaryCreate();
    if (deviceClass)
        CVDictionarySetObjectForKey(criteria, kCVHardwareDeviceClass, deviceClass);
    CVHardwareManagerSetDeviceMatchingCriteria(plugin.manager, criteria);
    for (CVTypeRef object : {CVTypeRef(criteria), deviceClass, CVTypeRef(library), name})
        if (object)
            CVRelease(object);
    CVHardwareManagerSetMatchCallback(plugin.manager, matched, &plugin);
    CVHardwareManagerSetRemovalCallback(plugin.manager, removed, &plugin);
    CVHardwareManagerOpen(plugin.manager);
    CVDeviceCenterRunLoop(plugin.center);
    return 0;
}
