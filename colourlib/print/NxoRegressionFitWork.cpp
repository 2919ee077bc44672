/*
 * Caches per-patch data so that a greedy fit can try and score its newest local fit cheaply. init
 * reads the four sets once and evaluates the local terms on the clones. fitNewest then weights the
 * clone samples around a centre and solves the normal equations. trialSum scores that fit without
 * writing any cached state, so several widths can be tried. commitNewest folds the fit into each
 * affected patch's blend and stored difference, which worst and differenceAt read.
 */
#include "print/NxoRegressionFitWork.h"

#include "charts/NxoChartComparison.h"
#include "foundation/numerics/NxoMatrix.h"
#include "print/NxoDeviceTransform.h"

#include <algorithm>
#include <cmath>

namespace {

// This is the stride of input_ and fitInput_. init rejects models with more than four inputs, so
// every model input fits in a patch's four slots.
constexpr int inputStride = 4; // linearised values kept per patch
constexpr int outputs = 3;
// The leaf size and split of nxoVecDot's pairwise sums, which the normal
// equations of the plain fit are built with.
constexpr int pairwiseLimit = 32;
// This is the number of blocks reserved in sums_. Each split needs one more block, so 24 blocks
// cover up to 32 x 2^23 samples.
constexpr int pairwiseLevels = 24;

// At least one element is requested, so a zero count still gets a block and a null pointer in init
// means an allocation failure.
template <typename T>
T* allocate(std::size_t count)
{
    return static_cast<T*>(nxoAllocPtr(std::max<std::size_t>(count, 1) * sizeof(T)));
}

// The comparison is negated so that a NaN weight also counts as negligible.
bool isNegligible(double weight)
{
    return !(std::fabs(weight) > nxoRegressionNegligibleWeight);
}

// Sums over samples first..first+n-1 of the normal equations of the
// weighted local fit: G[i][j] = sum (b_i w) b_j, then per output
// rhs[c][i] = sum (b_i w) y_c; in nxoVecDot's pairwise tree, so every sum
// is the one nxoLeastSquares forms. deeper holds the blocks of the levels
// below.
void normalSums(const double* design, const double* weight, const double* target, int k, int first, int n, double* out,
                double* deeper)
{
    // Each block holds the k x k Gram matrix followed by three right-hand sides of length k, one
    // per output.
    const int size = k * k + outputs * k;
    // For example, 100 samples split into 50 + 50, and each 50 into 25 + 25, using three blocks.
    // The left half lands in out and the right half in deeper, whose later blocks serve the right
    // half's own splits. The halves are then added left first.
    if (n > pairwiseLimit) {
        const int half = n / 2;
        normalSums(design, weight, target, k, first, half, out, deeper);
        normalSums(design, weight, target, k, first + half, n - half, deeper, deeper + size);
        for (int t = 0; t < size; ++t)
            out[t] = out[t] + deeper[t];
        return;
    }
    std::fill(out, out + size, 0.0);
    double* rhs = out + k * k;
    for (int s = first; s < first + n; ++s) {
        const double* row = design + std::size_t(s) * k;
        const double* y = target + std::size_t(s) * outputs;
        for (int i = 0; i < k; ++i) {
            const double wi = row[i] * weight[s];
            double* g = out + i * k;
            for (int j = 0; j < k; ++j)
                g[j] += wi * row[j];
            for (int c = 0; c < outputs; ++c)
                rhs[c * k + i] += wi * y[c];
        }
    }
}

// nxoLeastSquares without retry and with dropping, from sums already made:
// the trailing terms are dropped until the Gram matrix inverts.
NxoErr solveChannel(const double* sums, int k, int c, double* coef)
{
    // Coefficients beyond the kept count stay zero, so a dropped term adds nothing when the fit is
    // evaluated.
    std::fill(coef, coef + k, 0.0);
    double g[nxoBasisModelMaxValues * nxoBasisModelMaxValues];
    double inverse[nxoBasisModelMaxValues * nxoBasisModelMaxValues];
    double rhs[nxoBasisModelMaxValues];
    NxoErr err = nxoNoErr;
    // Each try packs the leading kept x kept corner with stride kept. For example, with k = 5 and
    // a singular matrix it tries 5, then 4, and so on down to 1, and returns the last inversion
    // error if none inverts.
    for (int kept = k; kept > 0; --kept) {
        for (int i = 0; i < kept; ++i) {
            rhs[i] = sums[k * k + c * k + i];
            for (int j = 0; j < kept; ++j)
                g[i * kept + j] = sums[i * k + j];
        }
        // Non-finite sums end the solve at once instead of trying smaller systems.
        if (!std::all_of(rhs, rhs + kept, [](double v) { return std::isfinite(v); })
            || !std::all_of(g, g + kept * kept, [](double v) { return std::isfinite(v); }))
            return nxoErrBadArgument;
        err = nxoMatInvert(kept, g, inverse);
        if (err == nxoNoErr)
            return nxoMatVecMul(kept, inverse, rhs, coef);
    }
    return err;
}

} // namespace

NxoErr NxoRegressionFitWork::init(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                                  TestChartDataInterface* fitDeviceSet, TestChartDataInterface* fitPcsSet,
                                  const NxoDeviceTransform* transform, const NxoBasisFunction* localTerms,
                                  int localTermCount)
{
    const NxoRegressionModel* model = transform->model;
    // The model must take at most four inputs to exactly three outputs, and the term count must
    // fit solveChannel's fixed arrays.
    if (model->inputCount > inputStride || model->outputCount != outputs || localTermCount < 1
        || localTermCount > nxoBasisModelMaxValues)
        return nxoErrBadArgument;
    transform_ = transform;
    pcsSignature_ = pcsSet->signature();
    patches_ = deviceSet->count();
    capacity_ = model->capacity;
    terms_ = localTermCount;
    localTerms_ = localTerms;
    const std::size_t n = std::size_t(patches_);
    // Blend storage is sized by capacity per patch because commitNewest adds at most one part per
    // patch per fit.
    const std::size_t slots = n * std::size_t(capacity_);
    input_.reset(allocate<double>(n * inputStride));
    fitInput_.reset(allocate<double>(n * inputStride));
    pcs_.reset(allocate<NxoColorValues>(n));
    fitTarget_.reset(allocate<double>(n * outputs));
    design_.reset(allocate<double>(n * std::size_t(terms_)));
    sampleWeight_.reset(allocate<double>(n));
    sums_.reset(allocate<double>(std::size_t(pairwiseLevels) * std::size_t(terms_ * terms_ + outputs * terms_)));
    activeCount_.reset(allocate<std::int32_t>(n));
    activeWeight_.reset(allocate<double>(slots));
    activePart_.reset(allocate<double>(slots * outputs));
    difference_.reset(allocate<double>(n));
    passedOver_.reset(allocate<unsigned char>(n));
    if (!input_ || !fitInput_ || !pcs_ || !fitTarget_ || !design_ || !sampleWeight_ || !sums_ || !activeCount_
        || !activeWeight_ || !activePart_ || !difference_ || !passedOver_)
        return nxoErrNoMemory;

    for (int p = 0; p < patches_; ++p) {
        // As nxoDeviceTransformColor reads the given patch ...
        NxoColorValues record{}, converted{};
        double linear[nxoTransferMaxChannels] = {};
        NxoErr err = deviceSet->getValues(std::int16_t(p), record.v);
        if (err == nxoNoErr)
            err = nxoConvertColor(transform->inputSignature, record, transform->inputSignature, &converted);
        if (err == nxoNoErr)
            err = nxoTransferCurvesApplyColor(&transform->curves, transform->inputSignature, converted, linear);
        // ... nxoCompareDataSets its reading, and the fit the clones.
        pcs_[p] = {};
        if (err == nxoNoErr)
            err = pcsSet->getValues(std::int16_t(p), pcs_[p].v);
        double sample[nxoBasisModelMaxValues] = {};
        NxoColorValues fitRecord{}, fitReading{};
        if (err == nxoNoErr)
            err = fitDeviceSet->getValues(std::int16_t(p), fitRecord.v);
        if (err == nxoNoErr)
            err = fitPcsSet->getValues(std::int16_t(p), fitReading.v);
        if (err != nxoNoErr)
            return err;
        std::copy(linear, linear + inputStride, &input_[std::size_t(p) * inputStride]);
        // Only the model's inputs are copied into a zeroed sample, so terms that read unused
        // inputs see 0.
        std::copy(fitRecord.v, fitRecord.v + model->inputCount, sample);
        std::copy(sample, sample + inputStride, &fitInput_[std::size_t(p) * inputStride]);
        std::copy(fitReading.v, fitReading.v + outputs, &fitTarget_[std::size_t(p) * outputs]);
        // Terms are evaluated once here, so fitNewest only reweights the rows.
        for (int l = 0; l < terms_; ++l)
            design_[std::size_t(p) * terms_ + l] = localTerms_[l](sample);
        activeCount_[p] = 0;
        passedOver_[p] = 0;
    }
    return nxoNoErr;
}

NxoErr NxoRegressionFitWork::fitNewest(const double* centre, double width)
{
    NxoRegressionModel* model = transform_->model;
    // The newest fit must not be fit 0, whose blend kernel is always 1, and it must use the terms
    // that design_ was built from.
    if (model->fitCount < 2 || model->fits[model->fitCount - 1].termCount != terms_)
        return nxoErrBadArgument;
    NxoLocalFit& fit = model->fits[model->fitCount - 1];
    // A null centre leaves the width at 0, so each sample's kernel is exp(0) = 1 and the fit is
    // unweighted.
    std::fill(fit.centre, fit.centre + nxoRegressionMaxInputs, 0.0);
    fit.width = 0.0;
    if (centre) {
        std::copy(centre, centre + model->inputCount, fit.centre);
        fit.width = width;
    }
    // The sample weights use the fit's own width, not the widened width that blending uses.
    for (int s = 0; s < patches_; ++s)
        sampleWeight_[s] =
            nxoGaussKernel(model->inputCount, &fitInput_[std::size_t(s) * inputStride], fit.centre, fit.width);
    nxoNormalizeByMax(patches_, sampleWeight_.get());
    const int size = terms_ * terms_ + outputs * terms_;
    normalSums(design_.get(), sampleWeight_.get(), fitTarget_.get(), terms_, 0, patches_, sums_.get(),
               sums_.get() + size);
    for (int c = 0; c < outputs; ++c) {
        // Output c's coefficients occupy terms_ consecutive slots, so each output is solved, and
        // loses terms, on its own.
        const NxoErr err = solveChannel(sums_.get(), terms_, c, fit.coefs + std::size_t(terms_) * c);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

NxoErr NxoRegressionFitWork::newestPart(int patch, double* part) const
{
    const NxoRegressionModel* model = transform_->model;
    const NxoLocalFit& fit = model->fits[model->fitCount - 1];
    return nxoEvalBasisModel(fit.termCount, fit.terms, fit.coefs, model->inputCount,
                             &input_[std::size_t(patch) * inputStride], outputs, part);
}

NxoErr NxoRegressionFitWork::difference(int patch, const double* predicted, double* out) const
{
    // nxoDeviceTransformColor's conversion into the set it writes, then
    // nxoCompareDataSets's reading of it against the given reading.
    const NxoSignature signature = transform_->outputSignature;
    NxoColorValues model{}, converted{}, written{}, compared{};
    std::copy(predicted, predicted + outputs, model.v);
    const NxoErr err = nxoConvertColor(signature, model, signature, &converted);
    if (err != nxoNoErr)
        return err;
    std::copy(converted.v, converted.v + std::clamp<int>(nxoChannelCount(signature), 0, 16), written.v);
    nxoConvertColor(signature, written, pcsSignature_, &compared);
    *out = nxoWeightedLabDifference(pcsSignature_, pcs_[patch], compared);
    return nxoNoErr;
}

NxoErr NxoRegressionFitWork::trialSum(double* sum)
{
    const NxoRegressionModel* model = transform_->model;
    const int newest = model->fitCount - 1;
    double total = 0.0;
    for (int p = 0; p < patches_; ++p) {
        const double* x = &input_[std::size_t(p) * inputStride];
        // g uses the evaluation width, and 1 - g is the factor that the committed weights will be
        // scaled by.
        const double g = nxoRegressionModelKernel(model, newest, x);
        const double keep = 1.0 - g;
        double d = difference_[p];
        // When 1 - g rounds to exactly 1, the patch's weights are unchanged, so the committed
        // difference is reused without a conversion.
        if (keep != 1.0) {
            double blended[outputs] = {};
            const std::size_t slot = std::size_t(p) * capacity_;
            for (int a = 0; a < activeCount_[p]; ++a) {
                // Parts whose scaled weight is negligible are left out, exactly as commitNewest
                // would drop them.
                const double weight = activeWeight_[slot + a] * keep;
                if (isNegligible(weight))
                    continue;
                for (int k = 0; k < outputs; ++k)
                    blended[k] += weight * activePart_[(slot + a) * outputs + k];
            }
            if (!isNegligible(g)) {
                double part[outputs];
                NxoErr err = newestPart(p, part);
                if (err != nxoNoErr)
                    return err;
                for (int k = 0; k < outputs; ++k)
                    blended[k] += g * part[k];
            }
            const NxoErr err = difference(p, blended, &d);
            if (err != nxoNoErr)
                return err;
        }
        // Nothing cached is written, so trials at different widths all start from the same
        // committed blend.
        total += d;
    }
    *sum = total;
    return nxoNoErr;
}

NxoErr NxoRegressionFitWork::commitNewest()
{
    const NxoRegressionModel* model = transform_->model;
    const int newest = model->fitCount - 1;
    for (int p = 0; p < patches_; ++p) {
        const double* x = &input_[std::size_t(p) * inputStride];
        const double g = nxoRegressionModelKernel(model, newest, x);
        const double keep = 1.0 - g;
        // Fit 0 has g = 1, so the first commit visits every patch. Later commits skip the patches
        // whose weights stay unchanged.
        if (keep == 1.0 && newest > 0)
            continue;
        const std::size_t slot = std::size_t(p) * capacity_;
        int kept = 0;
        // The surviving parts are compacted toward the front in fit order. kept never exceeds a,
        // so no unread entry is overwritten.
        for (int a = 0; a < activeCount_[p]; ++a) {
            const double weight = activeWeight_[slot + a] * keep;
            if (isNegligible(weight))
                continue;
            activeWeight_[slot + kept] = weight;
            std::copy_n(&activePart_[(slot + a) * outputs], outputs, &activePart_[(slot + kept) * outputs]);
            ++kept;
        }
        // The newest part goes last, so the blend below adds the parts in ascending fit order, as
        // nxoRegressionModelEval does.
        if (!isNegligible(g)) {
            NxoErr err = newestPart(p, &activePart_[(slot + kept) * outputs]);
            if (err != nxoNoErr)
                return err;
            activeWeight_[slot + kept] = g;
            ++kept;
        }
        activeCount_[p] = kept;
        double blended[outputs] = {};
        for (int a = 0; a < kept; ++a)
            for (int k = 0; k < outputs; ++k)
                blended[k] += activeWeight_[slot + a] * activePart_[(slot + a) * outputs + k];
        const NxoErr err = difference(p, blended, &difference_[p]);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

void NxoRegressionFitWork::worst(std::int16_t* index, double* difference) const
{
    std::int16_t worstIndex = -1;
    double most = 0.0;
    for (int p = 0; p < patches_; ++p)
        if (!passedOver_[p] && difference_[p] > most) {
            most = difference_[p];
            worstIndex = std::int16_t(p);
        }
    *index = worstIndex;
    *difference = most;
}
