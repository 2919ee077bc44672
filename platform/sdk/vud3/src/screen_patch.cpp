#include "screen_patch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace vud3sim {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The 8-bit value of one channel of a pixel, from the image's channel mask.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & (1ul << shift)))
        ++shift;
    const unsigned long maximum = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
}

// Xlib's own handler ends the process; a failed read only fails the reading.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

std::optional<std::vector<Rgb>> screenPatch(int x, int y, int halfSide)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    const int screen = DefaultScreen(display.get());
    const int left = std::max(0, x - halfSide);
    const int top = std::max(0, y - halfSide);
    const int right = std::min(DisplayWidth(display.get(), screen) - 1, x + halfSide);
    const int bottom = std::min(DisplayHeight(display.get(), screen) - 1, y + halfSide);
    if (right < left || bottom < top)
        return std::nullopt;
    const unsigned width = static_cast<unsigned>(right - left + 1);
    const unsigned height = static_cast<unsigned>(bottom - top + 1);
    const auto previousHandler = XSetErrorHandler(ignoreError);
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display.get(), RootWindow(display.get(), screen), left, top, width, height, AllPlanes, ZPixmap));
    XSetErrorHandler(previousHandler);
    if (!image)
        return std::nullopt;
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (unsigned row = 0; row < height; ++row) {
        for (unsigned column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image.get(), static_cast<int>(column), static_cast<int>(row));
            pixels.push_back(
                {channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)});
        }
    }
    return pixels;
}

} // namespace vud3sim
