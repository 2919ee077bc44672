// The factory the plug-in's entry points call: one chart reader per process.
#include "CalvoraDevice/DevicePluginEntry.h"
#include "VuKadra.h"

CalvoraDevice::DevicePlugin* CalvoraDevice::createDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath)
{
    return new VuKadra(devicePath, pluginPath);
}
