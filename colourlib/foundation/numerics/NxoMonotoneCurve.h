// Tone curves given by a handful of control points, sampled evenly without
// the overshoot of a plain cubic spline.
#pragma once

#include "foundation/NxoResult.h"

// Samples the curve through p >= 3 control points (xs ascending within
// 0..1) at count >= 2 even positions on 0..1: quadratic end segments, cubic
// Hermite inner segments with slopes from the neighbouring points, each
// sample scaled by maximum and limited to [minimum, maximum]. With monotone
// set every segment is kept free of turning points: the start slope of an
// inner segment is flattened first, and a segment that still turns has both
// slopes limited so that it cannot. 0; 20003 for bad arguments or a segment
// that cannot be computed (nothing is written then); 21002 without memory.
NxoErr nxoSampleMonotoneCurve(int p, const double* xs, const double* ys, double* out, int count, double maximum,
                              double minimum, bool monotone);
