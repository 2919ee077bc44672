#pragma once

#include <cvdevice/CVBase.h>

#include "CalvoraDevice/DevicePlugin.h"

namespace CalvoraDevice {

// Each plug-in module defines this: it builds the module's device class.
DevicePlugin* createDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath);

using DevicePluginFactory = DevicePlugin* (*)(CVStringRef devicePath, CVStringRef pluginPath);

// The exit code of a module built against another framework version (the
// host's code for a module it cannot use).
constexpr int kDevicePluginWrongFrameworkExitCode = 2;

// The work of the exported DevicePluginEntry: argv[0] the hardware path, argv[1]
// the module's path, argv[2] optionally "-norunloop". builtAgainst is the
// CV_FRAMEWORK_VERSION the module was compiled with; a module of another
// version than the running framework's builds no plug-in and ends with
// kDevicePluginWrongFrameworkExitCode, saying why in the log. Returns the exit
// code (1 for fewer than two arguments).
int runDevicePluginEntry(int argc, const wchar_t* argv[], DevicePluginFactory factory, int builtAgainst);

// The work of the exported DevicePluginCopyDeviceInfo: a new dictionary, empty
// for a module of another framework version.
CVDictionaryRef copyDevicePluginInfo(DevicePluginFactory factory, int builtAgainst);

} // namespace CalvoraDevice
