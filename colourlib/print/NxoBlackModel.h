// The library's black model between CMYK and CMY, in percent: black counts
// with the weight 0.8 and 0.2 of the grey component min(C, M, Y) is taken
// off. The general converter goes through it for every CMYK or folded
// n-colour source and for CMYK targets.
#pragma once

#include "foundation/NxoResult.h"

// out[0..2] = the CMY that prints like the CMYK, each limited to 0..100.
void nxoCMYKToCMY(double C, double M, double Y, double K, double* out);
// out[0..3] = the CMYK with the given black (limited to 0..100) that prints
// like the CMY, each channel limited to 0..100: the exact inverse of
// nxoCMYKToCMY with ink maxima of 100 %. Returns 0.
NxoErr nxoCMYToCMYK(double C, double M, double Y, double K, double* out);
