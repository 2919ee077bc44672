// The test's X screen: a connection that outlives the windows a test looks at,
// and the colour of one pixel. Xlib's macros clash with Qt names: include this
// after the Qt headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Screen {

// Windows come and go while a test looks at them: a request about a window
// that is gone fails quietly instead of ending the test program.
inline ::Display* openDisplay()
{
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(nullptr);
}

// The colour of the screen at that point, 0xRRGGBB; -1 without a server.
inline long screenPixel(int x, int y)
{
    ::Display* display = openDisplay();
    if (!display)
        return -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    const long pixel = image ? long(XGetPixel(image, 0, 0) & 0xFFFFFF) : -1;
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return pixel;
}

} // namespace X11Screen
