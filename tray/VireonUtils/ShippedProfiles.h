// The profiles that ship with the tray program, in its data's "Profiles"
// folder (TrayDataFolders). The build makes them (tray/Profiles).
#pragma once

#include <QString>

inline namespace HuemaroTray {

namespace ShippedProfiles {

// The Lab identity profile "Lab-Profile.icm".
QString labProfilePath();
// "sRGB-Profile.icc".
QString srgbProfilePath();
// "CMYK-Profile.icc", a printer profile.
QString cmykProfilePath();

} // namespace ShippedProfiles

} // namespace HuemaroTray
