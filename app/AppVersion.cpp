/*
 * Holds the version numbers fixed at build time in one function-local instance; the string getters
 * only join those numbers, so every caller sees the same values.
 */
#include "AppVersion.h"

inline namespace HuemaroApp {

AppVersion* AppVersion::instance()
{
    static AppVersion version;
    return &version;
}

AppVersion::AppVersion()
    : majorNumber(HUEMARO_VERSION_MAJOR)
    , minorNumber(HUEMARO_VERSION_MINOR)
    , buildNumber(HUEMARO_VERSION_BUILD)
    , revisionNumber(HUEMARO_VERSION_REVISION)
    , read(true)
{
}

QString AppVersion::versionString() const
{
    return QStringLiteral("%1.%2.%3").arg(majorNumber).arg(minorNumber).arg(buildNumber);
}

QString AppVersion::fullVersionString() const
{
    return versionString() + QLatin1Char('.') + QString::number(revisionNumber);
}

} // namespace HuemaroApp
