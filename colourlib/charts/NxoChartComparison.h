// Comparing colour data sets: the patch nearest to a target colour, and two
// sets patch by patch with a chroma-weighted colour difference that weighs
// near-neutral pairs up to six times. Differences are squared distances.
#pragma once

#include "charts/NxoChartData.h"

constexpr NxoErr nxoErrChartCountsDiffer = 20111;

// Index (first of equal minima; 0 and 3.4e38 for an empty set) and squared
// distance over the set's channels; either output may be null. 0.
NxoErr nxoFindNearestPatch(const TestChartDataInterface* set, NxoColorValues target, std::int16_t* index,
                           double* distance);
// The largest difference with its index (-1 when no difference is above 0)
// and the sum; outputs are written also on error (-1, 0, 0). 20003 for a
// null set, 20111 for different counts, 20704 unless both are colorimetric
// or of one signature.
NxoErr nxoCompareDataSets(const TestChartDataInterface* a, const TestChartDataInterface* b, std::int16_t* index,
                          double* largest, double* sum);
// (dL² + da² + db²) (1 + 5 exp(-0.02 C1² C2² / (C1² + C2² + 0.01))) in Lab.
double nxoWeightedLabDifference(NxoSignature signature, NxoColorValues a, NxoColorValues b);
