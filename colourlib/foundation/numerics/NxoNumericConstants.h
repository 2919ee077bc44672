// Constants shared by the numeric kernels: the library's stand-in for
// infinity, the two "counts as zero" thresholds and the numeric result codes.
#pragma once

#include "foundation/NxoResult.h"

// The largest finite value the library uses as infinity (a failed division,
// a minimum not yet found).
constexpr double nxoInfinity = 3.4e38;

// Values below these count as zero: the coarse one for norms, determinants
// and 1 x 1 pivots, the fine one for pivots, interval widths and solver steps.
constexpr double nxoZeroThreshold = 1.2e-6;
constexpr double nxoFineZeroThreshold = 1.2e-7;

constexpr NxoErr nxoErrSmallPivot = 20102;     // a band or tridiagonal pivot below 1.2e-7
constexpr NxoErr nxoErrMatrixOrder = 20103;    // matrix order out of range, or 1 x 1 too close to 0
constexpr NxoErr nxoErrSingularMatrix = 20104; // pivot or determinant below its threshold
constexpr NxoErr nxoErrIterationLimit = 20105; // a search used up its passes without settling
constexpr NxoErr nxoErrCountTooLarge = 20108;  // more entries than the room allocated for them
