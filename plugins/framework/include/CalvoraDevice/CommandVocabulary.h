#pragma once

#include <cvdevice/CVResponseCodes.h>

// The words that clients and plug-ins share: commands, notifications, argument
// keys and values, status attributes and library properties; the response codes are the
// device framework's.
namespace CalvoraDevice {

// A command-response code: one of the response codes (cvdevice/CVResponseCodes.h).
using Error = int;

// What connect() reports; every value but 0 and 3 is a failure.
enum DevicePluginConnectResult : int {
    kDevicePluginConnected = 0,
    kDevicePluginConnectError = 1,
    kDevicePluginConnectFailed = 2,
    kDevicePluginBusyTryAgain = 3
};

// The exit code of a plug-in process whose instrument could not be connected.
constexpr int kDevicePluginRestartExitCode = -1020;

namespace Words {
// Default commands.
inline constexpr char GetCommands[] = "GetCommands";
inline constexpr char Poll[] = "Poll";
inline constexpr char PollLowerCase[] = "poll";
inline constexpr char Status[] = "Status";
inline constexpr char Disable[] = "Disable";
inline constexpr char Enable[] = "Enable";
inline constexpr char Quit[] = "Quit";
inline constexpr char Measure[] = "Measure";
inline constexpr char SetMode[] = "SetMode";
inline constexpr char Calibrate[] = "Calibrate";
inline constexpr char SetAttribute[] = "SetAttribute";
inline constexpr char Lock[] = "Lock";
inline constexpr char Unlock[] = "Unlock";
inline constexpr char ClearCalibration[] = "ClearCalibration";
inline constexpr char DieAQuickDeath[] = "DieAQuickDeath";
inline constexpr char Unproxy[] = "__Unproxy__";
// Notifications.
inline constexpr char BeginCalibrate[] = "BeginCalibrate";
inline constexpr char BeginMeasure[] = "BeginMeasure";
// Argument keys and values.
inline constexpr char Source[] = "source";
inline constexpr char Hardware[] = "hardware";
inline constexpr char Mode[] = "Mode";
inline constexpr char Key[] = "key";
inline constexpr char Value[] = "value";
// Status attributes.
inline constexpr char AutoCalibratesOnButtonPress[] = "AutoCalibratesOnButtonPress";
inline constexpr char DisplayName[] = "DisplayName";
inline constexpr char DevicePath[] = "DevicePath";
inline constexpr char DeviceProcessPID[] = "DeviceProcessPID";
inline constexpr char DeviceLogName[] = "DeviceLogName";
// Plug-in library properties.
inline constexpr char PluginDeviceName[] = "CVPluginDeviceName";
inline constexpr char PluginDeviceDisplayName[] = "CVPluginDeviceDisplayName";
inline constexpr char PluginSharedFamilyLockName[] = "CVDevicePluginSharedFamilyLockName";
inline constexpr char PluginVendorID[] = "CVDevicePluginVendorID";
inline constexpr char PluginProductID[] = "CVDevicePluginProductID";
inline constexpr char PluginDeviceClassX86[] = "CVDevicePluginDeviceClassx86";
inline constexpr char PluginDeviceClassX64[] = "CVDevicePluginDeviceClassx64";
} // namespace Words

} // namespace CalvoraDevice
