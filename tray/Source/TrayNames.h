// Process-wide names of the tray agent.
#pragma once

inline namespace HuemaroTray {

namespace TrayNames {

// The program's desktop and autostart entry ("<name>.desktop"), which desktops
// match its windows and notifications to.
inline constexpr char kDesktopFileName[] = "com.calvora.HuemaroBellunTray";

} // namespace TrayNames

} // namespace HuemaroTray
