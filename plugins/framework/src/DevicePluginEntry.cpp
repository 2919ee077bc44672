#include "CalvoraDevice/DevicePluginEntry.h"

#include <cwchar>
#include <memory>

#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

namespace CalvoraDevice {

namespace {

constexpr wchar_t kNoRunLoopOption[] = L"-norunloop";

bool builtForThisFramework(int builtAgainst)
{
    if (builtAgainst == CVGetFrameworkVersion())
        return true;
    CVLogError("[DevicePluginEntry] - the module was built against device framework version %d, this framework is "
               "version %d; the module must be rebuilt\n",
               builtAgainst, CVGetFrameworkVersion());
    return false;
}

} // namespace

int __InternalDevicePluginRunWithInstance(DevicePlugin* plugin, int argc, const wchar_t* argv[])
{
    if (!plugin)
        return 1;
    if (argc == 3 && argv[2] && std::wcscmp(argv[2], kNoRunLoopOption) == 0)
        plugin->startWithoutRunLoop();
    else
        plugin->start();
    CVLogInfo("[DevicePluginEntry] - Exiting with code %d\n", plugin->exitCodeValue());
    return plugin->exitCodeValue();
}

int runDevicePluginEntry(int argc, const wchar_t* argv[], DevicePluginFactory factory, int builtAgainst)
{
    if (argc < 2 || !argv || !argv[0] || !argv[1])
        return 1;
    if (!builtForThisFramework(builtAgainst))
        return kDevicePluginWrongFrameworkExitCode;
    const CVStringRef devicePath = CVStringCreateWithWideCString(argv[0]);
    const CVStringRef pluginPath = CVStringCreateWithWideCString(argv[1]);
    // The plug-in lives until the process ends, whichever way it ends.
    DevicePlugin* const plugin = factory(devicePath, pluginPath);
    for (CVStringRef path : {devicePath, pluginPath}) {
        if (path)
            CVRelease(path);
    }
    return __InternalDevicePluginRunWithInstance(plugin, argc, argv);
}

CVDictionaryRef copyDevicePluginInfo(DevicePluginFactory factory, int builtAgainst)
{
    if (!builtForThisFramework(builtAgainst))
        return CVDictionaryCreate();
    const std::unique_ptr<DevicePlugin> plugin(factory(nullptr, nullptr));
    return plugin ? CVDictionaryCreateCopy(plugin->deviceInfoDictionary()) : CVDictionaryCreate();
}

} // namespace CalvoraDevice
