// Locally weighted linear regression between two paired colour data sets:
// the patches of A within a growing radius of the query, weighted by their
// nearness (and, for a device-space B, by their distance from B's white and
// black), give one affine model of A per channel of B, evaluated at the
// query.
#pragma once

#include "charts/NxoChartData.h"

constexpr NxoErr nxoErrTooFewPatches = 20101;

// out gets B's channel count of values, clipped to each channel's range;
// flag (or null) = 1 when B's channel count times limit exceeds the sum of
// the squared clip distances. Patches with a negative position number or a
// value (of A or B) that is not finite take no part, neither in the fit nor
// as the white and black that weigh a device-space B. 20101 with fewer than
// nA + 1 patches (or usable ones), 20003 for a null argument, a query that
// is not finite or whose squared distance to a usable patch is not, or more
// than 10 channels, 20703 for sets of different lengths, 21002 when memory
// is short.
NxoErr nxoLocalRegression(TestChartDataInterface* a, TestChartDataInterface* b, const NxoColorValues* query,
                          double* out, double limit, int* flag);
