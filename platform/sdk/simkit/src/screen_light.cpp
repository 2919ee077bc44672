#include "simkit/screen_light.h"

#include "sim/panel_response.h"
#include "sim/simulation.h"
#include "sim/virtual_card.h"
#include "simkit/screen_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace simkit {

namespace {

// The integration the simulation waits for at most, so that a test that sets
// a long one does not stall.
constexpr double kLongestIntegrationMs = 2000.0;

// The light of the pixels under the sensor, through the display's ramp and
// model: the sensor adds up the light of the whole patch.
huemaro::sim::Xyz meanLight(const huemaro::sim::Simulation& simulation, int display, const huemaro::sim::Ramp& ramp,
                            const std::vector<Rgb>& pixels)
{
    std::map<Rgb, int> counts;
    for (const Rgb& pixel : pixels)
        ++counts[pixel];
    huemaro::sim::Xyz sum;
    for (const auto& [rgb, count] : counts) {
        const huemaro::sim::Xyz xyz = simulation.xyzForPixel(display, rgb[0], rgb[1], rgb[2], ramp, false);
        sum.X += xyz.X * count;
        sum.Y += xyz.Y * count;
        sum.Z += xyz.Z * count;
    }
    const double n = static_cast<double>(pixels.size());
    return {sum.X / n, sum.Y / n, sum.Z / n};
}

// The mean light the panel sends over the integration window that opens now,
// with the panel's way toward each colour the screen showed.
std::optional<huemaro::sim::Xyz> integratedLight(const huemaro::sim::Simulation& simulation, int display,
                                                 double integrationMs)
{
    const huemaro::sim::Display& screen = simulation.displays()[static_cast<size_t>(display)];
    std::shared_ptr<ScreenWatch> watch =
        ScreenWatch::around(screen.rect.x + screen.rect.width / 2, screen.rect.y + screen.rect.height / 2);
    if (!watch)
        return std::nullopt;
    const std::optional<uint32_t> opened = watch->now();
    if (!opened)
        return std::nullopt;
    const double windowMs = std::clamp(integrationMs, 0.0, kLongestIntegrationMs);
    if (windowMs > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(windowMs));
        // Every change drawn during the window is recorded after this.
        if (!watch->now())
            return std::nullopt;
    }
    const huemaro::sim::Ramp ramp = simulation.card().ramp(display);
    huemaro::sim::PanelResponse panel(screen.model.responseMs);
    for (const ScreenWatch::Change& change : watch->changes()) {
        // Server times wrap at 32 bits: count from the window's opening.
        const double ms = static_cast<int32_t>(change.serverMs - *opened);
        panel.change(ms, meanLight(simulation, display, ramp, change.pixels));
    }
    return windowMs > 0.0 ? panel.meanLight(0.0, windowMs) : panel.lightAt(0.0);
}

} // namespace

std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed, std::mt19937_64& random,
                                            double integrationSeconds)
{
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation || display < 0 || display >= static_cast<int>(simulation->displays().size()))
        return std::nullopt;
    const huemaro::sim::Display& screen = simulation->displays()[static_cast<size_t>(display)];
    // A colour set by a test has always been there.
    const std::optional<huemaro::sim::Xyz> light =
        displayed ? meanLight(*simulation, display, simulation->card().ramp(display), {*displayed})
                  : integratedLight(*simulation, display, integrationSeconds * 1000.0);
    if (!light)
        return std::nullopt;
    // The sensor is noisy once per reading, not once per pixel.
    return screen.model.withNoise(*light, random);
}

std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed)
{
    static std::mutex mutex;
    static std::mt19937_64 random(0x5be);
    std::lock_guard<std::mutex> lock(mutex);
    return lightUnder(display, displayed, random, 0.0);
}

} // namespace simkit
