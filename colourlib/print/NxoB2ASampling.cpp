/*
 * Supplies the chart-level helpers that the inverse sample-set builder uses to seed and inspect
 * its sets. It adds corner and single-channel ramp patches, tests whether two channels have ramp
 * patches at a shared level, and tests whether a segment between two Lab patches lies on the hull.
 * nxoAddCornersAndRamps uses storeDistinct, which stores a value only when the set has no close
 * match. Without a set, nothing is stored and each candidate is counted, so the builder can
 * estimate a set's size first.
 */
#include "print/NxoB2ASampling.h"

#include "charts/NxoChartComparison.h"
#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoVector.h"
#include "print/NxoB2ASolver.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double rampLevels[] = {2, 4, 6, 10, 20, 30, 40, 50, 60, 70, 80, 90, 94, 96, 98};
constexpr double duplicateDistance = 0.5;
constexpr double sideTolerance = 1e-6;
constexpr double parallelCosine = 0.999999;
constexpr double interiorAngle = 2.9845130209103035; // 0.95 pi

// Stores values when no patch of the set lies within the duplicate distance;
// counts what is (or, without a set, would be) stored.
NxoErr storeDistinct(TestChartDataInterface* set, const NxoColorValues& values, int* count)
{
    // Without a set, no duplicate test is made and each value is counted. The count is therefore
    // an upper estimate.
    if (set) {
        double distance = 0.0;
        const NxoErr err = nxoFindNearestPatch(set, values, nullptr, &distance);
        if (err != nxoNoErr)
            return err;
        // A value whose nearest patch lies within the duplicate distance is treated as present. It
        // is neither stored nor counted.
        if (distance <= duplicateDistance)
            return nxoNoErr;
        const NxoErr added = set->addValues(values);
        if (added != nxoNoErr)
            return added;
    }
    ++*count;
    return nxoNoErr;
}

} // namespace

NxoErr nxoAddCornersAndRamps(TestChartDataInterface* set, const TestChartDataInterface* extra, int n, double inkLimit,
                             int* count)
{
    if (n < 1 || n > nxoSeparationChannels)
        return nxoErrBadArgument;
    int stored = 0;
    if (extra) {
        if (set) {
            const NxoErr err = nxoCopyChartValues(extra, set, -1);
            if (err != nxoNoErr)
                return err;
        }
        // The extra patches are counted in full, whether or not a set receives them.
        stored += extra->count();
    }
    NxoErr err = nxoNoErr;
    // Bit i of corner puts channel i at 100. For example, with n = 3, corner 5 gives 100, 0, 100,
    // and an ink limit of 150 scales that to 75, 0, 75.
    for (int corner = 0; corner < (1 << n) && err == nxoNoErr; ++corner) {
        NxoColorValues values{};
        for (int i = 0; i < n; ++i)
            values.v[i] = corner & (1 << i) ? 100.0 : 0.0;
        nxoScaleToInkLimit(values.v, n, inkLimit);
        err = storeDistinct(set, values, &stored);
    }
    // Each channel adds the 15 ramp levels. Without a set the count is the extra count plus 2^n
    // plus 15n, for example 16 + 60 = 76 for n = 4.
    for (int channel = 0; channel < n && err == nxoNoErr; ++channel)
        for (double level : rampLevels) {
            NxoColorValues values{};
            values.v[channel] = level;
            err = storeDistinct(set, values, &stored);
            // This break leaves only the level loop; the err test in the channel loop ends the
            // rest.
            if (err != nxoNoErr)
                break;
        }
    if (count)
        *count = stored;
    return err;
}

bool nxoLacksMatchedRamps(const TestChartDataInterface* deviceSet)
{
    if (!deviceSet)
        return true;
    const int n = nxoChannelCount(deviceSet->signature());
    if (n < 2 || n > nxoSeparationChannels)
        return true;
    // A patch of channel c alone, at a level strictly inside 0..100.
    auto single = [&](int index, int channel, double* level) {
        double v[nxoSeparationChannels];
        if (deviceSet->getValues(std::int16_t(index), v) != nxoNoErr)
            return false;
        for (int i = 0; i < n; ++i)
            if (i != channel && v[i] != 0.0)
                return false;
        *level = v[channel];
        return true;
    };
    double level = 0.0;
    int first = -1;
    // Only the level of the first channel-0 ramp patch is used. A channel-1 patch must match that
    // level exactly.
    for (int p = 0; p < deviceSet->count() && first < 0; ++p)
        if (single(p, 0, &level) && level > 0.0 && level < 100.0)
            first = p;
    if (first < 0)
        return true;
    for (int p = 0; p < deviceSet->count(); ++p) {
        double other = 0.0;
        if (single(p, 1, &other) && other == level)
            return false;
    }
    return true;
}

bool nxoIsHullEdge(const TestChartDataInterface* labSet, int a, int b)
{
    if (!labSet || nxoChannelCount(labSet->signature()) != 3)
        return false;
    const int count = labSet->count();
    double pa[10], pb[10];
    if (labSet->getValues(std::int16_t(a), pa) != nxoNoErr || labSet->getValues(std::int16_t(b), pb) != nxoNoErr)
        return false;
    double axis[3];
    nxoVecSub(3, pb, pa, axis);
    // The axis runs from a to b. With a zero-length axis the projection is skipped, and the
    // perpendicular part is the whole offset.
    const double axisNormSq = nxoVecNormSq(3, axis);
    // The offset of a patch from a, and its part perpendicular to the axis.
    auto offset = [&](int index, double* d, double* perpendicular) {
        double v[10];
        if (labSet->getValues(std::int16_t(index), v) != nxoNoErr)
            return false;
        nxoVecSub(3, v, pa, d);
        const double along = axisNormSq > 0.0 ? nxoVecDot(3, d, axis) / axisNormSq : 0.0;
        nxoVecLinComb(3, 1.0, d, -along, axis, perpendicular);
        return true;
    };
    // The walk starts at the first patch other than a and b. A set holding only those two counts
    // as a hull edge.
    int p = 0;
    while (p < count && (p == a || p == b))
        ++p;
    if (p >= count)
        return true;
    double angle = 0.0;
    // Every step turns forward; more steps than patches is a walk in circles.
    for (int steps = 0; steps <= count; ++steps) {
        double dp[3], pp[3], normal[3];
        if (!offset(p, dp, pp))
            return false;
        // The normal is that of the plane through a, the axis and p. The next patch in the walk is
        // the first one strictly on its positive side.
        nxoCross3(dp, axis, normal);
        int next = -1;
        double dj[3], pj[3];
        for (int j = 0; j < count && next < 0; ++j) {
            if (j == p || j == a || j == b || !offset(j, dj, pj))
                continue;
            if (nxoVecDot(3, dj, normal) > sideTolerance)
                next = j;
        }
        // When no patch lies beyond that plane, it touches the colours only along the segment, so
        // the segment is on the hull.
        if (next < 0)
            return true;
        const double cosine = nxoVecCosine(3, pp, pj);
        // The angle between successive perpendicular directions adds up. Near-parallel pairs,
        // whether same or opposite, add nothing. Passing 0.95 pi means the patches surround the
        // segment.
        if (std::fabs(cosine) < parallelCosine)
            angle += std::acos(cosine);
        if (angle > interiorAngle)
            return false;
        p = next;
    }
    return false;
}

bool nxoIsWhitePatch(const TestChartDataInterface* set, int i)
{
    if (!set)
        return false;
    double v[10];
    if (set->getValues(std::int16_t(i), v) != nxoNoErr)
        return false;
    NxoColorValues white{};
    if (nxoWhiteColor(set->signature(), &white) != nxoNoErr)
        return false;
    return nxoColorsEqual(set->signature(), v, white.v) != 0;
}

double nxoSqrtPercent(double value)
{
    // For example, 25 gives 50, 100 gives 100, and -4 gives 0.
    return 10.0 * std::sqrt(std::max(value, 0.0));
}

float nxoMaxDoubleFloat(const double* a, const float* b)
{
    return *b > *a ? *b : static_cast<float>(*a);
}
