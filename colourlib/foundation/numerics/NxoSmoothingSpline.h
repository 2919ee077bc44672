// The smoothing spline with natural ends: each point's weight sets how
// closely the curve follows it (a heavy point is followed closely, a light
// one may be missed by a wide margin).
#pragma once

#include "foundation/NxoResult.h"

// Fits n + 1 points (x strictly increasing, weights positive) and writes the
// coefficients in the layout of nxoSplineEval: a and c with n + 1 entries
// (a holds the smoothed values, c[0] = c[n] = 0), b with n + 1 entries of
// room (b[n] receives 6 / w[n]), d with n. 20103 for fewer than 6 intervals,
// a non-increasing or non-finite x, a non-finite y or a weight that is not
// positive; 20102 for a vanishing pivot; 21002 without scratch memory.
NxoErr nxoSmoothingSpline(int n, const double* x, const double* y, const double* weights, double* a, double* b,
                          double* c, double* d);
