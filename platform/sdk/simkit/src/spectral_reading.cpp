#include "simkit/spectral_reading.h"

#include "sim/spectral_scene.h"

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

} // namespace simkit
