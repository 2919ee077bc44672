// Orthogonal projections onto spans and affine hulls, the nearest point of
// an affine hull and the intersection of two lines.
//
// A set of k points or vectors of dimension d is stored one after another:
// vector i at base + i * d. At most 32 vectors (their Gram matrix is at most
// 32 x 32); 20003 above.
#pragma once

#include "foundation/NxoResult.h"

constexpr int nxoGeometryMaxVectors = 32;

// Projects p onto the span of the k vectors: proj (d values, or null) and
// the coefficients of the vectors (k values, or null). 20003 when d < k or
// k > 32; the inversion's code when the vectors are dependent.
NxoErr nxoProjectOntoSpan(int d, int k, const double* vectors, const double* p, double* proj, double* coef);

// Projects p onto the affine hull of the k points; the coefficients belong
// to the differences p_j - p_0, j = 1..k-1. 21002 without scratch memory.
NxoErr nxoProjectOntoAffineHull(int d, int k, const double* points, const double* p, double* proj, double* coef);

// The point of the affine hull of the k points nearest to the origin, and
// its weights (summing to 1). With more points than a simplex has (d + 1 < k)
// both outputs are zero. d is at most 32.
NxoErr nxoNearestAffinePoint(int d, int k, const double* points, double* nearest, double* weights);

// The intersection of the lines P + t D and Q + s E, out = P + t D; every
// coordinate 3.4e38 for parallel lines.
NxoErr nxoIntersectLines(int d, const double* P, const double* D, const double* Q, const double* E, double* out);

// v / |v| in place; 20003 when |v| < 1.2e-6.
NxoErr nxoNormalizeOrFail(int d, double* v);
