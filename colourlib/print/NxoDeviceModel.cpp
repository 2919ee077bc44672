/*
 * Builds, fits and evaluates NxoDeviceModel. A model is allocated with a slice of the three-input
 * term table and given input curves, either power laws or the estimators. fitWith then attaches
 * both chart sets to the model, which is the context of every sample and weight callback, and
 * detaches them afterwards, so those callbacks work only inside a fit. Evaluation runs device
 * values through the same input path as the fit samples, then the basis terms and the optional
 * soft clip, then a conversion out of XYZ. nxoChartMapValues is the patch-by-patch rewrite shared
 * with the device transform.
 */
#include "print/NxoDeviceModel.h"

#include "charts/NxoChartAnalysis.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoScratch.h"
#include "print/NxoBasisTerms.h"
#include "print/NxoDisplayMatrixModel.h"
#include "print/NxoInputCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

const NxoBasisFunction nxoMultilinearThreeTerms[nxoMultilinearThreeTermCount] = {
    nxoTermOne, nxoTermX0, nxoTermX1, nxoTermX2, nxoTermX0X1, nxoTermX0X2, nxoTermX1X2, nxoTermX0X1X2};

namespace {

// Weighted fits and the soft clip both read this white. Changing it moves the soft-clip box and
// the per-output sums handed to weighted fits.
const double* const W = nxoWhiteD50;

// Zeroes the whole block before resetting the curves, so termCount, every coefficient and both set
// pointers start at 0 or null. count must not exceed nxoDeviceModelMaxTerms; the two callers keep
// it at 19 or below, or at 8.
NxoDeviceModel* allocateModel(int count, const NxoBasisFunction* terms)
{
    auto* model = static_cast<NxoDeviceModel*>(nxoAllocPtr(sizeof(NxoDeviceModel)));
    if (!model)
        return nullptr;
    std::memset(static_cast<void*>(model), 0, sizeof(NxoDeviceModel));
    nxoTransferCurvesReset(&model->curves);
    model->termCount = std::int16_t(count);
    std::copy(terms, terms + count, model->terms);
    return model;
}

const NxoDeviceModel* asModel(const void* model)
{
    return static_cast<const NxoDeviceModel*>(model);
}

// The measured patch in one colorimetric signature.
NxoErr measuredIn(const NxoDeviceModel* model, int index, NxoSignature signature, double* out)
{
    // Reads the patch in the measured set's own signature, then converts it into the one asked
    // for. A read failure skips the conversion.
    NxoColorValues record{};
    const NxoErr err = model->measuredSet->getValues(std::int16_t(index), record.v);
    if (err != nxoNoErr)
        return err;
    return nxoConvertColorimetric(model->measuredSet->signature(), record.v, signature, out);
}

NxoErr fitOnce(NxoDeviceModel* model, int count, NxoWeightCallback weight, const double* sums,
               const double* referenceLab)
{
    // Refuses before any fitting when there are fewer samples than terms. The retry loop in
    // fitWith then removes terms until this passes.
    if (count < model->termCount)
        return nxoErrDeviceModelTooFew;
    // Three inputs and three outputs. The model is the context of both sample callbacks and of the
    // weight callback, and it receives the coefficients in place.
    return nxoFitBasisModel(count, 3, nxoDeviceModelSampleInput, model, 3, nxoDeviceModelSampleTarget, model, weight,
                            model, model->termCount, model->terms, model->coefficients, nullptr, sums, referenceLab);
}

// The sets are attached for the fit's duration only.
NxoErr fitWith(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, NxoDeviceModel* model,
               NxoWeightCallback weight, const double* sums, const double* referenceLab, bool retry)
{
    if (!deviceSet || !measuredSet || !model)
        return nxoErrBadArgument;
    // Patch i of one set must pair with patch i of the other, so the counts have to match.
    if (deviceSet->count() != measuredSet->count())
        return nxoErrChartIndex;
    model->deviceSet = deviceSet;
    model->measuredSet = measuredSet;
    NxoErr err = fitOnce(model, deviceSet->count(), weight, sums, referenceLab);
    // Each retry drops the last three entries of the current term list. A full 19-term model tries
    // 19, 16, 13, 10, 7 and finally 4 terms; the 8-term multilinear model tries 8 and then 5. Only
    // the last attempt's code is returned.
    while (retry && err != nxoNoErr && model->termCount > 6) {
        model->termCount = std::int16_t(model->termCount - 3);
        err = fitOnce(model, deviceSet->count(), weight, sums, referenceLab);
    }
    // Detaching happens on success and on failure alike, so the model never keeps pointers to sets
    // its caller may later free.
    model->deviceSet = nullptr;
    model->measuredSet = nullptr;
    return err;
}

} // namespace

// Worked example: (1, 3) keeps three entries starting at entry 1. (5, 2) gives a count of -2 and
// returns null. (-4, 40) clamps to 0..18 and takes the whole table.
NxoDeviceModel* nxoDeviceModelNew(int first, int last)
{
    first = std::clamp(first, 0, nxoThreeInputTermCount - 1);
    last = std::clamp(last, 0, nxoThreeInputTermCount - 1);
    const int count = last - first + 1;
    if (count <= 0)
        return nullptr;
    return allocateModel(count, nxoThreeInputTerms + first);
}

NxoDeviceModel* nxoDeviceModelNewMultilinear()
{
    return allocateModel(nxoMultilinearThreeTermCount, nxoMultilinearThreeTerms);
}

NxoTransferCurves* nxoDeviceModelCurves(NxoDeviceModel* model)
{
    return model ? &model->curves : nullptr;
}

NxoErr nxoDeviceModelFit(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, NxoDeviceModel* model,
                         int weighted, double ignored, const double* referenceLab)
{
    (void)ignored;
    // Unweighted fits use the log-slope weight alone. The weighted flag picks the distance weight
    // when a reference Lab is given, and the chroma weight otherwise.
    NxoWeightCallback weight = nxoDeviceModelWeightBase;
    if (weighted)
        weight = referenceLab ? nxoDeviceModelWeightReference : nxoDeviceModelWeightChroma;
    // The fit's reference vector is handed to the weight callback; without a
    // reference Lab the callback reads the sample's input instead.
    return fitWith(deviceSet, measuredSet, model, weight, weighted ? W : nullptr, weighted ? referenceLab : nullptr,
                   true);
}

NxoErr nxoDeviceModelFitPlain(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                              NxoDeviceModel* model)
{
    // No weight callback, no sums, no reference and no retry with fewer terms: a single failed
    // attempt is the result.
    return fitWith(deviceSet, measuredSet, model, nullptr, nullptr, nullptr, false);
}

NxoErr nxoDeviceModelInput(const NxoColorValues& device, double* out, const NxoDeviceModel* model)
{
    if (!out || !model)
        return nxoErrBadArgument;
    // Only the first three values are scaled from 0..255 to 0..1 (128 becomes about 0.502). Any
    // further channels of the record stay as they were.
    NxoColorValues scaled = device;
    for (int c = 0; c < 3; ++c)
        scaled.v[c] = device.v[c] / 255.0;
    // Sized for the curve set's largest channel count. The three linearised values reach out only
    // when the curves succeed.
    double linear[nxoTransferMaxChannels];
    const NxoErr err = nxoTransferCurvesApplyColor(&model->curves, nxoSigNorm3, scaled, linear);
    if (err == nxoNoErr)
        std::copy(linear, linear + 3, out);
    return err;
}

NxoErr nxoDeviceModelInputOf(const double* device, double* out, const NxoDeviceModel* model)
{
    if (!device)
        return nxoErrBadArgument;
    NxoColorValues record{};
    std::copy(device, device + 3, record.v);
    return nxoDeviceModelInput(record, out, model);
}

// The device patch goes through nxoDeviceModelInput, the path evaluation also uses, so fitted and
// evaluated inputs see the same scaling and curves.
NxoErr nxoDeviceModelSampleInput(int index, double* out, void* context)
{
    const NxoDeviceModel* model = asModel(context);
    NxoColorValues record{};
    const NxoErr err = model->deviceSet->getValues(std::int16_t(index), record.v);
    return err != nxoNoErr ? err : nxoDeviceModelInput(record, out, model);
}

NxoErr nxoDeviceModelSampleTarget(int index, double* out, void* context)
{
    return measuredIn(asModel(context), index, nxoSigXYZ, out);
}

double nxoPatchLogSlopeWeight(TestChartDataInterface* deviceSet, int index, double v)
{
    // A difference of the log compression over a step of 0.01, times 100, which approximates its
    // slope at v.
    const double w = 100.0 * (nxoLogCompress(v + 0.01) - nxoLogCompress(v));
    NxoColorValues white{}, device{};
    // If the white corner or the patch itself cannot be read, the slope weight is returned without
    // the white test.
    if (nxoChartCornerColor(deviceSet, nxoCornerWhite, &white) != nxoNoErr
        || deviceSet->getValues(std::int16_t(index), device.v) != nxoNoErr)
        return w;
    // One channel above white is enough to give 0 and drop the patch from the fit.
    for (int c = 0; c < 3; ++c)
        if (device.v[c] > white.v[c])
            return 0.0;
    return w;
}

double nxoDeviceModelWeightBase(int index, int output, const double* reference, const double* targets, void* context)
{
    (void)reference;
    const NxoDeviceModel* model = asModel(context);
    double xyz[3] = {};
    // Targets handed in by the fit supply the XYZ directly. Otherwise the measured patch is read
    // and converted, and a failed read weighs the sample 0.
    if (targets)
        std::copy(targets, targets + 3, xyz);
    else if (measuredIn(model, index, nxoSigXYZ, xyz) != nxoNoErr)
        return 0.0;
    // output selects X, Y or Z, so each output of one patch can get a different weight.
    return nxoPatchLogSlopeWeight(model->deviceSet, index, xyz[output]);
}

double nxoDeviceModelWeightChroma(int index, int output, const double* reference, const double* targets, void* context)
{
    double lab[3];
    if (measuredIn(asModel(context), index, nxoSigLab, lab) != nxoNoErr)
        return 0.0;
    // Example: Lab (50, 30, 40) has chroma 50, so the base weight is divided by 51. A neutral
    // keeps its full base weight.
    const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
    return nxoDeviceModelWeightBase(index, output, reference, targets, context) / (chroma + 1.0);
}

double nxoDeviceModelWeightReference(int index, int output, const double* referenceLab, const double* targets,
                                     void* context)
{
    double lab[3];
    if (measuredIn(asModel(context), index, nxoSigLab, lab) != nxoNoErr)
        return 0.0;
    // d is the squared Lab distance, not its root. A patch 3 units away in a and 4 in b has d =
    // 25, so its base weight is divided by 26.
    double d = 0.0;
    for (int c = 0; c < 3; ++c)
        d += (lab[c] - referenceLab[c]) * (lab[c] - referenceLab[c]);
    return nxoDeviceModelWeightBase(index, output, referenceLab, targets, context) / (d + 1.0);
}

NxoErr nxoDeviceModelSetupGammas(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                 NxoTransferCurves* curves)
{
    double gammas[3];
    const NxoErr err = nxoEstimateChannelGammas(deviceSet, measuredSet, gammas, nxoDefaultDisplayInverse, 1);
    // Power-law curves are written only when the estimate succeeds; otherwise the estimator's code
    // is returned and the curves are left untouched.
    return err != nxoNoErr ? err : nxoTransferCurvesSetGammas(curves, 3, gammas, 0.01);
}

NxoErr nxoDeviceModelBuild(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, NxoDeviceModel** out,
                           int gammaFlag, int mode, int smooth, int residualFlag, int constantFlag, int extendFlag,
                           int localFlag, int q1, int q2, int q3, int q4, const double* referenceLab)
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    // Takes entries 1..3 of the table, or 0..3 with the constant flag.
    NxoDeviceModel* model = nxoDeviceModelNew(constantFlag ? 0 : 1, 3);
    if (!model)
        return nxoErrNoMemory;
    // The curves are set before the fit because every fit sample is read through them by
    // nxoDeviceModelSampleInput.
    NxoErr err = gammaFlag ? nxoDeviceModelSetupGammas(deviceSet, measuredSet, &model->curves)
                           : nxoDeviceModelSetupCurves(deviceSet, measuredSet, &model->curves, mode, smooth,
                                                       residualFlag, extendFlag, localFlag, q1, q2, q3, q4);
    if (err == nxoNoErr)
        err = nxoDeviceModelFit(deviceSet, measuredSet, model, localFlag, q2, referenceLab);
    // On any failure the model is freed, and *out, cleared on entry, stays null.
    if (err != nxoNoErr) {
        nxoFreePtr(model);
        return err;
    }
    *out = model;
    return nxoNoErr;
}

NxoErr nxoDeviceModelBuildFull(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                               NxoDeviceModel** out)
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    // The whole 19-entry table, curves from the estimators with every option 0, and an unweighted
    // fit. Because the fit retries with fewer terms, a chart too small for 19 terms can still
    // yield a smaller model.
    NxoDeviceModel* model = nxoDeviceModelNew(0, nxoThreeInputTermCount - 1);
    if (!model)
        return nxoErrNoMemory;
    NxoErr err = nxoDeviceModelSetupCurves(deviceSet, measuredSet, &model->curves, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (err == nxoNoErr)
        err = nxoDeviceModelFit(deviceSet, measuredSet, model, 0, 0.0, nullptr);
    if (err != nxoNoErr) {
        nxoFreePtr(model);
        return err;
    }
    *out = model;
    return nxoNoErr;
}

void nxoDeviceModelSoftClip(double* xyz)
{
    // t starts at the lowest double so the first comparison decides it. It ends as the largest
    // overshoot of any component past 0 or past 1.5 W, measured in units of that component's h.
    double h[3], t = std::numeric_limits<double>::lowest();
    for (int c = 0; c < 3; ++c) {
        h[c] = 0.75 * W[c];
        t = std::max({t, -xyz[c] / h[c], (xyz[c] - 1.5 * W[c]) / h[c]});
    }
    // A prediction inside or on the box gives t at most 0 and is left unchanged.
    if (!(t > 0.0))
        return;
    // Worked example on Y (W 100, h 75, edge 150): Y = 180 gives t = 0.4 and a = 1/1.4. Y becomes
    // 0.714 x 180 + 0.286 x 75 = 150, exactly the edge. The component that set t always lands on
    // its edge (0 or 1.5 W); the others move the same fraction towards h.
    const double a = 1.0 / (t + 1.0);
    for (int c = 0; c < 3; ++c)
        xyz[c] = a * xyz[c] + (1.0 - a) * h[c];
}

NxoErr nxoDeviceModelEvaluateEx(const double* device, NxoSignature signature, double* out, const NxoDeviceModel* model,
                                int clip)
{
    if (!device || !out || !model)
        return nxoErrBadArgument;
    double x[3], xyz[3];
    // Device values go through the input curves and then the basis model into XYZ. The clip acts
    // in XYZ, before the conversion into the requested signature.
    NxoErr err = nxoDeviceModelInputOf(device, x, model);
    if (err == nxoNoErr)
        err = nxoEvalBasisModel(model->termCount, model->terms, model->coefficients, 3, x, 3, xyz);
    if (err != nxoNoErr)
        return err;
    if (clip)
        nxoDeviceModelSoftClip(xyz);
    return nxoConvertColorimetric(nxoSigXYZ, xyz, signature, out);
}

NxoErr nxoDeviceModelEvaluate(const double* device, NxoSignature signature, double* out, const NxoDeviceModel* model)
{
    return nxoDeviceModelEvaluateEx(device, signature, out, model, 0);
}

NxoErr nxoDeviceModelEvaluateClipped(const double* device, NxoSignature signature, double* out,
                                     const NxoDeviceModel* model)
{
    return nxoDeviceModelEvaluateEx(device, signature, out, model, 1);
}

NxoErr nxoDeviceModelEvaluateRecord(const NxoColorValues& device, NxoSignature signature, double* out,
                                    const NxoDeviceModel* model)
{
    return nxoDeviceModelEvaluateEx(device.v, signature, out, model, 0);
}

NxoErr nxoDeviceModelEvaluateClippedRecord(const NxoColorValues& device, NxoSignature signature, double* out,
                                           const NxoDeviceModel* model)
{
    return nxoDeviceModelEvaluateEx(device.v, signature, out, model, 1);
}

NxoErr nxoChartMapValues(TestChartDataInterface* set, NxoSignature signature, NxoPatchMap map, const void* context)
{
    if (!set || !map)
        return nxoErrBadArgument;
    const int n = set->count();
    NxoScratchArray<NxoColorValues> results(static_cast<std::size_t>(n));
    if (!results.ok())
        return nxoErrNoMemory;
    for (int i = 0; i < n; ++i) {
        NxoColorValues record{};
        // Each result starts zeroed, so channels the map does not write are stored as 0.
        results[i] = {};
        NxoErr err = set->getValues(std::int16_t(i), record.v);
        if (err == nxoNoErr)
            err = map(record, results[i].v, context);
        if (err != nxoNoErr)
            return err;
    }
    // The copy routine relabels the set but keeps its old values; the loop after it overwrites
    // them with the results.
    NxoErr err = nxoConvertChartData(set, signature, nxoCopyPatchRoutine);
    for (int i = 0; i < n && err == nxoNoErr; ++i)
        err = set->setValues(std::int16_t(i), results[i].v);
    return err;
}

NxoErr nxoDeviceModelApplyToSet(TestChartDataInterface* set, NxoSignature signature, const NxoDeviceModel* model)
{
    if (!set || !model)
        return nxoErrBadArgument;
    // The lambda has no captures, so it converts to the NxoPatchMap function pointer. The
    // signature and model travel in this stack context instead, which lives until
    // nxoChartMapValues has run its loop.
    struct Context {
        NxoSignature signature;
        const NxoDeviceModel* model;
    } context{signature, model};
    return nxoChartMapValues(
        set, signature,
        [](const NxoColorValues& values, double* out, const void* c) {
            const auto* ctx = static_cast<const Context*>(c);
            return nxoDeviceModelEvaluate(values.v, ctx->signature, out, ctx->model);
        },
        &context);
}
