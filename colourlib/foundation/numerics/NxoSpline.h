// Interpolating cubic splines, their evaluation and the tridiagonal solver
// they rest on.
//
// A curve is n + 1 points x[0..n], y[0..n] with x strictly increasing. On
// interval i (x[i] <= x < x[i+1], t = x - x[i]) the curve is
// a[i] + b[i] t + c[i] t^2 + d[i] t^3. All four coefficient arrays need room
// for n + 1 entries: the computation uses them as scratch.
#pragma once

#include "foundation/NxoResult.h"

enum NxoSplineEnd {
    nxoSplineNotAKnot = 0,   // third derivative continuous at x[1] and x[n-1]
    nxoSplineFirstDeriv = 1, // start and end values are first derivatives
    nxoSplineSecondDeriv = 2,
    nxoSplineThirdDeriv = 3,
};

// 0; 20103 for n < 1, a non-increasing or non-finite x, an unknown end type;
// 20102 for a vanishing pivot. One interval only stores a[0] and a[1] (it
// evaluates as a straight line).
NxoErr nxoSplineCoefficients(int n, const double* x, const double* y, double start, double end, int endType, double* a,
                             double* b, double* c, double* d);

// Solves the m-row tridiagonal system in place, without pivoting: row i holds
// sub[i] (column i - 1, sub[0] unused), diag[i] and super[i]. The factors
// replace sub and diag unless reuse is set (they are then taken as already
// factorised). 20103 for m < 2, 20102 for a pivot below 1.2e-7.
NxoErr nxoSolveTridiagonal(bool reuse, int m, double* sub, double* diag, const double* super, double* rhs);

// The spline at at; beyond the last point the last cubic extrapolates, one
// interval interpolates linearly. 0 or 20103.
NxoErr nxoSplineEval(int n, const double* x, const double* a, const double* b, const double* c, const double* d,
                     double at, double* value);

// a + t (b + t (c + t d)) with t = at - x0.
double nxoCubicEval(double at, double x0, double a, double b, double c, double d);

constexpr int nxoNaturalSplineMaxPoints = 50;

// The natural spline through p points (2..50; 20003 above) sampled into
// values: at count uniform positions on 0..1, or (uniform false) at the
// positions values[k] / scale (never above 1). Each sample is scale x the
// spline, limited to scale; positions below xs[0] keep their value.
NxoErr nxoSampleNaturalSpline(int p, const double* xs, const double* ys, int count, double* values, double scale,
                              bool uniform);
