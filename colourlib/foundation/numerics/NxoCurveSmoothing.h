// In-place operations on measured tone curves (arrays of n doubles, usually
// sampled at even positions): smoothing, monotone repair, minimum slope,
// ramps, resampling and transition weights.
#pragma once

#include "foundation/NxoResult.h"

// One pass of v[i] = w v[i-1] + (1 - 2w) v[i] + w v[i+1] for i = 1..n-2 in
// increasing order (v[i-1] already smoothed); the ends stay. 20003 for
// n <= 2 or no array.
NxoErr nxoSmoothPass(int n, double* v, double w);

// Gives the curve a minimum step of fraction x the mean step, working in from
// both ends (the middle point n / 2 stays), then writes it back with one
// smoothing of weight w. 20003 for n <= 2 or no array, 21002.
NxoErr nxoEnforceMinStep(int n, double* v, double w, double fraction);

// 1 when every v[i] >= v[i-1] (also for n <= 1 or no array), else 0.
int nxoIsNonDecreasing(int n, const double* v);

// A falling curve first gets the smallest value of v[0..n-2] at its start and
// the largest at its end; then up to 20 smoothing passes of weight 0.2 until
// the curve is non-decreasing (0 even when it still is not). 20003 for n < 3
// or no array.
NxoErr nxoMakeMonotone(int n, double* v);

// Sorts keys ascending, moving companion (or null) along. 0 (20003 for a
// missing key array).
NxoErr nxoSortPairs(int n, double* keys, double* companion);

// Limits every value to within fraction x half the range of a monotone copy
// of the curve. 0, 21002, or the code of nxoMakeMonotone.
NxoErr nxoLimitDeviation(int n, double* v, double fraction);

// Sorts the pairs, limits the keys' deviation, makes the values monotone and
// smooths them twice; the first non-zero code.
NxoErr nxoCleanCurvePair(int n, double* keys, double* values);

// v[i] = i / (n - 1), and (i / (n - 1))^gamma. A single value is 0.
void nxoRampLinear(int n, double* v);
void nxoRampPower(int n, double* v, double gamma);

// Maps the curve to run from 0 to 1: inner values become
// (v[i] - v[0]) / (v[n-1] - v[0]). A curve with equal ends is left as it is
// (20003).
NxoErr nxoNormalizeEnds(int n, double* v);

// Resamples the curve pair at count even positions: outP[i] is p read at
// position i / (count - 1) and outQ[i] is q read where p has that value.
// 0, 20003 (count < 2 or n < 1) or 21002.
NxoErr nxoResampleCurvePair(int n, const double* p, const double* q, int count, double* outP, double* outQ);

enum NxoRampType {
    nxoRampTypeLinear = 1,
    nxoRampTypeLogistic = 2, // 0.01 at a, 0.99 at b, not cut off outside
    nxoRampTypeSine = 3,
};

// A weight between 0 and 1 rising from a to b; 0 for an unknown type.
double nxoRampWeight(int type, double a, double b, double x);
