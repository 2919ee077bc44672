// The factory the plug-in's entry points call: one table per process.
#include "CalvoraDevice/DevicePluginEntry.h"
#include "VuIO.h"

CalvoraDevice::DevicePlugin* CalvoraDevice::createDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath)
{
    return new VuIO(devicePath, pluginPath);
}
