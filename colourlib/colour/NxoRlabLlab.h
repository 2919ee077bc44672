// Two further appearance models between values of any colorimetric
// signature under a given white and their own coordinates: RLAB (lightness
// and the opponent a and b) and LLAB (lightness, colourfulness and hue).
// Both read the viewing situation from an NxoViewingConditions record: its
// white is the reference white, its luminance the absolute luminance of the
// white, its background Yb, its medium and surround select the published
// parameters.
//
// Each returns 0, 20701 for a white (given or the record's) with Y <= 0 or
// a zero cone response, 20003 for a null pointer, NaN or infinite values or
// a luminance that is not positive; on failure the output is (0, 0, 0).
#pragma once

#include "colour/NxoSignatures.h"
#include "colour/NxoViewingConditions.h"
#include "foundation/NxoResult.h"

// Rows of the models' matrices.
extern const double nxoRlabM[9];
extern const double nxoRlabMInverse[9];
extern const double nxoRlabR[9];
extern const double nxoRlabRInverse[9];
extern const double nxoLlabBradford[9];
extern const double nxoLlabBradfordInverse[9];

NxoErr nxoRlabForward(NxoSignature signature, const double* white, const double* values,
                      const NxoViewingConditions* conditions, double* lab);
NxoErr nxoRlabInverse(double L, double a, double b, const NxoViewingConditions* conditions, NxoSignature signature,
                      const double* white, double* out);
// The exponent sigma and the three adaptation factors of RLAB.
NxoErr nxoRlabAdaptation(const NxoViewingConditions* conditions, const double* white, double* sigma, double* factors);

NxoErr nxoLlabForward(NxoSignature signature, const double* white, const double* values,
                      const NxoViewingConditions* conditions, double* lch);
NxoErr nxoLlabInverse(double L, double C, double h, const NxoViewingConditions* conditions, NxoSignature signature,
                      const double* white, double* out);
// D, FS, FL and FC of LLAB for the record's medium and surround.
void nxoLlabSurround(const NxoViewingConditions* conditions, double* D, double* FS, double* FL, double* FC);
// w^e, continued linearly below 0.008856 down to 4/29 at 0 and below.
double nxoLlabLightnessFunction(double w, double e);
