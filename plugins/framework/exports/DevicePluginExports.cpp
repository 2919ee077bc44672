// The two entry points every plug-in module exports; compiled into each module
// by huemaro_add_device_plugin(), so that CV_FRAMEWORK_VERSION is the one of the
// headers the module was built with.
#include <cvdevice/CVPluginModule.h>

#include "CalvoraDevice/DevicePluginEntry.h"

#define DEVICE_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

DEVICE_PLUGIN_EXPORT int DevicePluginEntry(int argc, const wchar_t* argv[])
{
    return CalvoraDevice::runDevicePluginEntry(argc, argv, &CalvoraDevice::createDevicePlugin, CV_FRAMEWORK_VERSION);
}

DEVICE_PLUGIN_EXPORT CVDictionaryRef DevicePluginCopyDeviceInfo()
{
    return CalvoraDevice::copyDevicePluginInfo(&CalvoraDevice::createDevicePlugin, CV_FRAMEWORK_VERSION);
}
