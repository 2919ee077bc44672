// The multi-colour branch of the separation driver.
#include "print/NxoSeparationDriver.h"

#include "print/NxoB2ASampling.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoGeneratedCharts.h"
#include "print/NxoNeighbourInterpolation.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparation.h"
#include "print/NxoSeparationSampling.h"

#include <algorithm>
#include <vector>

namespace {

// True when the set has no patch within nxoSepNoveltyThreshold of the values, so a candidate that
// close to one already stored counts as a duplicate.
bool isNovel(const TestChartDataInterface* set, const NxoColorValues& values)
{
    return !nxoHasPatchWithin(set, values, nxoSepNoveltyThreshold);
}

// Appends only novel values; a duplicate is dropped and still reports nxoNoErr.
NxoErr storeIfNovel(TestChartDataInterface* set, const NxoColorValues& values)
{
    return isNovel(set, values) ? set->appendValues(values.v) : nxoNoErr;
}

// The 3^n patches of 0, 50 and 100 % (base-3 digits of the index, indices
// taken alternately from the front and the back), then near-neutral ramps
// with black levels, each scaled to the ink limit; while below the budget.
NxoErr completeTarget(TestChartDataInterface* set, int n, double inkLimit, int budget)
{
    // Corner indices run alternately from both ends (for n = 2: 0, 8, 1, 7, 2, …), so a small
    // budget still gets patches from both extremes.
    const long long corners = nxoIntPower(3, n);
    for (long long t = 0; t < corners && set->count() < budget; ++t) {
        long long index = t % 2 == 0 ? t / 2 : corners - 1 - t / 2;
        NxoColorValues v{};
        // The base-3 digits of the index, lowest first, give channel c its 0, 50 or 100; index 8
        // with n = 2 is 22 in base 3, so both channels are 100.
        for (int c = 0; c < n; ++c, index /= 3)
            v.v[c] = double(index % 3) * 50.0;
        // Scaling comes before the novelty test, so corners that coincide after scaling are stored
        // once.
        nxoScaleToInkLimit(v.v, n, inkLimit);
        if (const NxoErr err = storeIfNovel(set, v))
            return err;
    }
    // With five black levels per grey step, q spreads the remaining budget over the steps: budget
    // 100 and 60 stored give q = 9, that is 10 levels from 100 down to 0.
    const int q = (budget - set->count()) / 5 + 1;
    static const double blacks[5] = {80, 60, 40, 20, 0};
    // m = -1 is the plain grey ramp; m = 0..5 raises channel m % 3 by 5 (m < 3) or 10 (m >= 3),
    // capped at 100.
    for (int m = -1; m <= 5; ++m)
        for (int e = q; e >= 0; --e)
            for (double black : blacks) {
                if (set->count() >= budget)
                    return nxoNoErr;
                NxoColorValues v{};
                for (int c = 0; c < 3; ++c)
                    v.v[c] = e * 100.0 / q;
                if (m >= 0)
                    v.v[m % 3] = std::min(100.0, v.v[m % 3] + 5.0 * (m / 3 + 1));
                // The black level is set only when there is a fourth channel.
                if (n >= 4)
                    v.v[3] = black;
                nxoScaleToInkLimit(v.v, n, inkLimit);
                if (const NxoErr err = storeIfNovel(set, v))
                    return err;
            }
    return nxoNoErr;
}

} // namespace

NxoErr nxoBuildNColorSeparation(int type, TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                NxoB2AProgress progress, void* userData, double start, double end,
                                TestChartDataInterface** deviceHolder, TestChartDataInterface** measuredHolder,
                                const NxoSeparationParams* params, const int* requestedCount,
                                const TestChartDataInterface* extraPatches, int targetMode, std::int16_t* counts,
                                NxoForwardCallback callback, void* callbackData, int useResource)
{
    // Both holders are cleared first, so every early return leaves them null.
    if (deviceHolder)
        *deviceHolder = nullptr;
    if (measuredHolder)
        *measuredHolder = nullptr;
    // Every path past this check either fills counts and returns or writes *deviceHolder at the
    // end, so one of the two must be given.
    if (type < 3 || type > 7 || !deviceSet || (!counts && !deviceHolder))
        return nxoErrBadArgument;
    const NxoSignature signature = deviceSet->signature();
    const int n = nxoChannelCount(signature);
    const int extraInks = std::max(n, 4) - 4;
    if (n < 1 || extraInks > nxoSeparationMaxExtraInks)
        return nxoErrBadArgument;
    const double inkLimit = params ? params->totalInkLimit : -1.0;
    const NxoSeparationSettings* settings = params && params->useSeparation ? params->settings : nullptr;

    int e = 0;
    // With a null set this only counts the corner and ramp patches into e; nothing is stored yet.
    if (const NxoErr err = nxoAddCornersAndRamps(nullptr, extraPatches, n, inkLimit, &e))
        return err;
    auto countFor = [&](int steps) { return nxoSepChartPatchCount(extraInks, steps, nullptr, nullptr, nullptr) + e; };
    // Counts mode reports the sizes for 2, 8 and 16 steps, each capped at nxoChartMaxPatches, and
    // builds nothing.
    if (counts) {
        const int steps[3] = {2, 8, 16};
        for (int i = 0; i < 3; ++i)
            counts[i] = std::int16_t(std::min<int>(nxoChartMaxPatches, countFor(steps[i])));
        return nxoNoErr;
    }
    int steps = nxoDefaultSepChartSteps;
    int budget = countFor(steps);
    if (requestedCount) {
        budget = *requestedCount;
        // A requested count lowers the step count from 16 until the chart size fits within it,
        // stopping at 2 even if it still does not fit.
        for (steps = 16; steps > 2 && budget < countFor(steps); --steps) {
        }
    }
    // A target holds at least its corners and ramps.
    if (budget < 1 || budget > nxoChartMaxPatches || (targetMode && budget < e))
        return nxoErrBadArgument;

    const NxoSepPrinter printer(deviceSet, measuredSet, callback, callbackData);
    if (const NxoErr err = printer.status())
        return err;
    std::vector<int> pairing(std::size_t(extraInks), -1);
    for (int ink = 0; ink < extraInks; ++ink)
        if (const NxoErr err = nxoComplementaryPrimary(ink, printer, &pairing[std::size_t(ink)]))
            return err;
    if (!targetMode && extraInks > 0)
        if (const NxoErr err = nxoMarkInksInsideCMY(extraInks, printer, pairing.data()))
            return err;

    TestChartDataImplementation* chartOut = nullptr;
    NxoErr err = nxoBuildSepChart(&chartOut, extraInks, pairing.data(), useResource, 1, steps);
    // The chart is wrapped before the error test, so whatever the builder left in chartOut is held
    // on the failing path too.
    const NxoSepSet chart(chartOut);
    if (err)
        return err == nxoErrResourceMissing ? nxoErrSepChartMissing : err;
    NxoSepSet chartAnchors, deviceAnchors;
    if (extraInks > 0)
        if ((err = nxoBuildSepAnchors(type, extraInks, pairing.data(), signature, &chartAnchors, &deviceAnchors)))
            return err;

    // A target keeps only its device values; a separation pairs them with
    // their colours.
    const bool pairs = !targetMode && measuredHolder;
    NxoSepSet device(nxoCreateEmptyChartData(signature, budget));
    NxoSepSet colours(pairs ? nxoCreateEmptyChartData(printer.measuredSignature(), budget) : nullptr);
    if (!device || (pairs && !colours))
        return nxoErrNoMemory;
    // In target mode the corners and ramps are stored first and count against the budget.
    if (targetMode && (err = nxoAddCornersAndRamps(device.get(), extraPatches, n, inkLimit, nullptr)))
        return err;

    const NxoSepProgress report(progress, userData, start, end, chart->count());
    for (int i = 0; i < chart->count() && device->count() < budget; ++i) {
        if ((err = report.at(i)))
            return err;
        NxoColorValues values{};
        if ((err = chart->getValues(std::int16_t(i), values.v)))
            return err;
        if (extraInks > 0) {
            NxoColorValues mapped{};
            double reproduced[10] = {};
            double residual = 0.0;
            // Chart values are mapped through the anchor sets; the mapping is used only when its
            // residual is below the novelty threshold, otherwise the chart values stay as read.
            if ((err = nxoNeighbourInterpolate(chartAnchors.get(), deviceAnchors.get(), &values, &mapped, reproduced,
                                               &residual)))
                return err;
            if (residual < nxoSepNoveltyThreshold)
                values = mapped;
        }
        // With extra inks the parameters are applied to all channels; otherwise the first three
        // channels are separated afresh into values.
        if (settings && extraInks > 0)
            nxoApplySeparationParams(params, values.v, std::int16_t(extraInks));
        else if (settings)
            nxoSeparate(settings, values.v[0], values.v[1], values.v[2], values.v);
        if (!isNovel(device.get(), values))
            continue;
        if (pairs) {
            NxoColorValues colour{};
            if ((err = printer.colourOf(values, &colour)))
                return err;
            // A patch whose colour duplicates a stored one is skipped entirely, so device and
            // colour sets grow together and stay paired by index.
            if (!isNovel(colours.get(), colour))
                continue;
            if ((err = colours->appendValues(colour.v)))
                return err;
        }
        if ((err = device->appendValues(values.v)))
            return err;
    }
    // Any budget the chart left unused is filled with corners and grey ramps.
    if (targetMode && (err = completeTarget(device.get(), n, inkLimit, budget)))
        return err;
    *deviceHolder = device.release();
    if (pairs)
        *measuredHolder = colours.release();
    return nxoNoErr;
}
