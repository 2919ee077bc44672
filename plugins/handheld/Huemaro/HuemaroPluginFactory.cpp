// The factory the plug-in's entry points call: one instrument per process.
#include "CalvoraDevice/DevicePluginEntry.h"
#include "Huemaro.h"

CalvoraDevice::DevicePlugin* CalvoraDevice::createDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath)
{
    return new Huemaro(devicePath, pluginPath);
}
