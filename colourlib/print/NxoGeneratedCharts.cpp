/*
 * Builds the CMY separation chart and the print characterisation target as sets of percentage
 * patches. Each generator below is a set of nested loops that hands one patch at a time to a Sink
 * callback. The builders wrap that sink so a patch goes through nxoAppendIfDistinct and stops
 * being stored once a capacity or budget is reached. nxoBuildTarget first runs every generator in
 * a fixed order into a scratch pool. It then fills the target with the extra patches, an optional
 * ink-limited grid and the pool's patches in pool order, so earlier generators win when the budget
 * is short. SetGuard deletes a set on every early return unless release() hands it out.
 */
#include "print/NxoGeneratedCharts.h"

#include "charts/NxoChartComparison.h"
#include "charts/NxoChartTextReader.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoResources.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparation.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Squared distance below which a generated patch counts as already there.
constexpr double novelty = 1.0;
// Sets how many lowering passes neutralPatches makes, which continue while reach*1.99 > j*step.
// With step 50/8 = 6.25 only j = 1 qualifies (12.44 > 6.25 but not > 12.5). With step 2.5 (20
// steps) j runs 1..4. This matches m = int(steps*1.99/8) in nxoTargetPatchCount.
constexpr double neutralReach = 6.25;

int rnd(double x)
{
    // Rounds half up for the non-negative values used here; for example 12.5 gives 13 and 18.75
    // gives 19.
    return int(x + 0.5);
}

// Owns a chart set for the length of a builder and deletes it when the builder returns. release()
// hands the set out and leaves nullptr behind for the destructor.
struct SetGuard {
    TestChartDataImplementation* set;
    ~SetGuard() { nxoDeleteChartData(set); }
    TestChartDataImplementation* release()
    {
        TestChartDataImplementation* s = set;
        set = nullptr;
        return s;
    }
};

// One generated patch goes to a sink; a non-zero code ends the generator.
using Sink = std::function<NxoErr(const NxoColorValues&)>;

NxoColorValues patch(double c, double m, double y, double k = 0.0)
{
    // Zero-initialised, so black defaults to 0 and any channels past the fourth stay 0.
    NxoColorValues v{};
    v.v[0] = c;
    v.v[1] = m;
    v.v[2] = y;
    v.v[3] = k;
    return v;
}

// Black levels l = levels down to 1 at rnd(l*100/levels); one pass with no
// black without kLevels (or with no levels).
NxoErr forBlackLevels(bool kLevels, int levels, NxoColorValues v, const Sink& sink)
{
    if (!kLevels || levels < 1)
        return sink(v);
    for (int l = levels; l >= 1; --l) {
        // Black levels run from full down. For example, levels 4 gives 100, 75, 50, 25, and never
        // 0.
        v.v[3] = rnd(l * 100.0 / levels);
        if (const NxoErr err = sink(v))
            return err;
    }
    return nxoNoErr;
}

// The six directions r = -3..2 from a grey base: r < 0 lowers channel r+3
// alone, r >= 0 every channel but r.
NxoErr sixDirections(double base, double lowered, bool kLevels, int levels, const Sink& sink)
{
    for (int r = -3; r <= 2; ++r) {
        // Worked example with base 50 and lowered 40: r = -1 gives (50, 50, 40), and r = 1 gives
        // (40, 50, 40).
        NxoColorValues v = patch(base, base, base);
        for (int c = 0; c < 3; ++c)
            if (r < 0 ? c == r + 3 : c != r)
                v.v[c] = lowered;
        if (const NxoErr err = forBlackLevels(kLevels, levels, v, sink))
            return err;
    }
    return nxoNoErr;
}

NxoErr cubeGrid(int s, bool kFlag, const Sink& sink)
{
    // Yields (s+1)^3 grid points at rnd(i*100/s), so s = 8 gives 729. With kFlag, each point is
    // repeated with black 1..s steps (ascending, no zero black), giving (s+1)^3*s patches.
    for (int i = 0; i <= s; ++i)
        for (int j = 0; j <= s; ++j)
            for (int k = 0; k <= s; ++k) {
                NxoColorValues v = patch(rnd(i * 100.0 / s), rnd(j * 100.0 / s), rnd(k * 100.0 / s));
                if (!kFlag) {
                    if (const NxoErr err = sink(v))
                        return err;
                    continue;
                }
                for (int l = 1; l <= s; ++l) {
                    v.v[3] = rnd(l * 100.0 / s);
                    if (const NxoErr err = sink(v))
                        return err;
                }
            }
    return nxoNoErr;
}

NxoErr cornerOffsets(int s, const Sink& sink)
{
    static const double fractions[3] = {1.0 / 3.0, 2.0 / 3.0, 1.5};
    // Produces 8 corners × 3 channels × 3 fractions = 72 patches, the 72 counted in
    // nxoTargetPatchCount. Each corner channel moves inward by a third, two thirds and one and a
    // half grid steps. With s = 8 the offsets are 4, 8 and 19, so 0 becomes 4 and 100 becomes 96.
    for (int corner = 0; corner < 8; ++corner)
        for (int c = 0; c < 3; ++c)
            for (double fraction : fractions) {
                NxoColorValues v = patch(corner & 1 ? 100 : 0, corner & 2 ? 100 : 0, corner & 4 ? 100 : 0);
                const int d = rnd(100.0 / s * fraction);
                v.v[c] = v.v[c] == 0.0 ? d : 100 - d;
                if (const NxoErr err = sink(v))
                    return err;
            }
    return nxoNoErr;
}

NxoErr neutralPatches(int s, double step, double reach, bool kLevels, const Sink& sink)
{
    for (int g = s; g >= 1; --g) {
        // Places greys at cell centres, from dark to light. With s = 8 they are 94, 81, 69, 56,
        // 44, 31, 19 and 6.
        const double grey = rnd((g - 0.5) * 100.0 / s);
        if (const NxoErr err = forBlackLevels(kLevels, s, patch(grey, grey, grey), sink))
            return err;
    }
    // The j == 1 test forces at least one pass. Each pass spaces 2s bases quadratically (t²·100),
    // so most bases sit at low ink. Each base is lowered by j*step/(t+1). For example, at s = 8
    // with t = 1 the base is 100 and the lowered value is 96.875; with t = 0.5 the base is 25 and
    // the lowered value is about 20.83.
    for (int j = 1; j == 1 || reach * 1.99 > j * step; ++j)
        for (int g = 2 * s; g >= 1; --g) {
            const double t = g / (2.0 * s);
            const double base = t * t * 100.0;
            const double shrink = step / (t + 1.0);
            if (const NxoErr err = sixDirections(base, std::max(0.0, base - j * shrink), kLevels, s, sink))
                return err;
        }
    return nxoNoErr;
}

NxoErr neutralFill(TestChartDataInterface* set, int s, double step, bool kLevels, int limit, const Sink& sink)
{
    // Once the set holds limit patches, the bounded sink returns nxoNoErr without storing
    // anything. The loops then run on harmlessly while the outer test stops new rounds. Black
    // levels use s/2, so s = 1 yields no black pass.
    const Sink bounded = [&](const NxoColorValues& v) { return set->count() < limit ? sink(v) : nxoNoErr; };
    for (int i = 2; i <= 99 && set->count() < limit; ++i)
        for (int f = s; f >= 1; --f) {
            const double base = f * 100.0 / s;
            if (const NxoErr err = sixDirections(base, std::max(0.0, base - i * step), kLevels, s / 2, bounded))
                return err;
        }
    return nxoNoErr;
}

NxoErr inkLimitedGrid(double limit, const Sink& sink)
{
    // Produces 27 CMY combinations of 0/50/100, each with black 100 and then 50. A limit of 400
    // (all four channels at 100) or more leaves them unscaled.
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = 0; k <= 2; ++k)
                for (int l = 2; l >= 1; --l) {
                    NxoColorValues v = patch(rnd(i * 50.0), rnd(j * 50.0), rnd(k * 50.0), rnd(l * 50.0));
                    if (limit < 400.0)
                        nxoScaleToInkLimit(v.v, 4, limit);
                    if (const NxoErr err = sink(v))
                        return err;
                }
    return nxoNoErr;
}

// The separation chart's own patches (without the resource).
NxoErr sepChartBase(int s, bool neutralGrid, const Sink& sink)
{
    for (int corner = 0; corner < 8; ++corner)
        if (const NxoErr err = sink(patch(corner & 1 ? 100 : 0, corner & 2 ? 100 : 0, corner & 4 ? 100 : 0)))
            return err;
    // Integer division: s = 8 gives a tint of 3. s ≥ 26 gives 0, which duplicates the white
    // corner, and the deduplicating sink drops it.
    const int tint = 100 / (4 * s);
    for (int c = 0; c < 3; ++c) {
        NxoColorValues v = patch(0, 0, 0);
        v.v[c] = tint;
        if (const NxoErr err = sink(v))
            return err;
    }
    // Uses integer truncation rather than rnd. For s = 8 the levels are 0, 12, 25, 37, 50, 62, 75,
    // 87 and 100.
    for (int i = 0; i <= s; ++i)
        for (int j = 0; j <= s; ++j)
            for (int k = 0; k <= s; ++k)
                if (const NxoErr err = sink(patch(i * 100 / s, j * 100 / s, k * 100 / s)))
                    return err;
    if (!neutralGrid)
        return nxoNoErr;
    // Builds 2s offsets (for s = 8: 0, 6, 12, …, 93), each with a 3×3×3 cube of spacing 7 above
    // it. This is the 2*s*27 term of nxoSepChartPatchCount. Cube points above 100 are skipped.
    for (int r = 0; r < 2 * s; ++r) {
        const int o = r * 100 / (2 * s);
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j)
                for (int k = 0; k <= 2; ++k) {
                    const int a = o + 7 * i, b = o + 7 * j, c = o + 7 * k;
                    if (a <= 100 && b <= 100 && c <= 100)
                        if (const NxoErr err = sink(patch(a, b, c)))
                            return err;
                }
    }
    return nxoNoErr;
}

// The tetrahedral grid of one extra ink: channel paired keeps v, the
// others take 100 - v.
NxoErr extraInkGrid(int s, int paired, const Sink& sink)
{
    // The condition i+j+k < s gives s(s+1)(s+2)/6 points, the per-ink term of the patch count.
    // Values are cell centres truncated to int, so s = 8 with x = 0 gives 6. A pairing of -1
    // matches no channel, so all three channels are complemented.
    for (int i = 0; i < s; ++i)
        for (int j = 0; i + j < s; ++j)
            for (int k = 0; i + j + k < s; ++k) {
                const int x[3] = {i, j, k};
                NxoColorValues v{};
                for (int c = 0; c < 3; ++c) {
                    const int value = int((x[c] + 0.5) * 100.0 / s);
                    v.v[c] = c == paired ? value : 100 - value;
                }
                if (const NxoErr err = sink(v))
                    return err;
            }
    return nxoNoErr;
}

bool isTargetSignature(NxoSignature signature)
{
    return signature == nxoSigCMY || signature == nxoSigCMYK || signature == nxoSigRGB;
}

} // namespace

int nxoIntPower(int a, int count)
{
    // Returns a itself for count ≤ 1, including 0. For example, (9, 3) gives 729.
    int result = a;
    for (int i = 1; i < count; ++i)
        result *= a;
    return result;
}

bool nxoHasPatchWithin(const TestChartDataInterface* set, const NxoColorValues& values, double limit)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    // Sets that nxoChartImpl does not resolve go through nxoFindNearestPatch. Otherwise every
    // stored patch is scanned in turn. The test !(limit < d) counts a distance equal to limit as
    // within, so at novelty 1 a patch one unit away on one channel is a duplicate.
    if (!impl) {
        double distance = 0.0;
        nxoFindNearestPatch(set, values, nullptr, &distance);
        return !(limit < distance);
    }
    // At most 16 channels are compared; stored values and the record are both read up to that
    // count.
    const int channels = std::min<int>(impl->channelCount_, 16);
    for (int i = 0; i < impl->count_; ++i) {
        const double* p = impl->patchValues(i);
        double d = 0.0;
        for (int c = 0; c < channels; ++c)
            d += (p[c] - values.v[c]) * (p[c] - values.v[c]);
        if (!(limit < d))
            return true;
    }
    return false;
}

NxoErr nxoAppendIfDistinct(TestChartDataInterface* set, const NxoColorValues& values, double limit)
{
    if (!set)
        return nxoErrBadArgument;
    // A duplicate returns nxoNoErr without appending, so callers that need to know whether a patch
    // was added must compare count() before and after.
    if (nxoHasPatchWithin(set, values, limit))
        return nxoNoErr;
    return set->appendValues(values.v);
}

int nxoSepChartPatchCount(int extraInks, int steps, int* outSteps, int* neutralLevels, int* outGridSteps)
{
    const int s = steps <= 0 ? nxoDefaultSepChartSteps : steps;
    if (outSteps)
        *outSteps = s;
    if (neutralLevels)
        *neutralLevels = 2;
    if (outGridSteps)
        *outGridSteps = s;
    // Worked example with s = 8 and no extra inks: 729 + 432 + 0 + 3 = 1164. Two extra inks add
    // 8·2·9·10/6 = 240, for 1404.
    return nxoIntPower(s + 1, 3) + 2 * s * 27 + s * extraInks * (s + 1) * (s + 2) / 6 + 3;
}

NxoErr nxoLoadDefaultSepChart(TestChartDataImplementation** out)
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    NxoHandle handle = nullptr;
    if (const NxoErr err = nxoLoadResource(nullptr, nxoResourceText, nxoDefaultSepChartName, &handle))
        return err;
    const char* text = static_cast<const char*>(nxoLockHandle(handle));
    // The resource text is read up to its NUL. The handle is freed whether or not parsing
    // succeeds, and the parser's code is returned.
    const NxoErr err = nxoParseChartText(text, std::strlen(text), nxoSigCMY, 0, 0, out);
    nxoFreeHandle(handle);
    return err;
}

NxoErr nxoBuildSepChart(TestChartDataImplementation** out, int extraInks, const int* pairing, int useResource,
                        int neutralGrid, int steps)
{
    if (!out || extraInks < 0 || extraInks > 6)
        return nxoErrBadArgument;
    *out = nullptr;
    int s = 0;
    int capacity = nxoSepChartPatchCount(extraInks, steps, &s, nullptr, nullptr);
    SetGuard chart{nullptr};
    if (useResource) {
        if (const NxoErr err = nxoLoadDefaultSepChart(&chart.set))
            return err;
        // With the resource, capacity covers all of its patches plus the extra-ink grids, and it
        // is never smaller than the computed count.
        capacity = std::max(capacity, chart.set->count() + s * extraInks * (s + 1) * (s + 2) / 6);
    }
    if (capacity > nxoChartMaxPatches)
        return nxoErrBadArgument;
    SetGuard set{nxoCreateEmptyChartData(nxoSigCMY, capacity)};
    if (!set.set)
        return nxoErrNoMemory;
    const Sink distinct = [&](const NxoColorValues& v) { return nxoAppendIfDistinct(set.set, v, novelty); };
    // Resource patches are copied verbatim without the distance test. Only generated patches pass
    // through distinct, and neutralGrid matters only without the resource.
    if (chart.set) {
        for (int i = 0; i < chart.set->count(); ++i) {
            NxoColorValues v{};
            if (const NxoErr err = chart.set->getValues(std::int16_t(i), v.v))
                return err;
            if (const NxoErr err = set.set->appendValues(v.v))
                return err;
        }
    } else if (const NxoErr err = sepChartBase(s, neutralGrid != 0, distinct)) {
        return err;
    }
    for (int r = 0; r < extraInks; ++r)
        if (const NxoErr err = extraInkGrid(s, pairing ? pairing[r] : r, distinct))
            return err;
    *out = set.release();
    return nxoNoErr;
}

int nxoTargetPatchCount(int extra, int steps, int divisor, bool kRamp)
{
    // Worked example with steps 8, divisor 8, no extras and no kRamp: m = 1 and n = 729 + 72 +
    // 8·13 = 905, below 1000. kRamp adds h = 4: 13·16 + 4·125 = 708, for 1613. With steps 20, m =
    // 4 and n = 10313, which grows by 931 to 11244.
    const int m = std::max(1, int(steps * 1.99 / divisor));
    int n = extra + nxoIntPower(steps + 1, 3) + 72 + steps * (12 * m + 1);
    if (n > 1000)
        n += int((n - 1000) * 0.1);
    if (kRamp) {
        const int h = int((steps + 0.5) / 2);
        n += 13 * h * h + h * nxoIntPower(h + 1, 3);
    }
    return n;
}

NxoErr nxoBuildTarget(TestChartDataImplementation** holder, const int* requested, NxoSignature signature,
                      const TestChartDataInterface* extra, const NxoSeparationSettings* settings, std::int16_t* counts)
{
    if (!isTargetSignature(signature))
        return nxoErrBadArgument;
    if (holder)
        *holder = nullptr;
    // 'CMYK' without settings gets black ramps. 'CMYK' with settings gets separation instead, and
    // the estimate reserves 81 more patches for it.
    const bool kRamp = signature == nxoSigCMYK && !settings;
    const bool limitedInk = signature == nxoSigCMYK && settings;
    const int extraCount = extra ? extra->count() : 0;
    const int e = extraCount + (limitedInk ? 81 : 0);
    // Counts mode returns before any set is made and leaves holder null. Each count is capped at
    // nxoChartMaxPatches.
    if (counts) {
        const int steps[3] = {4, 8, 20};
        for (int i = 0; i < 3; ++i)
            counts[i] = std::int16_t(
                std::min<int>(nxoChartMaxPatches, nxoTargetPatchCount(e, steps[i], nxoTargetDefaultSteps, kRamp)));
        return nxoNoErr;
    }

    // The budget; a request too small for one step still gets one step,
    // filled only up to the request.
    int s = nxoTargetDefaultSteps;
    int budget = 0;
    if (!requested || *requested < 0) {
        budget = nxoTargetPatchCount(e, s, nxoTargetDefaultSteps, kRamp);
    } else {
        budget = *requested;
        // Searches down from nxoTargetMaxSteps for the largest s that fits. For example, with a
        // budget of 1000 (no extras or ramps), s = 9 needs 1326 but s = 8 needs 905, so s = 8. The
        // loop stops at 1 even when that still exceeds the budget.
        for (s = nxoTargetMaxSteps; s > 1 && nxoTargetPatchCount(e, s, nxoTargetDefaultSteps, kRamp) > budget; --s) {
        }
    }
    if (budget < 1 || budget > nxoChartMaxPatches)
        return nxoErrBadArgument;
    // With s = 8 the step is 6.25, which is also the lowering applied per neutral pass.
    const double step = 50.0 / s;

    // The pool is sized to the chart maximum, not the budget, so every generator can contribute
    // before the target is cut down.
    SetGuard scratch{nxoCreateEmptyChartData(signature, nxoChartMaxPatches)};
    if (!scratch.set)
        return nxoErrNoMemory;
    TestChartDataImplementation* pool = scratch.set;
    // The pool holds every distinct generated patch it has room for.
    const Sink toPool = [&](const NxoColorValues& v) {
        return pool->count() < pool->capacity() ? nxoAppendIfDistinct(pool, v, novelty) : nxoNoErr;
    };
    // half = int((s+0.5)/2), so s = 8 gives 4. For s = 1 it is 0, and both black-level generators
    // are skipped.
    const int half = int((s + 0.5) / 2);
    NxoErr err = cubeGrid(s, false, toPool);
    if (!err)
        err = cornerOffsets(s, toPool);
    if (!err)
        err = neutralPatches(s, step, neutralReach, false, toPool);
    if (!err && kRamp && half >= 1)
        err = cubeGrid(half, true, toPool);
    if (!err && kRamp && half >= 1)
        err = neutralPatches(half, 50.0 / half, neutralReach, true, toPool);
    // The first fill stops halfway between the pool's current count and the budget, at s steps.
    // The second fill, at 2s steps and half the step, fills up to the budget. If the pool already
    // exceeds the limit, a fill adds nothing.
    if (!err)
        err = neutralFill(pool, s, step, kRamp, (pool->count() + budget) / 2, toPool);
    if (!err)
        err = neutralFill(pool, 2 * s, step / 2, kRamp, budget, toPool);
    if (err)
        return err;
    // Without a holder the pool is still generated, so only its errors are reported, and it is
    // then discarded.
    if (!holder)
        return nxoNoErr;

    SetGuard target{nxoCreateEmptyChartData(signature, budget)};
    if (!target.set)
        return nxoErrNoMemory;
    TestChartDataImplementation* set = target.set;
    const Sink toTarget = [&](const NxoColorValues& v) {
        return set->count() < budget ? nxoAppendIfDistinct(set, v, novelty) : nxoNoErr;
    };
    // Extra patches are copied verbatim, unchecked for distance, and are cut off at the budget.
    // They always come first in the target.
    for (int i = 0; i < std::min(extraCount, budget); ++i) {
        NxoColorValues v{};
        if (const NxoErr e2 = extra->getValuesAny(std::int16_t(i), v.v))
            return e2;
        if (const NxoErr e2 = set->appendValues(v.v))
            return e2;
    }
    if (limitedInk)
        if (const NxoErr e2 = inkLimitedGrid(nxoSeparationTotalMaxima(settings), toTarget))
            return e2;
    // The pool is copied in generation order until the budget is reached, so the cube grid and
    // corner offsets take priority over the neutral fills.
    for (int i = 0; i < pool->count() && set->count() < budget; ++i) {
        NxoColorValues v{};
        if (const NxoErr e2 = pool->getValues(std::int16_t(i), v.v))
            return e2;
        // RGB values are scaled from percent to 0..255, so 100 becomes 255. The target's distance
        // test then works in those larger units.
        if (signature == nxoSigRGB) {
            for (int c = 0; c < 3; ++c)
                v.v[c] *= 2.55;
        } else if (limitedInk) {
            // The pool's CMY values are separated by the settings into the four channels in place
            // before the distance test.
            nxoSeparate(settings, v.v[0], v.v[1], v.v[2], v.v);
        }
        if (const NxoErr e2 = nxoAppendIfDistinct(set, v, novelty))
            return e2;
    }
    *holder = target.release();
    return nxoNoErr;
}
