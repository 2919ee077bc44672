// Spectra of the simulated machine: 36 bands from 380 nm to 730 nm in 10 nm
// steps, the CIE 1931 2° observer and D50 on the same bands, and the colour
// arithmetic the spectrophotometer simulations need.
#pragma once

#include "sim/display_model.h"

#include <array>

namespace huemaro::sim {

constexpr int kSpectrumBands = 36;
constexpr int kSpectrumFirstNm = 380;
constexpr int kSpectrumStepNm = 10;

using Spectrum = std::array<double, kSpectrumBands>;

struct ColourMatching {
    Spectrum x, y, z;
};

// The CIE 1931 2° colour-matching functions at 380, 390, ... 730 nm.
const ColourMatching& cie1931TwoDegree();
// The CIE D50 relative spectral power on the same bands.
const Spectrum& d50Illuminant();

// Lumens per watt at the peak of the photopic response.
constexpr double kLuminousEfficacy = 683.0;

// X, Y, Z of a spectral radiance in W/(sr·m²·nm) (cd/m²) or of a spectral
// irradiance in W/(m²·nm) (lux): 683 · Σ S(λ) x̄(λ) · 10 nm, and so on.
Xyz emittedXyz(const Spectrum& power);
// X, Y, Z of a reflectance factor (0..1) under D50, the perfect white at Y = 100.
Xyz reflectedXyz(const Spectrum& reflectance);

struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// CIELAB relative to the white reflectedXyz gives the perfect diffuser.
Lab labD50(const Xyz& xyz);
Xyz xyzFromLabD50(const Lab& lab);

// Three spectra and the mix of them that has given tristimulus values: the
// weights w with Σ w_i basis_i integrating (by `integrate`) to the target.
struct SpectralBasis {
    std::array<Spectrum, 3> spectra;

    template <class Integrate>
    Spectrum mix(const Xyz& target, Integrate integrate) const;
    // The weights alone; throws std::domain_error when the basis cannot make colours.
    template <class Integrate>
    std::array<double, 3> weights(const Xyz& target, Integrate integrate) const;
};

// A spectrum of Gaussian shape: peak 1 at centreNm, standard deviation widthNm.
Spectrum gaussianSpectrum(double centreNm, double widthNm);

// Solves m · w = target for the 3 × 3 matrix whose columns are the basis
// tristimulus values; throws std::domain_error when m is singular.
std::array<double, 3> solveTristimulus(const std::array<Xyz, 3>& columns, const Xyz& target);

template <class Integrate>
std::array<double, 3> SpectralBasis::weights(const Xyz& target, Integrate integrate) const
{
    return solveTristimulus({integrate(spectra[0]), integrate(spectra[1]), integrate(spectra[2])}, target);
}

template <class Integrate>
Spectrum SpectralBasis::mix(const Xyz& target, Integrate integrate) const
{
    const std::array<double, 3> w = weights(target, integrate);
    Spectrum result{};
    for (size_t band = 0; band < result.size(); ++band)
        result[band] = w[0] * spectra[0][band] + w[1] * spectra[1][band] + w[2] * spectra[2][band];
    return result;
}

} // namespace huemaro::sim
