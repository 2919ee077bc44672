// One-dimensional minimisation: bracketing a minimum, Brent's method, and
// line minimisation of an n-dimensional function along a direction.
#pragma once

#include "foundation/NxoResult.h"
#include "foundation/numerics/NxoInterpolate.h"

// Objective of the n-dimensional minimisers: the value at the n values x.
using NxoObjective = double (*)(const double* x, int n, void* userData);

// |a| with the sign of b (b >= 0 counts as positive).
double nxoSign(double a, double b);
// a = b, b = c, c = d.
void nxoShift3(double* a, double* b, double* c, double d);

// Largest number of extrapolation steps of nxoBracketMinimum.
constexpr int nxoBracketMaxSteps = 1000;

// Walks downhill from a towards b by golden-ratio steps with parabolic
// extrapolation until a, b, c bracket a minimum (fb <= fa, fb <= fc). 0, or
// 20105 when a function that keeps falling used up nxoBracketMaxSteps: the
// last triple is then returned.
NxoErr nxoBracketMinimum(double* a, double* b, double* c, double* fa, double* fb, double* fc, NxoScalarFunction f,
                         void* userData);

// Brent's method on the bracketing triple a, b, c: at most 100 iterations,
// the minimum's position to within tol x |x|. Returns f(xmin).
double nxoBrent(double a, double b, double c, NxoScalarFunction f, void* userData, double tol, double* xmin);

// Moves point to the minimum along direction (both n values): direction
// becomes the step taken, point the minimum, fmin its value. 0, 20105 when
// the function keeps falling along the direction (the point still moves to
// the lowest place found), 20003 for bad arguments, 21002 without memory.
NxoErr nxoLineMinimize(int n, double* point, double* direction, double* fmin, NxoObjective objective, void* userData);
