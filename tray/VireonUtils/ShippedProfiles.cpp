/*
 * Builds the full paths of the profiles shipped with the tray by joining its profiles data folder,
 * a slash and a fixed file name.
 */
#include "VireonUtils/ShippedProfiles.h"

#include "Common/TrayDataFolders.h"

inline namespace HuemaroTray {

namespace {

QString shipped(const char* name)
{
    return TrayDataFolders::profiles() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

namespace ShippedProfiles {

QString labProfilePath()
{
    return shipped("Lab-Profile.icm");
}

QString srgbProfilePath()
{
    return shipped("sRGB-Profile.icc");
}

QString cmykProfilePath()
{
    return shipped("CMYK-Profile.icc");
}

} // namespace ShippedProfiles

} // namespace HuemaroTray
