// What a spectrophotometer reads in each of its kinds of measurement, from
// the simulation's spectral scene.
#pragma once

#include "simkit/screen_light.h"

#include "sim/spectra.h"

#include <optional>
#include <string>
#include <vector>

namespace simkit {

enum class Light {
    Emitted,   // a display's radiance, W/(sr·m²·nm)
    Reflected, // a surface's reflectance factor, 0..1
    Ambient    // the room's irradiance, W/(m²·nm)
};

// The display's radiance under the instrument; nothing where lightUnder gives nothing.
std::optional<huemaro::sim::Spectrum> emittedSpectrum(int display, const std::optional<Rgb>& displayed);
// The declared surface's reflectance; nothing for an unknown name or without a simulation.
std::optional<huemaro::sim::Spectrum> reflectedSpectrum(const std::string& surface);
// The room light; nothing without a simulation.
std::optional<huemaro::sim::Spectrum> ambientSpectrum();

// CIELAB (D50, 2°) of a reading: a reflectance against the perfect diffuser;
// light of the other kinds by its colour, against D50 at the light's own
// luminance (so L* is 100 for any level of light).
huemaro::sim::Lab labOf(Light light, const huemaro::sim::Spectrum& spectrum);

// The reflectances a measurement reads: the surfaces of the row for a scan
// over one, else the surface alone; nothing when one of them is unknown.
std::optional<std::vector<huemaro::sim::Spectrum>> reflectedSpectra(const std::string& surface,
                                                                    const std::vector<std::string>& row, bool scanning);
// The screen colour an instrument record holds (three values), if it holds one.
std::optional<Rgb> displayedColour(const std::vector<int>& displayedRgb);

// The samples one measurement of the light's kind reads for an instrument
// record with `surface`, `row`, `display` and `displayedRgb`: a sample per
// surface passed, or one of the light; nothing when there is nothing to read.
template <class Device>
std::optional<std::vector<huemaro::sim::Spectrum>> samplesOf(const Device& device, Light light, bool scanning)
{
    if (light == Light::Reflected)
        return reflectedSpectra(device.surface, device.row, scanning);
    const std::optional<huemaro::sim::Spectrum> spectrum =
        light == Light::Ambient ? ambientSpectrum()
                                : emittedSpectrum(device.display, displayedColour(device.displayedRgb));
    if (!spectrum)
        return std::nullopt;
    return std::vector{*spectrum};
}

// A sample handed to the SDK's caller: its bands, or its CIELAB values (labOf).
void copyBands(const huemaro::sim::Spectrum& spectrum, float* values);
void copyLab(Light light, const huemaro::sim::Spectrum& spectrum, float* values);

} // namespace simkit
