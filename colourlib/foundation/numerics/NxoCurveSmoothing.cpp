/*
 * In-place repairs for sampled tone curves; most functions reject short or null arrays and work on
 * scratch copies when they need the original values. nxoCleanCurvePair runs the steps in a fixed
 * order: sort by key, hold the keys near a monotone copy, make the values monotone by repeated
 * smoothing, then smooth twice more. nxoSortPairs drives the shared quicksort through a Pairs
 * context and two callbacks, so that each key and its companion move together.
 */
#include "foundation/numerics/NxoCurveSmoothing.h"

#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoSort.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// nxoMakeMonotone stops after this many passes at this weight and reports success either way.
constexpr int monotonePasses = 20;
constexpr double monotoneWeight = 0.2;
constexpr double pi = 3.14159265358979323846;

struct Pairs {
    double* keys;
    double* companion;
};

std::int16_t compareKeys(int a, int b, void* object, void*)
{
    const auto* pairs = static_cast<const Pairs*>(object);
    return pairs->keys[a] < pairs->keys[b] ? -1 : 0;
}

void swapPairs(int a, int b, void* object, void*)
{
    auto* pairs = static_cast<Pairs*>(object);
    std::swap(pairs->keys[a], pairs->keys[b]);
    if (pairs->companion)
        std::swap(pairs->companion[a], pairs->companion[b]);
}

} // namespace

NxoErr nxoSmoothPass(int n, double* v, double w)
{
    if (n <= 2 || !v)
        return nxoErrBadArgument;
    // The update runs left to right in place, so v[i-1] has already been smoothed. With w = 0.2,
    // the values 0, 1, 0, 0 become 0, 0.6, 0.12, 0.
    for (int i = 1; i < n - 1; ++i)
        v[i] = w * v[i - 1] + (1.0 - 2.0 * w) * v[i] + w * v[i + 1];
    return nxoNoErr;
}

NxoErr nxoEnforceMinStep(int n, double* v, double w, double fraction)
{
    if (n <= 2 || !v)
        return nxoErrBadArgument;
    NxoScratch p(static_cast<std::size_t>(n));
    if (!p.ok())
        return nxoErrNoMemory;
    const bool rising = v[n - 1] > v[0];
    // A falling curve is copied in reverse, so the sweeps below work on a rising copy.
    for (int i = 0; i < n; ++i)
        p[i] = rising ? v[i] : v[n - 1 - i];
    // For a curve rising from 0 to 1 with n = 5 and fraction 0.5, c = 0.5 x 1 / 4 = 0.125.
    const double c = fraction * (v[n - 1] - v[0]) / (n - 1);
    // The forward sweep stops before n / 2 and the backward sweep starts after it, so the middle
    // point never moves. For n = 5 only index 1 and index 3 are adjusted.
    for (int i = 1; i <= n / 2 - 1; ++i)
        if (p[i] - p[i - 1] < c)
            p[i] = p[i - 1] + c;
    for (int i = n - 2; i >= n / 2 + 1; --i)
        if (p[i + 1] - p[i] < c)
            p[i] = p[i + 1] - c;
    // Every output reads only from p, so each point uses unsmoothed neighbours, and the two ends
    // are not rewritten.
    for (int i = 1; i < n - 1; ++i) {
        const int at = rising ? i : n - 1 - i;
        v[at] = w * p[i - 1] + (1.0 - 2.0 * w) * p[i] + w * p[i + 1];
    }
    return nxoNoErr;
}

int nxoIsNonDecreasing(int n, const double* v)
{
    if (!v)
        return 1;
    for (int i = 1; i < n; ++i)
        if (!(v[i] >= v[i - 1]))
            return 0;
    return 1;
}

NxoErr nxoMakeMonotone(int n, double* v)
{
    if (n < 3 || !v)
        return nxoErrBadArgument;
    if (v[n - 1] < v[0]) {
        for (int i = 0; i < n; ++i) {
            v[0] = std::fmin(v[0], v[i]);
            v[n - 1] = std::fmax(v[n - 1], v[i]);
        }
    }
    // The test runs before each pass, so a curve that is already non-decreasing is left untouched.
    for (int pass = 0; pass < monotonePasses && !nxoIsNonDecreasing(n, v); ++pass)
        nxoSmoothPass(n, v, monotoneWeight);
    return nxoNoErr;
}

NxoErr nxoSortPairs(int n, double* keys, double* companion)
{
    if (!keys)
        return nxoErrBadArgument;
    Pairs pairs{keys, companion};
    nxoQuickSort(0, n - 1, compareKeys, swapPairs, &pairs, nullptr);
    return nxoNoErr;
}

NxoErr nxoLimitDeviation(int n, double* v, double fraction)
{
    if (n < 3 || !v)
        return nxoErrBadArgument;
    NxoScratch m(static_cast<std::size_t>(n));
    if (!m.ok())
        return nxoErrNoMemory;
    nxoVecCopy(n, v, m.get());
    const NxoErr err = nxoMakeMonotone(n, m.get());
    if (err != nxoNoErr)
        return err;
    // For a monotone copy running from 0 to 1 with fraction 0.1, d = 0.05, so each value is held
    // within 0.05 of the copy.
    const double d = fraction * 0.5 * (m[n - 1] - m[0]);
    for (int i = 0; i < n; ++i)
        v[i] = std::fmin(std::fmax(v[i], m[i] - d), m[i] + d);
    return nxoNoErr;
}

NxoErr nxoCleanCurvePair(int n, double* keys, double* values)
{
    NxoErr err = nxoSortPairs(n, keys, values);
    if (err == nxoNoErr)
        err = nxoLimitDeviation(n, keys, 0.1);
    if (err == nxoNoErr)
        err = nxoMakeMonotone(n, values);
    if (err == nxoNoErr)
        err = nxoSmoothPass(n, values, 0.2);
    if (err == nxoNoErr)
        err = nxoSmoothPass(n, values, 0.2);
    return err;
}

void nxoRampLinear(int n, double* v)
{
    for (int i = 0; i < n; ++i)
        v[i] = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
}

void nxoRampPower(int n, double* v, double gamma)
{
    nxoRampLinear(n, v);
    for (int i = 0; i < n; ++i)
        v[i] = std::pow(v[i], gamma);
}

NxoErr nxoNormalizeEnds(int n, double* v)
{
    if (n < 2 || !v)
        return nxoErrBadArgument;
    const double range = v[n - 1] - v[0];
    // Equal ends would divide every inner value by zero.
    if (range == 0.0 || !std::isfinite(range))
        return nxoErrBadArgument;
    for (int i = 1; i < n - 1; ++i)
        v[i] = (v[i] - v[0]) / range;
    v[0] = 0.0;
    v[n - 1] = 1.0;
    return nxoNoErr;
}

NxoErr nxoResampleCurvePair(int n, const double* p, const double* q, int count, double* outP, double* outQ)
{
    if (n < 1 || count < 2 || !p || !q || !outP || !outQ)
        return nxoErrBadArgument;
    NxoScratch r(static_cast<std::size_t>(n));
    if (!r.ok())
        return nxoErrNoMemory;
    nxoRampLinear(n, r.get());
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / (count - 1);
        // r holds even positions from 0 to 1, so outP[i] is p read at fraction t along its table.
        // outQ then reads q using p as the abscissa.
        outP[i] = nxoTableLookup(n, r.get(), p, t);
        outQ[i] = nxoTableLookup(n, p, q, outP[i]);
    }
    return nxoNoErr;
}

double nxoRampWeight(int type, double a, double b, double x)
{
    switch (type) {
    case nxoRampTypeLinear:
        if (x < a)
            return 0.0;
        if (x >= b)
            return 1.0;
        return (x - a) / (b - a);
    case nxoRampTypeLogistic: {
        const double centre = (a + b) / 2.0;
        // This scale puts b at ln 99 scale units past the centre, so the weight there is 1 / (1 +
        // 1/99) = 0.99.
        const double scale = (b - a) / (2.0 * std::log(99.0));
        return 1.0 / (1.0 + std::exp((centre - x) / scale));
    }
    case nxoRampTypeSine:
        if (x < a)
            return 0.0;
        if (x >= b)
            return 1.0;
        // The span maps to -pi/2..pi/2, so sin runs from -1 to 1 and the weight at the midpoint is
        // 0.5.
        return (std::sin(((x - a) / (b - a) - 0.5) * pi) + 1.0) / 2.0;
    default:
        return 0.0;
    }
}
