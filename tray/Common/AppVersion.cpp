/*
 * Holds a four-part version and formats the first three parts, e.g. 2, 1, 40, 7 gives "2.1.40".
 */
#include "Common/AppVersion.h"

inline namespace HuemaroTray {

AppVersion::AppVersion(int major, int minor, int build, int fourth)
    : majorPart(major)
    , minorPart(minor)
    , buildPart(build)
    , fourthPart(fourth)
{
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(majorPart).arg(minorPart).arg(buildPart);
}

} // namespace HuemaroTray
