// Helpers of the display model on primaries and gammas: scaling primaries
// to a white, balancing them to a neutral sum, gammas through one point.
// XYZ on the 0..100 scale.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// Each primary clipped to 0..200 per component, then multiplied per
// component by white / (red + green + blue), so that the three add up to the
// white. A component whose primaries add up to 0 is left as it is.
void nxoScalePrimariesToWhite(const double* white, double* red, double* green, double* blue);
// Each primary clipped to 0..200, then multiplied as a whole by its amount in
// inverse([red green blue]) x white; 20104 when the primaries are dependent.
NxoErr nxoScalePrimariesByAmounts(const double* white, double* red, double* green, double* blue);
// Each given primary (any may be null) clamped to X 10..70, Y 5..80,
// Z 0..80 and brought into the surface colours with nxoClipToGamut (mix 0);
// the first failure stops (20003 for a primary that is not finite).
NxoErr nxoClampAndClipPrimaries(double* red, double* green, double* blue);
// Moves the primaries' chroma until their sum is neutral (chroma below 1)
// under the white, at most 100 steps, and scales them to the white.
NxoErr nxoBalancePrimaries(const double* white, double* red, double* green, double* blue);

// The gamma of the power curve from (x0, y0) to (x1, y1) through (x, y):
// 2.2 when x is at x0, 4.0 when y is at y0, else clamped to 1.2e-6..4.0.
double nxoGammaFromPoint(double x0, double x1, double x, double y0, double y1, double y);
// The point at x on the power curve from x0 to x1.
double nxoGammaCurvePoint(double x0, double x1, double gamma, double x);
// The gammas that put the device values (0..255) at half the response.
void nxoGammasFromMidLevels(double r, double g, double b, double* gammaR, double* gammaG, double* gammaB);
// The gammas that take the device values to the XYZ they produced, through
// the reference RGB matrix under D50.
void nxoGammasFromColour(double r, double g, double b, const double* xyz, double* gammaR, double* gammaG,
                         double* gammaB);
// Total, lightness, chroma and hue difference of two colours in CIELAB;
// each out may be null.
NxoErr nxoDifferenceComponents(NxoSignature signature, const double* a, const double* b, double* total,
                               double* lightness, double* chroma, double* hue);
