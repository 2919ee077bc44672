/*
 * Validates a request for paired device and measured sample sets and routes it to one of four
 * builders: the multi-colour separation, the inverse sample-set builder, the CMY separation pairs,
 * or the target builder. The choice depends on the device signature, the params and target mode.
 * nxoBuildSeparationEx is the hub: the other build and count entry points fill in defaults and
 * call it. It clears the holders, checks the arguments and converts a spectral-only
 * characterisation to Lab before dispatching. AllPatchSearch switches the process-wide neighbour
 * search to the all-patch one for the length of a multi-colour target build and switches it back
 * afterwards. The file also solves the deepest black over a Neugebauer model and runs a data set
 * through inverse transfer curves.
 */
#include "print/NxoSeparationDriver.h"

#include "charts/NxoChartAnalysis.h"
#include "print/NxoGeneratedCharts.h"
#include "print/NxoNeighbourSearch.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparationContext.h"
#include "print/NxoSeparationSampling.h"

namespace {

bool separates(const NxoSeparationParams* params)
{
    return params && params->useSeparation && params->settings;
}

// The all-patch neighbour search around a target-mode build, when the
// default one is installed.
class AllPatchSearch {
public:
    // Switches to search 0 only when a target build is wanted and the default search is installed,
    // so a caller's own search is never replaced.
    explicit AllPatchSearch(bool wanted)
        : switched_(wanted && nxoNeighbourSearchIsDefault())
    {
        if (switched_)
            nxoSetNeighbourSearch(0);
    }
    // Sets the search back with 1, but only if the constructor switched it, so a build that ends
    // by any return path restores it.
    ~AllPatchSearch()
    {
        if (switched_)
            nxoSetNeighbourSearch(1);
    }
    // Copying is deleted so that two objects can never both restore the same switch.
    AllPatchSearch(const AllPatchSearch&) = delete;
    AllPatchSearch& operator=(const AllPatchSearch&) = delete;

private:
    // Records whether this object changed the global search and therefore owes the restore.
    bool switched_;
};

} // namespace

// Assigns a value-initialised record, which takes every member initialiser declared in
// NxoSeparationOptions.
void nxoSeparationOptionsDefaults(NxoSeparationOptions* options)
{
    if (options)
        *options = NxoSeparationOptions{};
}

bool nxoSepIsNColorSignature(NxoSignature signature)
{
    return nxoIsNColorSignature(signature);
}

// Note the argument order differs from nxoBuildSeparationEx: options and params move behind the
// holders there, and the fixed arguments are null or 0.
NxoErr nxoBuildSeparation(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                          TestChartDataInterface* spectralSet, const NxoSeparationOptions* options,
                          const NxoSeparationParams* params, NxoB2AProgress progress, void* userData, double start,
                          double end, TestChartDataInterface** deviceHolder, TestChartDataInterface** measuredHolder,
                          NxoForwardCallback callback, void* callbackData)
{
    return nxoBuildSeparationEx(deviceSet, measuredSet, spectralSet, progress, userData, start, end, deviceHolder,
                                measuredHolder, options, params, nullptr, nullptr, 0, nullptr, callback, callbackData,
                                0);
}

NxoErr nxoBuildSeparationEx(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                            TestChartDataInterface* spectralSet, NxoB2AProgress progress, void* userData, double start,
                            double end, TestChartDataInterface** deviceHolder, TestChartDataInterface** measuredHolder,
                            const NxoSeparationOptions* options, const NxoSeparationParams* params,
                            const int* requestedCount, const TestChartDataInterface* extraPatches, int targetMode,
                            std::int16_t* counts, NxoForwardCallback callback, void* callbackData, int useResource)
{
    // Holders are cleared first so every early error return leaves the caller with no sets.
    if (deviceHolder)
        *deviceHolder = nullptr;
    if (measuredHolder)
        *measuredHolder = nullptr;
    if (!deviceSet || (!measuredSet && !spectralSet))
        return nxoErrBadArgument;
    // Without counts a device holder is required, plus a measured holder outside target mode; e.g.
    // targetMode 1, counts null, a device holder and no measured holder passes.
    if (!counts && (!deviceHolder || (!targetMode && !measuredHolder)))
        return nxoErrBadArgument;
    // A requested count must lie in 1..nxoChartMaxPatches.
    if (requestedCount && (*requestedCount < 1 || *requestedCount > nxoChartMaxPatches))
        return nxoErrBadArgument;
    // A characterisation pairs every device value with one measurement.
    for (const TestChartDataInterface* set : {measuredSet, spectralSet})
        if (set && set->count() != deviceSet->count())
            return nxoErrChartIndex;

    // Holds the Lab set made from the spectral set; measuredSet points into it, so it must stay
    // alive until the function returns.
    NxoSepSet converted;
    if (!measuredSet) {
        converted.reset(nxoConvertSpectralChartData(spectralSet, nullptr, nullptr, nxoSigLab));
        if (!converted)
            return nxoErrNoMemory;
        measuredSet = converted.get();
    }

    const NxoSignature device = deviceSet->signature();
    const NxoSeparationSettings* settings = separates(params) ? params->settings : nullptr;
    // Multi-colour devices take the fixed-ink-set path only with separating params, which also
    // guarantees params is non-null on that line.
    if (nxoSepIsNColorSignature(device)) {
        if (settings && params->solver.fixedInkSet)
            return nxoBuildNColorSeparation(7, deviceSet, measuredSet, progress, userData, start, end, deviceHolder,
                                            measuredHolder, params, requestedCount, extraPatches, targetMode, counts,
                                            callback, callbackData, useResource);
        // The request is narrowed to 16 bits for the builder, which takes a pointer to
        // std::int16_t.
        const std::int16_t request = requestedCount ? std::int16_t(*requestedCount) : 0;
        // Stays alive across builder.build, so the all-patch search covers the whole target build.
        const AllPatchSearch search(targetMode != 0);
        NxoB2ABuilder builder(deviceSet, measuredSet, spectralSet, progress, userData, start, end, options, params,
                              requestedCount ? &request : nullptr, extraPatches, targetMode, callback, callbackData);
        // A target keeps only its device values.
        TestChartDataInterface* colours = nullptr;
        // In target mode, or when the caller gave no measured holder, the measured output goes
        // into the local colours and is released below, so only the device set is handed out.
        const NxoErr err =
            builder.build(deviceHolder, targetMode || !measuredHolder ? &colours : measuredHolder, counts);
        if (targetMode || !measuredHolder)
            nxoReleaseChartData(&colours);
        return err;
    }
    // Non-multi-colour devices outside target mode go to the CMY pairs builder, which receives the
    // settings only when the params separate.
    if (!targetMode)
        return nxoBuildCMYSeparationPairs(deviceSet, measuredSet, settings, progress, userData, start, end,
                                          deviceHolder, measuredHolder, counts, useResource);
    // In counting mode a null result pointer is passed, so nxoBuildTarget fills only counts; the
    // target reaches the device holder only on success.
    TestChartDataImplementation* target = nullptr;
    const NxoErr err =
        nxoBuildTarget(counts ? nullptr : &target, requestedCount, device, extraPatches, settings, counts);
    if (!err && deviceHolder)
        *deviceHolder = target;
    return err;
}

// A 'spkt' signature selects the spectral slot; the call runs in target mode with no measured
// holder and no counts, so holder must be non-null to pass the argument check.
NxoErr nxoBuildTargetFromMeasurements(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredOrSpectral,
                                      NxoB2AProgress progress, void* userData, double start, double end,
                                      TestChartDataInterface** holder, const NxoSeparationParams* params,
                                      const int* requestedCount, const TestChartDataInterface* extraPatches)
{
    NxoSeparationOptions options;
    nxoSeparationOptionsDefaults(&options);
    const bool spectral = measuredOrSpectral && measuredOrSpectral->signature() == nxoSigSpectrum;
    return nxoBuildSeparationEx(
        deviceSet, spectral ? nullptr : measuredOrSpectral, spectral ? measuredOrSpectral : nullptr, progress, userData,
        start, end, holder, nullptr, &options, params, requestedCount, extraPatches, 1, nullptr, nullptr, nullptr, 0);
}

// Counting mode: progress null over the range 0..1 and no holders, which the argument check
// accepts only because counts is non-null.
NxoErr nxoTargetPatchCounts(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredOrSpectral,
                            const NxoSeparationParams* params, const TestChartDataInterface* extraPatches,
                            std::int16_t* counts)
{
    if (!counts)
        return nxoErrBadArgument;
    NxoSeparationOptions options;
    nxoSeparationOptionsDefaults(&options);
    const bool spectral = measuredOrSpectral && measuredOrSpectral->signature() == nxoSigSpectrum;
    return nxoBuildSeparationEx(deviceSet, spectral ? nullptr : measuredOrSpectral,
                                spectral ? measuredOrSpectral : nullptr, nullptr, nullptr, 0.0, 1.0, nullptr, nullptr,
                                &options, params, nullptr, extraPatches, 1, counts, nullptr, nullptr, 0);
}

NxoErr nxoSolveDeepestBlack(NxoColorValues* out, const NxoSeparationOptions* options, const NxoSeparationParams* params,
                            NxoSignature signature, TestChartDataInterface* deviceSet,
                            TestChartDataInterface* measuredSet, TestChartDataInterface* spectralSet,
                            NxoForwardCallback callback, void* callbackData)
{
    // The channel count comes from the requested signature, not from the device set, and must fit
    // nxoSeparationChannels.
    const int n = nxoChannelCount(signature);
    if (!out || !deviceSet || !measuredSet || n < 1 || n > nxoSeparationChannels)
        return nxoErrBadArgument;
    NxoSeparationOptions defaults;
    if (!options)
        options = &defaults;
    // The model reads spectra when a spectral set exists and the measured set otherwise.
    NxoNeugebauerModel model(deviceSet, spectralSet ? spectralSet : measuredSet, measuredSet->signature());
    NxoForwardModel forward;
    forward.init(&model, deviceSet, measuredSet, spectralSet, options->regression, callback, callbackData);
    forward.useCallback = options->allowCallback;
    forward.useData = !options->noData;
    NxoSeparationContext context(params, signature, options, &forward);

    // Every channel starts at 100 %, which is also the preferred solution passed to the solver.
    NxoColorValues start{};
    for (int c = 0; c < n; ++c)
        start.v[c] = 100.0;
    const NxoColorValues preferred = start;
    NxoColorValues black{}, target{};
    // Lab 0, 0, 0 is converted into the measured set's signature so the target matches the model's
    // colour space.
    if (const NxoErr err = nxoConvertColor(nxoSigLab, black, measuredSet->signature(), &target))
        return err;
    if (const NxoErr err = context.solveNode(&start, &target, nullptr, &preferred, 0, 0, 0))
        return err;
    // The result is scaled only when the limit is non-negative and below n × 100; e.g. with n = 4
    // a limit of 300 scales, while the default 1000 never does.
    if (params && params->totalInkLimit >= 0.0 && params->totalInkLimit < n * 100.0)
        nxoScaleToInkLimit(start.v, n, params->totalInkLimit);
    *out = start;
    return nxoNoErr;
}

// Each patch is read, inverted and written back in turn; a failure stops the loop and leaves
// earlier patches already changed.
NxoErr nxoDataSetInverseCurves(TestChartDataInterface* set, const NxoTransferCurves* curves)
{
    if (!set || !curves)
        return nxoErrBadArgument;
    for (int i = 0; i < set->count(); ++i) {
        NxoColorValues colour{};
        NxoErr err = set->getValues(std::int16_t(i), colour.v);
        double out[16] = {};
        if (!err)
            err = nxoTransferCurvesInverseColor(curves, set->signature(), colour, out);
        if (!err)
            err = set->setValues(std::int16_t(i), out);
        if (err)
            return err;
    }
    return nxoNoErr;
}
