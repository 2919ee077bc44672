#include "Common/AppVersion.h"

inline namespace HuemaroTray {

AppVersion::AppVersion(int major, int minor, int build, int fourth)
    : majorPart(major)
    , minorPart(minor)
    , buildPart(build)
    , fourthPart(fourth)
{
}

AppVersion AppVersion::current()
{
    return AppVersion(HUEMARO_TRAY_VERSION_MAJOR, HUEMARO_TRAY_VERSION_MINOR, HUEMARO_TRAY_VERSION_BUILD,
                      HUEMARO_TRAY_VERSION_FOURTH + 0);
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(majorPart).arg(minorPart).arg(buildPart);
}

} // namespace HuemaroTray
