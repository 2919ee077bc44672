// CIECAM97s in its simplified revision (a linear Bradford-type cone matrix,
// chroma exponents 0.973 and 0.945) as free functions that take every
// viewing parameter, and two wrappers between any colorimetric signature and
// (J, C, h) under a given white and a viewing record.
//
// Inputs the model cannot see (a white with Y <= 0, a negative adapting
// luminance, NaN or infinite values) give (0, 0, 0); the wrappers report
// them: 20701 for the white, 20003 for the rest (also for values that
// overflow on the way to or from XYZ). A stimulus darker than
// black (achromatic response below 0) gets J = 0.
#pragma once

#include "colour/NxoCiecam02.h"
#include "colour/NxoSignatures.h"
#include "colour/NxoViewingConditions.h"
#include "foundation/NxoResult.h"

// Rows of the model's matrices.
extern const double nxoCiecam97sBradford[9];
extern const double nxoCiecam97sBradfordInverse[9];
extern const double nxoCiecam97sHpeFromBradford[9];
extern const double nxoCiecam97sBradfordFromHpe[9];

NxoTriple nxoCiecam97sForward(double X, double Y, double Z, double La, double Xw, double Yw, double Zw, double Yb,
                              double c, double Nc, double F);
NxoTriple nxoCiecam97sInverse(double J, double C, double h, double La, double Xw, double Yw, double Zw, double Yb,
                              double c, double Nc, double F);

// The signature's three values under the given white (used instead of the
// record's) to (J, C, h), and back.
NxoErr nxoAppearance97FromSignature(NxoSignature signature, const double* white, const double* values,
                                    const NxoViewingConditions* conditions, double* jch);
NxoErr nxoAppearance97ToSignature(double J, double C, double h, const NxoViewingConditions* conditions,
                                  NxoSignature signature, const double* white, double* out);
// parameters: La, Xw, Yw, Zw, Yb; surround: c, Nc, F.
void nxoViewingToCiecam97s(const NxoViewingConditions* conditions, const double* white, double* parameters,
                           double* surround);

// out_i = (100 / W_i x D + 1 - D) x in_i.
void nxoCiecam97sGains(const double* in, const double* whiteResponse, double D, double* out);
// The response compression (40 t / (t + 2) + 1, odd about 1) and its inverse.
void nxoCiecam97sCompress(const double* in, double FL, double* out);
double nxoCiecam97sExpand(double u, double FL);
// Piecewise linear eccentricity through the unique hues.
double nxoCiecam97sEccentricity(double h);
// -1 for negative values, else 1.
double nxoSignOf(double x);
