// The tables behind the spectral functions: 36 bands, band i at
// 380 + 10 i nm.
#pragma once

#include <array>

constexpr int nxoSpectrumBands = 36;
constexpr int nxoSpectrumFirstNm = 380;
constexpr int nxoSpectrumStepNm = 10;

// The default illuminant: a D50 relative spectral power distribution.
extern const double nxoD50Spectrum[nxoSpectrumBands];
// 100 in every band, and the perfect reflecting diffuser (1 in every band).
extern const double nxoEqualEnergySpectrum[nxoSpectrumBands];
extern const double nxoUnitSpectrum[nxoSpectrumBands];
// The default colour-matching weights (CIE 1931 2 degree, 10 nm interval
// weights with the tails folded into the end bands).
extern const double nxoDefaultWeightsX[nxoSpectrumBands];
extern const double nxoDefaultWeightsY[nxoSpectrumBands];
extern const double nxoDefaultWeightsZ[nxoSpectrumBands];
// The sum of the default y weights divided by 100.
constexpr double nxoAbsoluteScale = 0.729831371609357;

// Three smooth spectra whose mix 0.01 (X B_X + Y B_Y + Z B_Z) has, under the
// defaults, tristimulus values within 0.2 % of (X, Y, Z).
extern const double nxoXYZBasisX[nxoSpectrumBands];
extern const double nxoXYZBasisY[nxoSpectrumBands];
extern const double nxoXYZBasisZ[nxoSpectrumBands];

// The default density filters (status-like red, green, blue and a visual
// filter), each summing to 1.
extern const std::array<double, nxoSpectrumBands> nxoDensityFilterRed;
extern const std::array<double, nxoSpectrumBands> nxoDensityFilterGreen;
extern const std::array<double, nxoSpectrumBands> nxoDensityFilterBlue;
extern const std::array<double, nxoSpectrumBands> nxoDensityFilterVisual;
