// Cubic segments fitted to curve points: y = x + A u(x) + B s(x) in units
// normalised by the segment's end points (u = x - x^2, s = x - 3x^2 + 2x^3),
// mapped back to c0 + c1 t + c2 t^2 + c3 t^3 with t = x - (first x). Each
// segment passes through both end points exactly.
#pragma once

#include "foundation/NxoResult.h"

// The least-squares A and B for normalised points (each 0 when its
// denominator is not positive; both 0 for null arrays). A and B may be null.
void nxoFitShapeCoefficients(int n, const double* x, const double* y, double* A, double* B);

// Fits one segment to the n points (the first and last are its ends); A and
// B are limited to [-1, 1]. Any coefficient output may be null. 0; 20003 for
// fewer than 2 points or ends that do not differ in x.
NxoErr nxoFitCubicSegment(int n, const double* xs, const double* ys, double* c0, double* c1, double* c2, double* c3);

// One segment per interval of the n points, each fitted to its end points
// and the samples k = 1..m-1 that fall inside it. 0, 20003 or 21002.
NxoErr nxoFitCubicSegments(int n, const double* xs, const double* ys, int m, const double* sampleXs,
                           const double* sampleYs, double* c0, double* c1, double* c2, double* c3);
