// The ICC Profiles in X convention: the profile's bytes on the root window.
#include "display_backend/x_connection.h"
#include "vireon/display_backend.h"

#include <X11/Xatom.h>

#include <cstdlib>

namespace vireon {

// With DISPLAY unset or empty there is no X server to publish to, and that counts as success.
bool publishIccProfileAtom(int display, const std::vector<uint8_t>& profile, std::string& message)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return true;
    XConnection connection = XConnection::open(message);
    if (!connection.get())
        return false;
    Display* dpy = connection.get();
    // Display 0 uses _ICC_PROFILE; any other display uses _ICC_PROFILE_ followed by its index,
    // such as _ICC_PROFILE_1.
    const std::string atomName = display == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(display);
    XErrorTrap trap(dpy);
    const Atom atom = XInternAtom(dpy, atomName.c_str(), False);
    // The profile replaces the root window's property as 8-bit CARDINAL data, byte for byte. X
    // errors raised meanwhile are collected by the trap and checked next.
    XChangeProperty(dpy, DefaultRootWindow(dpy), atom, XA_CARDINAL, 8, PropModeReplace, profile.data(),
                    static_cast<int>(profile.size()));
    if (trap.failed()) {
        message = "the X server refused " + atomName;
        return false;
    }
    return true;
}

} // namespace vireon
