// A borderless window of one colour on the X screen, for the instrument to read.
#ifndef VUD3SDK_TESTS_COLOUR_WINDOW_H
#define VUD3SDK_TESTS_COLOUR_WINDOW_H

#include <X11/Xlib.h>

namespace {

// Deleter for std::unique_ptr<Display>, so the X connection is closed when its owner goes away.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A borderless window filled with one colour, shown until destroyed.
class ColourWindow {
public:
    ColourWindow(Display* display, int x, int y, unsigned width, unsigned height, int r, int g, int b)
        : mDisplay(display)
    {
        const int screen = DefaultScreen(display);
        XColor colour{};
        // Multiplying by 257 widens 0..255 to X's 0..65535: 255 × 257 = 65535 and 128 × 257 =
        // 32896.
        colour.red = static_cast<unsigned short>(r * 257);
        colour.green = static_cast<unsigned short>(g * 257);
        colour.blue = static_cast<unsigned short>(b * 257);
        XAllocColor(display, DefaultColormap(display, screen), &colour);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = colour.pixel;
        // override_redirect keeps the window manager from decorating or moving the window, so it
        // stays exactly at x, y with the given size.
        attributes.override_redirect = True;
        mWindow = XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XSelectInput(display, mWindow, ExposureMask);
        XMapRaised(display, mWindow);
        XEvent event;
        // Blocks until the first Expose event, so the colour is on screen before the constructor
        // returns and a reading taken next sees it.
        XWindowEvent(display, mWindow, ExposureMask, &event); // painted
        XSync(display, False);
    }
    ~ColourWindow()
    {
        XDestroyWindow(mDisplay, mWindow);
        // The sync makes the window leave the screen before the code that follows reads it.
        XSync(mDisplay, False);
    }

private:
    // Not owned: the display must outlive the window.
    Display* mDisplay;
    Window mWindow;
};

} // namespace

#endif
