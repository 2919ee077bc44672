#include "VireonUtils/ShippedProfiles.h"

#include <QCoreApplication>

inline namespace HuemaroTray {

namespace {

QString shipped(const char* name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Profiles/") + QLatin1String(name);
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
