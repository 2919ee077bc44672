// Keeps the screen saver away while the tray measures, through the desktop's
// org.freedesktop.ScreenSaver service on the session bus: suspend takes an
// inhibition, restore gives back the one this object took. Without the
// service nothing is suspended and nothing needs restoring.
#pragma once

#include <QtGlobal>

inline namespace HuemaroTray {

class ScreenSaver {
public:
    ScreenSaver() = default;
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;
    // A held inhibition is given back.
    ~ScreenSaver();

    // True when the service took the inhibition (or one is already held).
    bool suspendScreenSaver();
    // Gives back the inhibition taken by suspendScreenSaver, if any.
    void restoreScreenSaver();
    bool isSuspended() const { return suspended; }

private:
    bool suspended = false;
    quint32 cookie = 0;
};

} // namespace HuemaroTray
