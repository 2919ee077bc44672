// The X server's screen-saver settings (what `xset s` shows), read and
// written over a connection of our own to $DISPLAY. Used from one thread.
#pragma once

#include <optional>

inline namespace HuemaroApp {

struct X11ScreenSaverSettings {
    int timeout = 0; // seconds; 0 means the saver is off
    int interval = 0;
    int preferBlanking = 0;
    int allowExposures = 0;
};

namespace X11ScreenSaver {

// Nothing when no X server is reachable.
std::optional<X11ScreenSaverSettings> read();
bool write(const X11ScreenSaverSettings& settings);

} // namespace X11ScreenSaver

} // namespace HuemaroApp
