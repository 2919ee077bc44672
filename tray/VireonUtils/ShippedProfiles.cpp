#include "ShippedProfiles.h"

#include <QCoreApplication>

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
