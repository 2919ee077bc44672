// The X11 tests' stand-in for a desktop session.
#pragma once

#include <X11/Xlib.h>

namespace test {

// Xvfb resets, forgetting root properties and refusing connections for a moment,
// whenever its last client leaves. A desktop always keeps a client connected; the
// tests keep this one open from start to exit.
inline Display* desktop()
{
    static Display* const connection = XOpenDisplay(nullptr);
    return connection;
}

} // namespace test
