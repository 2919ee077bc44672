/*
 * Fits and applies NxoDeviceTransform, a device-to-PCS transform for RGB into XYZ or CMYK into
 * Lab. deviceFit checks the sets, clones both, resets the transform and sets its input curves.
 * fitModel then linearises the device clone, converts the PCS clone, adds one global fit over
 * every patch, and keeps adding local fits centred on the worst-reproduced patch, each at a width
 * chosen by searchWidth. FitKind carries what differs between the two device kinds. Evaluation
 * retraces the fit's data path: convert into the input signature, apply the curves, evaluate the
 * regression model, convert out of the output signature.
 */
#include "print/NxoDeviceTransform.h"

#include "charts/NxoChartComparison.h"
#include "foundation/NxoMemory.h"
#include "print/NxoBasisTerms.h"
#include "print/NxoDeviceModel.h"
#include "print/NxoInputCurves.h"
#include "print/NxoRegressionFitWork.h"
#include "print/NxoTransferCurvesFromCharts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Frees the chart clones through nxoDeleteChartData on every return path of deviceFit and
// nxoDeviceTransformError.
struct ChartDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using ChartHolder = std::unique_ptr<TestChartDataImplementation, ChartDeleter>;

// What differs between the RGB and the CMYK fit.
struct FitKind {
    NxoSignature input, output;
    int inputCount;
    const NxoBasisFunction* globalTerms;
    int globalTermCount;
    const NxoBasisFunction* localTerms;
    int localTermCount;
    double range; // device range of one channel
    // Used as a fraction of range when the caller passes a radius of 0 or less.
    double defaultRadius;
};

// Adapts a chart set to the fit's reader callbacks: copies the first count values of patch i. On a
// failed read the buffer is left untouched.
NxoErr getValues(int i, double* buffer, void* set, int count)
{
    NxoColorValues record{};
    const NxoErr err = static_cast<TestChartDataInterface*>(set)->getValues(std::int16_t(i), record.v);
    if (err == nxoNoErr)
        std::copy(record.v, record.v + count, buffer);
    return err;
}

NxoErr nxoFitGetValues3(int i, double* buffer, void* set)
{
    return getValues(i, buffer, set, 3);
}

NxoErr nxoFitGetValues4(int i, double* buffer, void* set)
{
    return getValues(i, buffer, set, 4);
}

// Maps a 0..1 fraction onto 0..65535 (0.5 gives 32767). A non-zero return from the callback
// becomes the code that stops the fit; with no callback nothing stops.
NxoErr report(NxoFitProgress progress, int userData, float fraction)
{
    return progress ? progress(userData, int(fraction * 65535.0f)) : nxoNoErr;
}

// Everything checked before the transform is touched.
NxoErr checkInput(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                  const NxoDeviceTransform* transform, const FitKind& kind)
{
    if (!deviceSet || !pcsSet || !transform)
        return nxoErrBadArgument;
    if (deviceSet->count() != pcsSet->count())
        return nxoErrDeviceFitCounts;
    if (deviceSet->signature() != kind.input || !nxoIsColorimetricSignature(pcsSet->signature()))
        return nxoErrDeviceFitSignature;
    const int n = deviceSet->count();
    // The chart needs enough patches for the larger of the two term tables, because every local
    // fit uses the local table over the same patches.
    if (n < std::max(kind.globalTermCount, kind.localTermCount))
        return nxoErrDeviceFitTooFew;
    // lo and hi start at plus and minus HUGE_VAL so the first patch sets both.
    double lo[4], hi[4];
    std::fill(lo, lo + 4, HUGE_VAL);
    std::fill(hi, hi + 4, -HUGE_VAL);
    for (int i = 0; i < n; ++i) {
        NxoColorValues device{}, pcs{};
        NxoErr err = deviceSet->getValues(std::int16_t(i), device.v);
        if (err == nxoNoErr)
            err = pcsSet->getValues(std::int16_t(i), pcs.v);
        if (err != nxoNoErr)
            return err;
        // Only the first three PCS values and the first inputCount device values are tested for
        // being finite.
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(pcs.v[c]))
                return nxoErrBadArgument;
        for (int c = 0; c < kind.inputCount; ++c) {
            if (!std::isfinite(device.v[c]))
                return nxoErrBadArgument;
            lo[c] = std::min(lo[c], device.v[c]);
            hi[c] = std::max(hi[c], device.v[c]);
        }
    }
    // Every input channel must vary across the chart, or the fit is refused as flat. For example,
    // an RGB chart whose blue is always 0 is refused.
    for (int c = 0; c < kind.inputCount; ++c)
        if (!(hi[c] > lo[c]))
            return nxoErrDeviceFitFlat;
    return nxoNoErr;
}

// The device clone linearised in the input signature, the PCS clone in the
// output signature; both keep their labels.
NxoErr prepareClones(TestChartDataInterface* deviceClone, TestChartDataInterface* pcsClone,
                     const NxoDeviceTransform* transform)
{
    // The device clone receives the curve outputs, so from here on it holds linearised values
    // under its old label. The regression is fitted on these, and local-fit centres are read from
    // them. The first patch that fails returns its code with the earlier patches already
    // rewritten; only the clones change.
    for (int i = 0; i < deviceClone->count(); ++i) {
        NxoColorValues record{}, converted{};
        double linear[nxoTransferMaxChannels] = {};
        NxoErr err = deviceClone->getValues(std::int16_t(i), record.v);
        if (err == nxoNoErr)
            err = nxoConvertColor(deviceClone->signature(), record, transform->inputSignature, &converted);
        if (err == nxoNoErr)
            err = nxoTransferCurvesApplyColor(&transform->curves, transform->inputSignature, converted, linear);
        if (err == nxoNoErr)
            err = deviceClone->setValues(std::int16_t(i), linear);
        if (err == nxoNoErr)
            err = pcsClone->getValues(std::int16_t(i), record.v);
        if (err == nxoNoErr)
            err = nxoConvertColor(pcsClone->signature(), record, transform->outputSignature, &converted);
        if (err == nxoNoErr)
            err = pcsClone->setValues(std::int16_t(i), converted.v);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

// The width search: the newest fit at widths startWidth x 2^k below
// endWidth while the summed difference falls, then once more at the best.
// fitAt(w) fits it at width w, sumNow(&sum) scores the model as it stands.
template <typename FitAt, typename SumNow>
NxoErr searchWidth(double startWidth, double endWidth, NxoFitProgress progress, int userData, float progressValue,
                   FitAt fitAt, SumNow sumNow)
{
    // best starts near the largest float, so the first width's sum always counts as an
    // improvement.
    double best = 3.4e38;
    double bestWidth = startWidth;
    NxoErr err = nxoNoErr;
    // Worked example: start 2 and end 20 try 2, 4, 8 and 16. With sums 10, 7 and 8 the loop stops
    // at 8 (a tie would not stop it), keeps width 4 and refits there, since the model still holds
    // the fit made at 8. If start is not below end, nothing is tried and the fit is made at start.
    for (double w = startWidth; err == nxoNoErr && endWidth > w; w *= 2.0) {
        if ((err = report(progress, userData, progressValue)) != nxoNoErr)
            break;
        double sum = 0.0;
        err = fitAt(w);
        if (err == nxoNoErr)
            err = sumNow(&sum);
        if (err != nxoNoErr || sum > best)
            break;
        best = sum;
        bestWidth = w;
    }
    // After an error no refit is made; the error is returned with the last tried fit still in
    // place.
    if (err == nxoNoErr)
        err = fitAt(bestWidth);
    return err;
}

// Returns the curves, both signatures and the regression model to their empty state.
void resetTransform(NxoDeviceTransform* transform)
{
    nxoTransferCurvesReset(&transform->curves);
    transform->inputSignature = 0;
    transform->outputSignature = 0;
    nxoRegressionModelClear(transform->model);
}

// Steps after the curves: the global fit, then local fits at the worst
// patch until it is reproduced well or the model is full.
NxoErr fitModel(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, TestChartDataInterface* deviceClone,
                TestChartDataInterface* pcsClone, double radius, int maxFits, NxoDeviceTransform* transform,
                const FitKind& kind, NxoFitProgress progress, int userData, float progressStart, float progressEnd,
                bool* stopped)
{
    NxoRegressionModel* model = transform->model;
    NxoErr err = prepareClones(deviceClone, pcsClone, transform);
    // A progress stop before any fit sets stopped, but deviceFit still resets the transform,
    // because fitCount is 0 at that point.
    if (err == nxoNoErr && (err = report(progress, userData, progressStart)) != nxoNoErr) {
        *stopped = true;
        return err;
    }
    if (err == nxoNoErr)
        err = nxoRegressionModelAdd(kind.globalTermCount, kind.globalTerms, model);
    if (err == nxoNoErr)
        err = nxoDeviceTransformFitLocal(nullptr, 0.0, deviceClone, pcsClone, transform);
    if (err != nxoNoErr)
        return err;
    // Only the RGB kind clamps its global rows; the CMYK global fit is kept as fitted.
    if (kind.input == nxoSigRGB)
        nxoClampGlobalRows(nxoRegressionModelCoefs(model, 0));

    // The local fits are placed and scored through the working state, which
    // gives the numbers nxoDeviceTransformFitLocal and nxoDeviceTransformError
    // give, without a pass of the whole model per width.
    if (model->fitCount >= maxFits)
        return nxoNoErr;
    NxoRegressionFitWork work;
    err = work.init(deviceSet, pcsSet, deviceClone, pcsClone, transform, kind.localTerms, kind.localTermCount);
    // Only a memory failure in the working state is an error. Any other failure keeps the global
    // fit and returns success.
    if (err == nxoErrNoMemory)
        return err;
    if (err == nxoNoErr)
        err = work.commitNewest();
    if (err != nxoNoErr)
        return nxoNoErr; // a model that cannot be scored keeps its global fit

    if (radius <= 0.0)
        radius = kind.defaultRadius;
    // Both widths come from nxoGaussWidth at a level of 0.01: one from a whole channel range, the
    // other from radius times that range. Each search runs from the first towards the second.
    const double startWidth = nxoGaussWidth(kind.range, 0.01);
    const double endWidth = nxoGaussWidth(radius * kind.range, 0.01);
    while (model->fitCount < maxFits) {
        // Progress within the local fits: with maxFits 10, fitCount 4, start 0.2 and end 0.8, f =
        // 0.4 and the value reported is 0.44.
        const float f = float(model->fitCount) / float(maxFits);
        const float value = (1.0f - f) * progressStart + f * progressEnd;
        std::int16_t worst = -1;
        double worstDifference = 0.0;
        work.worst(&worst, &worstDifference);
        // Fitting stops once the worst patch is within a difference of 1.0, or when no patch is
        // left to choose.
        if (worst < 0 || worstDifference < 1.0)
            break;
        NxoColorValues centre{};
        // The centre is read from the device clone, so it is a linearised value, in the same space
        // as the fit's inputs.
        err = deviceClone->getValues(worst, centre.v);
        if (err == nxoNoErr)
            err = nxoRegressionModelAdd(kind.localTermCount, kind.localTerms, model);
        if (err != nxoNoErr)
            return err;
        err = searchWidth(
            startWidth, endWidth, progress, userData, value, [&](double w) { return work.fitNewest(centre.v, w); },
            [&](double* sum) { return work.trialSum(sum); });
        if (err != nxoNoErr) {
            // Whatever stopped the search, the fit it was placing is not whole.
            nxoRegressionModelRemoveLast(model);
            *stopped = true;
            return err;
        }
        if (work.commitNewest() != nxoNoErr)
            break; // as a model that cannot be scored ends the fitting
        // A fit's weight at its centre is 1, so there the fit alone makes
        // the prediction, and another fit at the same patch meets the same
        // data and weights: it would leave the patch as it is, every time.
        // A patch that its own fit left no better is passed over, so that
        // the next worst gets the fits.
        if (!(work.differenceAt(worst) < worstDifference))
            work.passOver(worst);
    }
    return nxoNoErr;
}

// Everything is checked, including that the transform has a regression model, before cloning or
// resetting. A refused call therefore leaves the transform as it was.
NxoErr deviceFit(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                 NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                 float progressEnd, const FitKind& kind, int option1, int option2, int option3, int option4,
                 int option5)
{
    NxoErr err = checkInput(deviceSet, pcsSet, transform, kind);
    if (err == nxoNoErr && !transform->model)
        err = nxoErrBadArgument;
    if (err != nxoNoErr)
        return err;
    ChartHolder deviceClone(nxoCloneChartData(deviceSet));
    ChartHolder pcsClone(nxoCloneChartData(pcsSet));
    if (!deviceClone || !pcsClone)
        return nxoErrNoMemory;

    // From here the transform is rewritten. The model gets room for max(maxFits, 1) fits, each
    // with room for as many terms as the larger term table, and at least 3.
    resetTransform(transform);
    transform->inputSignature = kind.input;
    transform->outputSignature = kind.output;
    err = nxoRegressionModelInit(transform->model, kind.inputCount, 3, std::max(maxFits, 1),
                                 std::max({kind.localTermCount, kind.globalTermCount, 3}));
    if (err == nxoNoErr) {
        // RGB curves are fitted from the data with the five options; CMYK takes perceptual curves.
        if (kind.input == nxoSigRGB)
            err = nxoDeviceCurvesFromData(&transform->curves, deviceSet, pcsSet, 2.0, 0, 0, 0, 0, option1, option2,
                                          option3, option4, option5, nullptr);
        else
            err = nxoTransferCurvesPerceptual(deviceSet, pcsSet, &transform->curves);
    }
    bool stopped = false;
    if (err == nxoNoErr)
        err = fitModel(deviceSet, pcsSet, deviceClone.get(), pcsClone.get(), radius, std::max(maxFits, 1), transform,
                       kind, progress, userData, progressStart, progressEnd, &stopped);
    // A fit stopped through progress after at least one fit keeps the partial model and returns
    // the stop code. Every other failure resets the transform.
    if (err != nxoNoErr && !(stopped && transform->model->fitCount > 0))
        resetTransform(transform);
    return err;
}

// option1 picks which local term table the RGB fit uses, and the same options also reach the RGB
// curve fit. RGB values span 255, with a default radius of 0.04.
const FitKind rgbKind(int option1)
{
    return {nxoSigRGB,
            nxoSigXYZ,
            3,
            nxoSignedSquareTerms,
            nxoSignedSquareTermCount,
            option1 ? nxoConstantSignedSquareTerms : nxoAffineSignedSquareTerms,
            option1 ? nxoConstantSignedSquareTermCount : nxoAffineSignedSquareTermCount,
            255.0,
            0.04};
}

// CMYK values span 100, fitted into Lab with a default radius of 0.2.
const FitKind cmykKind{nxoSigCMYK,
                       nxoSigLab,
                       4,
                       nxoCmykGlobalTerms,
                       nxoCmykGlobalTermCount,
                       nxoMultilinearFourTerms,
                       nxoMultilinearFourTermCount,
                       100.0,
                       0.2};

} // namespace

// If the regression model cannot be allocated, the block is freed, so callers get either null or a
// transform that has a model.
NxoDeviceTransform* nxoDeviceTransformNew()
{
    auto* transform = static_cast<NxoDeviceTransform*>(nxoAllocPtr(sizeof(NxoDeviceTransform)));
    if (!transform)
        return nullptr;
    std::memset(static_cast<void*>(transform), 0, sizeof(NxoDeviceTransform));
    nxoTransferCurvesReset(&transform->curves);
    transform->model = nxoRegressionModelNew();
    if (!transform->model) {
        nxoFreePtr(transform);
        return nullptr;
    }
    return transform;
}

// Frees the regression model before the block that holds its pointer. A null transform is ignored.
void nxoDeviceTransformFree(NxoDeviceTransform* transform)
{
    if (!transform)
        return;
    nxoRegressionModelFree(transform->model);
    nxoFreePtr(transform);
}

NxoErr nxoDeviceTransformColor(NxoSignature sourceSignature, NxoColorValues colour, NxoSignature targetSignature,
                               double* out, const NxoDeviceTransform* transform)
{
    // A transform without at least one fit is refused before any conversion.
    if (!transform || !out || !transform->model || transform->model->fitCount < 1)
        return nxoErrBadArgument;
    NxoColorValues input{};
    double linear[nxoTransferMaxChannels] = {};
    NxoColorValues predicted{}, converted{};
    NxoErr err = nxoConvertColor(sourceSignature, colour, transform->inputSignature, &input);
    if (err == nxoNoErr)
        err = nxoTransferCurvesApplyColor(&transform->curves, transform->inputSignature, input, linear);
    if (err == nxoNoErr)
        err = nxoRegressionModelEval(linear, predicted.v, transform->model);
    if (err == nxoNoErr)
        err = nxoConvertColor(transform->outputSignature, predicted, targetSignature, &converted);
    if (err == nxoNoErr)
        std::copy(converted.v, converted.v + std::clamp<int>(nxoChannelCount(targetSignature), 0, 16), out);
    return err;
}

NxoErr nxoDeviceTransformDataSet(TestChartDataInterface* set, const NxoDeviceTransform* transform)
{
    if (!set || !transform)
        return nxoErrBadArgument;
    // The set's values are read as if in the transform's input signature, whatever its own label,
    // and the set ends labelled with the output signature.
    return nxoChartMapValues(
        set, transform->outputSignature,
        [](const NxoColorValues& values, double* out, const void* context) {
            const auto* t = static_cast<const NxoDeviceTransform*>(context);
            return nxoDeviceTransformColor(t->inputSignature, values, t->outputSignature, out, t);
        },
        transform);
}

NxoErr nxoDeviceTransformFitLocal(const double* centre, double width, TestChartDataInterface* deviceSet,
                                  TestChartDataInterface* pcsSet, NxoDeviceTransform* transform)
{
    if (!transform || !transform->model || !deviceSet || !pcsSet)
        return nxoErrBadArgument;
    const NxoRegressionModel* model = transform->model;
    // The model's own input and output counts pick the three- or four-value readers. The fit is
    // made for the model's newest fit; fitModel passes a null centre to place the global one.
    return nxoRegressionModelFitLast(
        centre, width, deviceSet->count(), model->inputCount == 4 ? nxoFitGetValues4 : nxoFitGetValues3, deviceSet,
        model->outputCount == 4 ? nxoFitGetValues4 : nxoFitGetValues3, pcsSet, transform->model);
}

NxoErr nxoDeviceTransformError(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                               const NxoDeviceTransform* transform, std::int16_t* worstIndex, double* worstDifference,
                               double* sumDifference)
{
    if (!deviceSet || !pcsSet || !transform)
        return nxoErrBadArgument;
    // Works on a clone, so the caller's device set stays unchanged. The clone, transformed into
    // the output signature, is compared with pcsSet.
    ChartHolder clone(nxoCloneChartData(deviceSet));
    if (!clone)
        return nxoErrNoMemory;
    const NxoErr err = nxoDeviceTransformDataSet(clone.get(), transform);
    if (err != nxoNoErr)
        return err;
    return nxoCompareDataSets(pcsSet, clone.get(), worstIndex, worstDifference, sumDifference);
}

NxoErr nxoDeviceTransformWidthSearch(NxoDeviceTransform* transform, const double* centre, double startWidth,
                                     double endWidth, TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                                     TestChartDataInterface* fitDeviceSet, TestChartDataInterface* fitPcsSet,
                                     NxoFitProgress progress, int userData, float progressValue)
{
    // The fit sets are read as they stand, as fitModel's linearised clones are. The scoring sets
    // go through the whole transform, curves included, so the two pairs hold different kinds of
    // values.
    return searchWidth(
        startWidth, endWidth, progress, userData, progressValue,
        [&](double w) { return nxoDeviceTransformFitLocal(centre, w, fitDeviceSet, fitPcsSet, transform); },
        [&](double* sum) { return nxoDeviceTransformError(deviceSet, pcsSet, transform, nullptr, nullptr, sum); });
}

// A global RGB row keeps its sum with its negative contributions removed; a
// row whose clamped sum is 0 stays 0.
void nxoClampGlobalRows(double* coefs)
{
    // Worked example: row (0.6, -0.1, 0.3) sums to 0.8. Clamped it is (0.6, 0, 0.3), summing to
    // 0.9, and scaling by 0.8 / 0.9 gives about (0.533, 0, 0.267).
    for (int k = 0; k < 3; ++k) {
        double* row = coefs + 3 * k;
        const double before = row[0] + row[1] + row[2];
        for (int j = 0; j < 3; ++j)
            row[j] = std::clamp(row[j], 0.0, 3.4e38);
        const double after = row[0] + row[1] + row[2];
        if (after == 0.0)
            continue;
        for (int j = 0; j < 3; ++j)
            row[j] *= before / after;
    }
}

NxoErr nxoDeviceFitRGB(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                       NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                       float progressEnd, int option1, int option2, int option3, int option4, int option5)
{
    return deviceFit(deviceSet, pcsSet, radius, maxFits, transform, progress, userData, progressStart, progressEnd,
                     rgbKind(option1), option1, option2, option3, option4, option5);
}

NxoErr nxoDeviceFitCMYK(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                        NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                        float progressEnd)
{
    return deviceFit(deviceSet, pcsSet, radius, maxFits, transform, progress, userData, progressStart, progressEnd,
                     cmykKind, 0, 0, 0, 0, 0);
}

NxoErr nxoDeviceFit(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                    NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                    float progressEnd, int option1, int option2, int option3, int option4, int option5)
{
    if (!deviceSet || !pcsSet || !transform)
        return nxoErrBadArgument;
    // Only a colorimetric PCS set with an RGB or CMYK device set is fitted. The CMYK path takes
    // none of the options, and any other pairing gets the signature error.
    if (nxoIsColorimetricSignature(pcsSet->signature())) {
        if (deviceSet->signature() == nxoSigRGB)
            return nxoDeviceFitRGB(deviceSet, pcsSet, radius, maxFits, transform, progress, userData, progressStart,
                                   progressEnd, option1, option2, option3, option4, option5);
        if (deviceSet->signature() == nxoSigCMYK)
            return nxoDeviceFitCMYK(deviceSet, pcsSet, radius, maxFits, transform, progress, userData, progressStart,
                                    progressEnd);
    }
    return nxoErrDeviceFitSignature;
}
