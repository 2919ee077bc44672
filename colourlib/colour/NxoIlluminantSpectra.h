// Lights from their colour temperature: the black-body (Planckian) spectrum,
// the CIE daylight phases, their white points, and the correlated colour
// temperature of a colour found on those loci in the CIE 1960 uv diagram.
// Spectra have the library's 36 bands (380..730 nm in 10 nm steps).
#pragma once

#include "colour/NxoColorConversion.h"
#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// Planck's second radiation constant in nm K.
constexpr double nxoPlanckSecondConstant = 14387929.427447742;
// Lights from this temperature on are daylight phases, below it black bodies.
constexpr int nxoDaylightFirstKelvin = 4000;

// Relative spectral power of a black body, 100 at 560 nm. 20703 for a null
// pointer, a temperature of 0 or less, or one so low that the powers
// underflow (the spectrum is then all zeros).
NxoErr nxoPlanckSpectrum(double* spectrum, int kelvin);
// The black body below 4000 K; from 4000 K the CIE daylight
// S0 + M1 S1 + M2 S2 with the factors interpolated in the daylight table
// (held at the last row above 25000 K), not renormalised.
NxoErr nxoIlluminantSpectrumForCCT(double* spectrum, int kelvin);
// The whites (Y = 100, default weights) of the two spectra above; the
// spectrum's code, else that of nxoIlluminantWhitePoint.
NxoErr nxoPlanckWhitePoint(double* xyz, int kelvin);
NxoErr nxoIlluminantWhiteForCCT(double* xyz, int kelvin);

// The colour's CIE 1960 (u, v) in out[0], out[1]; out[2] keeps the
// chromaticity y. The hub's code.
NxoErr nxoXYZToUV1960(NxoSignature signature, const double* colour, double* out);
// The temperature (1000..24900 K in steps of 100 K) whose light lies nearest
// to the colour in uv: the black-body locus below 4000 K, the daylight locus
// from there. A colour without a usable chromaticity (NaN) gives 5000 K.
int nxoCorrelatedColorTemperature(NxoSignature signature, NxoColorValues colour);
