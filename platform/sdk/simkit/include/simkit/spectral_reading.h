// What a spectrophotometer reads in each of its kinds of measurement, from
// the simulation's spectral scene.
#pragma once

#include "simkit/screen_light.h"

#include "sim/spectra.h"

#include <optional>
#include <string>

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

} // namespace simkit
