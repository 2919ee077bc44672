// Weights that mix sample points into a target.
//
// Points are d-dimensional, stored one after another (point j at
// points + d * j). Except for nxoSimplexWeights the target is the origin:
// the caller subtracts it from every point first, and weights w reproduce
// it when sum w_j p_j = 0. Every squared-length output is |sum w_j p_j|^2.
#pragma once

#include "foundation/NxoResult.h"

// Negative and NaN weights become 0; then the weights are divided by their
// sum (unchanged when it is within 1.2e-6 of 1), or all become 1 / n when
// the sum is about 0.
void nxoNormalizeWeights(int n, double* w);

// mixed = sum w_j p_j (d values, or null) and its squared length (or null).
// Nothing is written when scratch memory cannot be had.
void nxoMixVectors(int d, int n, const double* points, const double* w, double* mixed, double* lengthSq);

// Every point += s x v.
void nxoAddToEachVector(int d, int n, double* points, double s, const double* v);

// w_i proportional to 1 / |p_i|^power (power <= 0 means 2); a point on the
// target takes all the weight. 0 (20003 for bad arguments).
NxoErr nxoInverseDistanceWeights(int d, int n, const double* points, double power, double* lengthSq, double* w);

// Weights summing to 1 that reproduce the point of the points' affine hull
// nearest to the target. 20003 for more than d + 1 points, 21002, or the
// projection's code.
NxoErr nxoAffineWeights(int d, int n, const double* points, double* w, double* lengthSq);

// The weights of least squared length that sum to 1 and reproduce the
// target (when the bordered system inverts). 0, 21002 or the inversion's
// code.
NxoErr nxoMinNormAffineWeights(int d, int n, const double* points, double* w, double* lengthSq);

// As nxoMinNormAffineWeights, biased towards points near the target.
NxoErr nxoBiasedAffineWeights(int d, int n, const double* points, double* w, double* lengthSq);

// Coordinate-wise descent on |sum w_j p_j|^2 from start (or inverse-distance
// weights when null), at most 100 sweeps, until the squared length is below
// tol or stops falling; with nonNegative set no weight goes below 0. 0 or
// 21002.
NxoErr nxoRefineConvexWeights(int d, int n, const double* points, const double* start, double* w, double tol,
                              double* lengthSq, bool nonNegative);

// Affine weights when they exist (and, with nonNegative, lie within 0..1),
// otherwise biased weights refined by nxoRefineConvexWeights.
NxoErr nxoConvexWeights(int d, int n, const double* points, double* w, double tol, double* lengthSq, bool nonNegative);

// The barycentric coordinates of target in the simplex of d + 1 vertices
// (clamped to non-negative and rescaled); a degenerate simplex gives the
// vertex nearest the target weight 1. distSq (or null) is the squared
// distance between the mix and the target. Nothing is written when scratch
// memory cannot be had.
void nxoSimplexWeights(int d, const double* vertices, const double* target, double* w, double* distSq);
