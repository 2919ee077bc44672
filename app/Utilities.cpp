#include "Utilities.h"

#include <QStandardPaths>
#include <QSysInfo>
#include <QVersionNumber>

inline namespace HuemaroApp {

Utilities* Utilities::instance()
{
    static Utilities* utilities = new Utilities;
    return utilities;
}

bool Utilities::suspendScreenSaver()
{
    const std::optional<X11ScreenSaverSettings> current = X11ScreenSaver::read();
    if (!current)
        return false;
    if (current->timeout == 0)
        return true;
    X11ScreenSaverSettings off = *current;
    off.timeout = 0;
    if (!X11ScreenSaver::write(off))
        return false;
    savedScreenSaver = *current;
    screenSaverSuspended = true;
    return true;
}

bool Utilities::restoreScreenSaver()
{
    const std::optional<X11ScreenSaverSettings> current = X11ScreenSaver::read();
    if (!current)
        return false;
    if (!screenSaverSuspended || current->timeout != 0)
        return true;
    if (!X11ScreenSaver::write(savedScreenSaver))
        return false;
    screenSaverSuspended = false;
    return true;
}

bool Utilities::loadDesktopComposition()
{
    return false;
}

bool Utilities::isCompositionEnabled()
{
    return false;
}

void Utilities::setCompositionEnabled(bool)
{
}

int Utilities::osVersion()
{
    if (osVersionCode == kVersionUnknown) {
        osVersionCode = 1;
        minorVersionFlag = QVersionNumber::fromString(QSysInfo::kernelVersion()).minorVersion() >= 1;
    }
    return osVersionCode;
}

bool Utilities::minorVersionAboveZero()
{
    osVersion();
    return minorVersionFlag;
}

QString colorDirectory()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataHome.isEmpty() ? QString() : dataHome + QLatin1String("/icc/");
}

} // namespace HuemaroApp
