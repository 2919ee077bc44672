// The X screen saver's timeout as the server holds it now; -1 without a server.
#pragma once

#include "X11ScreenSaver.h"

inline int screenSaverTimeout()
{
    const std::optional<X11ScreenSaverSettings> settings = X11ScreenSaver::read();
    return settings ? settings->timeout : -1;
}
