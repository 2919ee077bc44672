#include "simkit/spectral_reading.h"

#include "sim/spectral_scene.h"

#include <algorithm>

namespace simkit {

using huemaro::sim::SpectralScene;
using huemaro::sim::Spectrum;
using huemaro::sim::Xyz;

std::optional<Spectrum> emittedSpectrum(int display, const std::optional<Rgb>& displayed)
{
    const std::optional<Xyz> xyz = lightUnder(display, displayed);
    auto scene = SpectralScene::fromEnvironment();
    if (!xyz || !scene)
        return std::nullopt;
    return scene->displayRadiance(display, *xyz);
}

std::optional<Spectrum> reflectedSpectrum(const std::string& surface)
{
    auto scene = SpectralScene::fromEnvironment();
    const Spectrum* reflectance = scene ? scene->surface(surface) : nullptr;
    if (!reflectance)
        return std::nullopt;
    return *reflectance;
}

std::optional<Spectrum> ambientSpectrum()
{
    auto scene = SpectralScene::fromEnvironment();
    if (!scene)
        return std::nullopt;
    return scene->ambientIrradiance();
}

huemaro::sim::Lab labOf(Light light, const Spectrum& spectrum)
{
    if (light == Light::Reflected)
        return huemaro::sim::labD50(huemaro::sim::reflectedXyz(spectrum));
    const Xyz xyz = huemaro::sim::emittedXyz(spectrum);
    if (!(xyz.Y > 0.0))
        return {};
    Spectrum white;
    white.fill(1.0);
    const double scale = huemaro::sim::reflectedXyz(white).Y / xyz.Y;
    return huemaro::sim::labD50({xyz.X * scale, xyz.Y * scale, xyz.Z * scale});
}

std::optional<std::vector<Spectrum>> reflectedSpectra(const std::string& surface, const std::vector<std::string>& row,
                                                      bool scanning)
{
    std::vector<Spectrum> samples;
    for (const std::string& passed : scanning && !row.empty() ? row : std::vector{surface}) {
        const std::optional<Spectrum> reflectance = reflectedSpectrum(passed);
        if (!reflectance)
            return std::nullopt;
        samples.push_back(*reflectance);
    }
    return samples;
}

std::optional<Rgb> displayedColour(const std::vector<int>& displayedRgb)
{
    if (displayedRgb.size() != 3)
        return std::nullopt;
    return Rgb{static_cast<uint8_t>(displayedRgb[0]), static_cast<uint8_t>(displayedRgb[1]),
               static_cast<uint8_t>(displayedRgb[2])};
}

void copyBands(const Spectrum& spectrum, float* values)
{
    std::transform(spectrum.begin(), spectrum.end(), values, [](double v) { return static_cast<float>(v); });
}

void copyLab(Light light, const Spectrum& spectrum, float* values)
{
    const huemaro::sim::Lab lab = labOf(light, spectrum);
    values[0] = static_cast<float>(lab.L);
    values[1] = static_cast<float>(lab.a);
    values[2] = static_cast<float>(lab.b);
}

} // namespace simkit
