#include "measurement.h"

#include "sim/simulation.h"
#include "simkit/screen_light.h"

#include <random>

namespace vud3sim {

std::optional<Reading> measureScreen(const Device& device, const std::optional<Rgb>& displayed)
{
    std::optional<simkit::Rgb> pixel;
    if (displayed)
        pixel = simkit::Rgb{displayed->r, displayed->g, displayed->b};
    // Callers hold the state lock, which keeps the generator to one thread.
    static std::mt19937_64 random(0x5d3);
    // The colorimeter integrates over its integration time, in seconds.
    const std::optional<huemaro::sim::Xyz> light =
        simkit::lightUnder(device.display, pixel, random, device.integrationTime);
    if (!light)
        return std::nullopt;
    return Reading{light->X, light->Y, light->Z};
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
