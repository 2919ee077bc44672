// Small pieces of the inverse sample-set builder: the corner and ramp
// patches of an extended set, the test for matched single-channel ramps,
// the hull-edge test of two colours of a Lab set, the white-patch test and
// two small number helpers.
#pragma once

#include "charts/NxoChartData.h"
// nxoCross3, the sampling's cross product, is the foundation's 3-vector kernel.
#include "foundation/numerics/NxoMatrix3.h"

// Extra patches (when given) replace the set's content; then the 2^n
// corners (scaled to the ink limit) and each channel's ramp levels 2 .. 98
// are stored where no patch lies within a squared distance of 0.5. count
// (or null) receives how many patches the set holds or, without a set,
// would hold. The data set's code; 20003 for n outside 1..10.
NxoErr nxoAddCornersAndRamps(TestChartDataInterface* set, const TestChartDataInterface* extra, int n, double inkLimit,
                             int* count);
// True unless the set holds a ramp of channel 0 and one of channel 1 at a
// common level (single-channel patches strictly between 0 and 100).
bool nxoLacksMatchedRamps(const TestChartDataInterface* deviceSet);
// Whether the segment between patches a and b of a three-channel set lies
// on the hull of the set's colours: walking around the segment from patch
// to patch on the positive side, the turned angle stays below 0.95 pi.
bool nxoIsHullEdge(const TestChartDataInterface* labSet, int a, int b);
// Patch i equals the white of the set's signature; false when it cannot be
// read.
bool nxoIsWhitePatch(const TestChartDataInterface* set, int i);
// 10 sqrt(value), 0 for a value below 0: a percentage raised towards 100,
// for the samples between two vertices of which neither has the more ink
// in every channel.
double nxoSqrtPercent(double value);
// The larger of the two, a on a tie.
float nxoMaxDoubleFloat(const double* a, const float* b);
