/*
 * Provides the one-dimensional building blocks that the other numerics use: an interval search by
 * bisection, linear interpolation, a table lookup held at both ends, an exponential shaping curve
 * with its logarithmic inverse, and a bisection solver for a function the caller supplies. No
 * state is shared; each function works only on its arguments and the caller's arrays.
 */
#include "foundation/numerics/NxoInterpolate.h"

#include "foundation/numerics/NxoNumericConstants.h"

#include <algorithm>
#include <cmath>

namespace {

// The limit exists because the index is returned as std::int16_t.
constexpr int largestSearchCount = 32767;

} // namespace

std::int16_t nxoFindInterval(int n, const double* xs, double x)
{
    if (n > largestSearchCount)
        n = largestSearchCount;
    if (n <= 0 || x <= xs[0])
        return 0;
    if (x > xs[n - 1])
        return static_cast<std::int16_t>(n - 1);
    int lo = 0;
    int hi = n - 1;
    // Loop invariant: xs[lo] <= x < xs[hi], except that x may equal xs[hi] when hi is n - 1.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (x >= xs[mid])
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<std::int16_t>(lo);
}

double nxoLerp(double x0, double y0, double x1, double y1, double x)
{
    // A degenerate interval returns x itself, not y0.
    if (std::fabs(x1 - x0) <= nxoFineZeroThreshold)
        return x;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double nxoTableLookup(int n, const double* xs, const double* ys, double x)
{
    if (!xs || !ys || n <= 0)
        return x;
    // Not a number is held at the first entry, so that no index comes from it.
    if (!(x > xs[0]))
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    // The whole table is searched (nxoFindInterval stops at 32767 entries):
    // here xs[0] < x < xs[n-1], so i lies in [0, n-2].
    const int i = static_cast<int>(std::upper_bound(xs, xs + n, x) - xs) - 1;
    return nxoLerp(xs[i], ys[i], xs[i + 1], ys[i + 1], x);
}

double nxoExpCurve(double x, double base)
{
    if (std::fabs(1.0 - base) < nxoZeroThreshold)
        return x;
    // Maps base^x from [1, base] onto [0, 1]. Example: base 2 and x 0.5 give (1.414 - 1) / (2 - 1)
    // = 0.414.
    return nxoLerp(1.0, 0.0, base, 1.0, std::pow(base, x));
}

double nxoLogCurve(double y, double base)
{
    if (std::fabs(1.0 - base) < nxoZeroThreshold)
        return y;
    // fmax keeps the log argument positive when (base - 1) * y + 1 falls to zero or below.
    const double lnArgument = std::log(std::fmax((base - 1.0) * y + 1.0, nxoZeroThreshold));
    const double lnBase = std::log(base);
    if (std::fabs(lnBase) <= nxoFineZeroThreshold)
        return lnArgument;
    return lnArgument / lnBase;
}

NxoErr nxoBisectInverse(NxoScalarFunction f, double target, double lo, double hi, int steps, double* x, void* userData)
{
    if (!f || !x)
        return nxoErrBadArgument;
    double mid = (lo + hi) / 2.0;
    double fLo = f(lo, userData);
    double fHi = f(hi, userData);
    double fMid = f(mid, userData);
    for (int step = 0; step < steps; ++step) {
        // Stops once f(mid) is within the threshold of target or the bracket has collapsed.
        if (std::fabs(fMid - target) < nxoFineZeroThreshold || std::fabs(hi - lo) < nxoFineZeroThreshold)
            break;
        // lo moves only when f rises across the bracket and f(mid) is below target; in every other
        // case hi moves to mid.
        if (fMid < target && fLo < fHi) {
            lo = mid;
            fLo = fMid;
        } else {
            hi = mid;
            fHi = fMid;
        }
        mid = (lo + hi) / 2.0;
        fMid = f(mid, userData);
    }
    *x = mid;
    return nxoNoErr;
}
