// One-dimensional search, linear interpolation, table lookup, the two
// shaping curves and the bisection solver.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

// Index i of the interval of ascending xs that holds x: 0 when x <= xs[0],
// n - 1 when x > xs[n-1], else xs[i] <= x < xs[i+1] by bisection (x equal to
// the last value gives n - 2). Only the first 32767 values are searched;
// n <= 0 gives 0 without reading xs.
std::int16_t nxoFindInterval(int n, const double* xs, double x);
// The line through (x0, y0) and (x1, y1) at x; x itself when the interval is
// narrower than 1.2e-7.
double nxoLerp(double x0, double y0, double x1, double y1, double x);
// Piecewise linear lookup, held at both ends (x not a number gives ys[0]);
// x itself when a table is null or empty.
double nxoTableLookup(int n, const double* xs, const double* ys, double x);

// (base^x - 1) / (base - 1): maps 0 to 0 and 1 to 1; x itself for a base of 1.
double nxoExpCurve(double x, double base);
// Inverse of nxoExpCurve.
double nxoLogCurve(double y, double base);

using NxoScalarFunction = double (*)(double x, void* userData);
// Bisection for f(x) = target on [lo, hi] in at most steps halvings; the last
// midpoint goes to *x. 20003 for a null function or output.
NxoErr nxoBisectInverse(NxoScalarFunction f, double target, double lo, double hi, int steps, double* x, void* userData);
