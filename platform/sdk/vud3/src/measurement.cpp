#include "measurement.h"

#include "screen_patch.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <map>
#include <random>

namespace vud3sim {

namespace {

// The sensor sees a square of 9 x 9 pixels at the centre of its display.
constexpr int patchHalfSide = 4;

std::optional<std::vector<Rgb>> pixelsUnder(const huemaro::sim::Display& display, const std::optional<Rgb>& displayed)
{
    if (displayed)
        return std::vector<Rgb>{*displayed};
    const huemaro::sim::Rect& rect = display.rect;
    return screenPatch(rect.x + rect.width / 2, rect.y + rect.height / 2, patchHalfSide);
}

} // namespace

std::optional<Reading> measureScreen(const Device& device, const std::optional<Rgb>& displayed)
{
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation || device.display < 0 || device.display >= static_cast<int>(simulation->displays().size()))
        return std::nullopt;
    const huemaro::sim::Display& display = simulation->displays()[device.display];
    const std::optional<std::vector<Rgb>> pixels = pixelsUnder(display, displayed);
    if (!pixels || pixels->empty())
        return std::nullopt;

    // The sensor adds up the light of the whole patch and is noisy once per
    // reading, not once per pixel.
    std::map<std::array<uint8_t, 3>, int> counts;
    for (const Rgb& pixel : *pixels)
        ++counts[{pixel.r, pixel.g, pixel.b}];
    const huemaro::sim::Ramp ramp = simulation->card().ramp(device.display);
    huemaro::sim::Xyz sum;
    for (const auto& [rgb, count] : counts) {
        const huemaro::sim::Xyz xyz = simulation->xyzForPixel(device.display, rgb[0], rgb[1], rgb[2], ramp, false);
        sum.X += xyz.X * count;
        sum.Y += xyz.Y * count;
        sum.Z += xyz.Z * count;
    }
    const double n = static_cast<double>(pixels->size());
    // Callers hold the state lock, which keeps the generator to one thread.
    static std::mt19937_64 random(0x5d3);
    const huemaro::sim::Xyz reading = display.model.withNoise({sum.X / n, sum.Y / n, sum.Z / n}, random);
    return Reading{reading.X, reading.Y, reading.Z};
}

std::optional<Reading> measureRoom(const Device&)
{
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation)
        return std::nullopt;
    const huemaro::sim::Ambient& ambient = simulation->ambient();
    return Reading{ambient.lux, ambient.chromaticity.x, ambient.chromaticity.y};
}

} // namespace vud3sim
