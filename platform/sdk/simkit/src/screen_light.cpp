#include "simkit/screen_light.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace simkit {

namespace {

// The sensor sees a square of 9 x 9 pixels at the centre of its display.
constexpr int kPatchHalfSide = 4;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & (1ul << shift)))
        ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<uint8_t>((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
}

// Xlib's own handler ends the process; a failed read only fails the reading.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

std::optional<std::vector<Rgb>> screenPatch(int x, int y)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    const int screen = DefaultScreen(display.get());
    const int left = std::max(0, x - kPatchHalfSide);
    const int top = std::max(0, y - kPatchHalfSide);
    const int right = std::min(DisplayWidth(display.get(), screen) - 1, x + kPatchHalfSide);
    const int bottom = std::min(DisplayHeight(display.get(), screen) - 1, y + kPatchHalfSide);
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
    for (unsigned row = 0; row < height; ++row) {
        for (unsigned column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image.get(), static_cast<int>(column), static_cast<int>(row));
            pixels.push_back(
                {channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)});
        }
    }
    return pixels;
}

} // namespace

std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed, std::mt19937_64& random)
{
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation || display < 0 || display >= static_cast<int>(simulation->displays().size()))
        return std::nullopt;
    const huemaro::sim::Display& screen = simulation->displays()[static_cast<size_t>(display)];
    std::optional<std::vector<Rgb>> pixels;
    if (displayed)
        pixels = std::vector<Rgb>{*displayed};
    else
        pixels = screenPatch(screen.rect.x + screen.rect.width / 2, screen.rect.y + screen.rect.height / 2);
    if (!pixels || pixels->empty())
        return std::nullopt;

    // The sensor adds up the light of the whole patch and is noisy once per
    // reading, not once per pixel.
    std::map<Rgb, int> counts;
    for (const Rgb& pixel : *pixels)
        ++counts[pixel];
    const huemaro::sim::Ramp ramp = simulation->card().ramp(display);
    huemaro::sim::Xyz sum;
    for (const auto& [rgb, count] : counts) {
        const huemaro::sim::Xyz xyz = simulation->xyzForPixel(display, rgb[0], rgb[1], rgb[2], ramp, false);
        sum.X += xyz.X * count;
        sum.Y += xyz.Y * count;
        sum.Z += xyz.Z * count;
    }
    const double n = static_cast<double>(pixels->size());
    return screen.model.withNoise({sum.X / n, sum.Y / n, sum.Z / n}, random);
}

std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed)
{
    static std::mutex mutex;
    static std::mt19937_64 random(0x5be);
    std::lock_guard<std::mutex> lock(mutex);
    return lightUnder(display, displayed, random);
}

} // namespace simkit
