#include "X11ScreenSaver.h"

// Xlib defines macros that clash with Qt names: Qt first.
#include <QByteArray>

#include <X11/Xlib.h>

inline namespace HuemaroApp {

namespace X11ScreenSaver {

namespace {

// One connection for the process, kept open: an X server that loses its last
// client resets, and the screen-saver settings with it. It is opened again
// when $DISPLAY names another server.
Display* connection()
{
    static Display* display = nullptr;
    static QByteArray displayName;
    const QByteArray wanted = qgetenv("DISPLAY");
    if (display && wanted == displayName)
        return display;
    if (display)
        XCloseDisplay(display);
    displayName = wanted;
    display = wanted.isEmpty() ? nullptr : XOpenDisplay(wanted.constData());
    return display;
}

} // namespace

std::optional<X11ScreenSaverSettings> read()
{
    Display* display = connection();
    if (!display)
        return std::nullopt;
    X11ScreenSaverSettings settings;
    XGetScreenSaver(display, &settings.timeout, &settings.interval, &settings.preferBlanking, &settings.allowExposures);
    return settings;
}

bool write(const X11ScreenSaverSettings& settings)
{
    Display* display = connection();
    if (!display)
        return false;
    XSetScreenSaver(display, settings.timeout, settings.interval, settings.preferBlanking, settings.allowExposures);
    // Wait for the server so that the setting is in force when we return.
    XSync(display, False);
    return true;
}

} // namespace X11ScreenSaver

} // namespace HuemaroApp
