/*
 * Holds a blend of local basis-function fits in fixed pools. nxoRegressionModelInit sizes the fit
 * array, term pool, coefficient pool and blend weights once. nxoRegressionModelAdd and
 * nxoRegressionModelRemoveLast push and pop pool slices in stack order, and
 * nxoRegressionModelFitLast solves the newest fit with Gaussian sample weights around its centre.
 * Evaluation weights each fit by its widened kernel times 1 - g of every later fit, with fit 0's
 * kernel always 1, and sums the non-negligible fits' predictions. Add fails until Init has
 * allocated the fit array.
 */
#include "print/NxoRegressionModel.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoVector.h"
#include "print/NxoBasisTerms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double evaluationWidening = 1.1;
// A kernel exp(-t) with t beyond this is below 2^-54, so 1 - g is exactly 1:
// such a fit changes no other fit's share, and its own is far below the
// negligible weight. Its exponential need not be taken (the margin over
// 54 ln 2 = 37.43 covers the squared distance's rounding).
constexpr double farExponent = 37.6;

// At least one element is requested, so a zero count still gets a block.
template <typename T>
T* allocateArray(std::int64_t count)
{
    return static_cast<T*>(nxoAllocPtr(std::size_t(std::max<std::int64_t>(count, 1)) * sizeof(T)));
}

// nxoRegressionModelKernel from one squared distance, 0 for a far fit.
double blendKernel(const NxoRegressionModel* model, int i, const double* input)
{
    if (i == 0)
        return 1.0;
    const NxoLocalFit& fit = model->fits[i];
    const double width = evaluationWidening * fit.width;
    // Most far fits are far along the first input alone.
    const double along = input[0] - fit.centre[0];
    if (along * along * width > farExponent)
        return 0.0;
    const double squared = nxoVecDistSq(model->inputCount, input, fit.centre);
    return squared * width > farExponent ? 0.0 : nxoGaussFalloff(std::sqrt(squared), width);
}

} // namespace

NxoRegressionModel* nxoRegressionModelNew()
{
    auto* model = static_cast<NxoRegressionModel*>(nxoAllocPtr(sizeof(NxoRegressionModel)));
    if (model)
        std::memset(static_cast<void*>(model), 0, sizeof(NxoRegressionModel));
    return model;
}

// Each fit's terms and coefs point into the pools, so the pools are freed together and zeroing
// leaves no stale pointers or counts.
void nxoRegressionModelClear(NxoRegressionModel* model)
{
    if (!model)
        return;
    nxoFreePtr(model->fits);
    nxoFreePtr(reinterpret_cast<void*>(model->termPool));
    nxoFreePtr(model->coefPool);
    nxoFreePtr(model->blendWeights);
    std::memset(static_cast<void*>(model), 0, sizeof(NxoRegressionModel));
}

NxoErr nxoRegressionModelInit(NxoRegressionModel* model, int inputCount, int outputCount, int capacity, int termsPerFit)
{
    if (!model)
        return nxoNoErr;
    // Clearing first means a failed Init leaves an empty model, not the old fits.
    nxoRegressionModelClear(model);
    if (inputCount < 1 || inputCount > nxoRegressionMaxInputs || outputCount < 1 || outputCount > nxoBasisModelMaxValues
        || capacity < 1 || termsPerFit < 1)
        return nxoErrBadArgument;
    // For example, capacity 100, 27 terms and 3 outputs give 2700 terms and 8100 coefficients.
    // Since outputCount is at least 1, coefPool is at least termPool, so one check keeps both
    // int32 sizes in range.
    const std::int64_t termPool = std::int64_t(capacity) * termsPerFit;
    const std::int64_t coefPool = termPool * outputCount;
    if (coefPool > INT32_MAX)
        return nxoErrNoMemory;
    model->fits = allocateArray<NxoLocalFit>(capacity);
    model->termPool = allocateArray<NxoBasisFunction>(termPool);
    model->coefPool = allocateArray<double>(coefPool);
    model->blendWeights = allocateArray<double>(capacity);
    if (!model->fits || !model->termPool || !model->coefPool || !model->blendWeights) {
        nxoRegressionModelClear(model);
        return nxoErrNoMemory;
    }
    model->inputCount = inputCount;
    model->outputCount = outputCount;
    model->capacity = capacity;
    model->termPoolSize = std::int32_t(termPool);
    model->coefPoolSize = std::int32_t(coefPool);
    return nxoNoErr;
}

void nxoRegressionModelFree(NxoRegressionModel* model)
{
    nxoRegressionModelClear(model);
    nxoFreePtr(model);
}

int nxoRegressionModelCount(const NxoRegressionModel* model)
{
    return model ? model->fitCount : 0;
}

double* nxoRegressionModelCoefs(const NxoRegressionModel* model, int i)
{
    if (!model || !model->fits || i < 0 || i >= model->fitCount)
        return nullptr;
    return model->fits[i].coefs;
}

NxoErr nxoRegressionModelAdd(int termCount, const NxoBasisFunction* termTable, NxoRegressionModel* model)
{
    if (!termTable || !model || !model->fits || termCount < 1)
        return nxoErrBadArgument;
    if (model->fitCount >= model->capacity)
        return nxoErrRegressionFull;
    // Fits may differ in term count. Each takes the next slice of both pools, and a request past
    // either pool's end is refused.
    if (model->termsUsed + termCount > model->termPoolSize
        || model->coefsUsed + termCount * model->outputCount > model->coefPoolSize)
        return nxoErrBadArgument;
    NxoLocalFit& fit = model->fits[model->fitCount];
    std::memset(static_cast<void*>(&fit), 0, sizeof(fit));
    fit.termCount = termCount;
    fit.terms = model->termPool + model->termsUsed;
    fit.coefs = model->coefPool + model->coefsUsed;
    std::copy(termTable, termTable + termCount, fit.terms);
    std::fill(fit.coefs, fit.coefs + termCount * model->outputCount, 0.0);
    model->termsUsed += termCount;
    model->coefsUsed += termCount * model->outputCount;
    ++model->fitCount;
    return nxoNoErr;
}

// Only the newest slices are released, so removing fits in reverse order of adding keeps the pools
// contiguous. Their old values are overwritten by the next Add.
void nxoRegressionModelRemoveLast(NxoRegressionModel* model)
{
    if (!model || model->fitCount < 1)
        return;
    const NxoLocalFit& fit = model->fits[--model->fitCount];
    model->termsUsed -= fit.termCount;
    model->coefsUsed -= fit.termCount * model->outputCount;
}

NxoErr nxoRegressionModelFitLast(const double* centre, double width, int sampleCount, NxoSampleCallback inputGetter,
                                 void* inputData, NxoSampleCallback outputGetter, void* outputData,
                                 NxoRegressionModel* model)
{
    if (!model || model->fitCount < 1)
        return nxoErrBadArgument;
    NxoLocalFit& fit = model->fits[model->fitCount - 1];
    std::fill(fit.centre, fit.centre + nxoRegressionMaxInputs, 0.0);
    if (centre) {
        std::copy(centre, centre + model->inputCount, fit.centre);
        fit.width = width;
    } else {
        fit.width = 0.0;
    }
    // The model is the weight callback's context, so samples are weighted around this newest fit
    // at its unwidened width.
    return nxoFitBasisModel(sampleCount, model->inputCount, inputGetter, inputData, model->outputCount, outputGetter,
                            outputData, nxoRegressionFitWeight, model, fit.termCount, fit.terms, fit.coefs, nullptr,
                            nullptr, nullptr);
}

double nxoRegressionFitWeight(int sample, int output, const double* input, const double* targets, void* context)
{
    (void)sample;
    (void)output;
    (void)targets;
    const auto* model = static_cast<const NxoRegressionModel*>(context);
    if (!model || model->fitCount < 1)
        return 1.0;
    const NxoLocalFit& fit = model->fits[model->fitCount - 1];
    return nxoGaussKernel(model->inputCount, input, fit.centre, fit.width);
}

double nxoGaussFalloff(double d, double w)
{
    // The falloff is 1 at distance 0 and falls faster for larger w.
    return std::exp(-d * d * w);
}

double nxoGaussKernel(int n, const double* a, const double* b, double w)
{
    return nxoGaussFalloff(nxoVecDist(n, a, b), w);
}

// Inverts nxoGaussFalloff to give the width at which the falloff at distance equals level. For
// example, distance 10 and level 0.5 give 0.6931 / 100 = 0.00693.
double nxoGaussWidth(double distance, double level)
{
    return -std::log(level) / (distance * distance);
}

double nxoRegressionModelKernel(const NxoRegressionModel* model, int i, const double* input)
{
    if (i == 0)
        return 1.0;
    const NxoLocalFit& fit = model->fits[i];
    return nxoGaussKernel(model->inputCount, input, fit.centre, evaluationWidening * fit.width);
}

NxoErr nxoRegressionModelWeights(const double* input, double* weights, const NxoRegressionModel* model)
{
    if (!input || !weights || !model)
        return nxoErrBadArgument;
    // Fit j keeps g_j times the product of 1 - g_i over the later fits i,
    // gathered from the newest fit back in one pass.
    double rest = 1.0;
    // For example, with fits 0 and 1 and g1 = 0.25, fit 1 gets 0.25, rest becomes 0.75 and fit 0
    // gets 0.75. Because fit 0's kernel is 1, the weights sum to 1.
    for (int i = model->fitCount - 1; i >= 0; --i) {
        const double g = blendKernel(model, i, input);
        weights[i] = g * rest;
        rest *= 1.0 - g;
    }
    return nxoNoErr;
}

NxoErr nxoRegressionModelEval(const double* input, double* output, NxoRegressionModel* model)
{
    if (!input || !output || !model)
        return nxoErrBadArgument;
    // This writes the model's own blendWeights, so evaluation changes the model, and two
    // evaluations must not use one model at the same time.
    nxoRegressionModelWeights(input, model->blendWeights, model);
    double sum[nxoBasisModelMaxValues] = {};
    for (int i = 0; i < model->fitCount; ++i) {
        const double weight = model->blendWeights[i];
        // Negligible and NaN weights are skipped, so far fits cost no term evaluation.
        if (!(std::fabs(weight) > nxoRegressionNegligibleWeight))
            continue;
        const NxoLocalFit& fit = model->fits[i];
        double part[nxoBasisModelMaxValues];
        const NxoErr err =
            nxoEvalBasisModel(fit.termCount, fit.terms, fit.coefs, model->inputCount, input, model->outputCount, part);
        if (err != nxoNoErr)
            return err;
        for (int k = 0; k < model->outputCount; ++k)
            sum[k] += weight * part[k];
    }
    std::copy(sum, sum + model->outputCount, output);
    return nxoNoErr;
}

// Percent inputs are divided by 100 before the soft limit. The pair-sum terms below can therefore
// reach 2 for inputs of 100.
double nxoTermSatAPctX0(const double* x)
{
    return nxoSoftLimitA(x[0] / 100.0);
}
double nxoTermSatAPctX1(const double* x)
{
    return nxoSoftLimitA(x[1] / 100.0);
}
double nxoTermSatAPctX2(const double* x)
{
    return nxoSoftLimitA(x[2] / 100.0);
}
double nxoTermSatAPctX3(const double* x)
{
    return nxoSoftLimitA(x[3] / 100.0);
}
double nxoTermSatBPctX0(const double* x)
{
    return nxoSoftLimitB(x[0] / 100.0);
}
double nxoTermSatBPctX1(const double* x)
{
    return nxoSoftLimitB(x[1] / 100.0);
}
double nxoTermSatBPctX2(const double* x)
{
    return nxoSoftLimitB(x[2] / 100.0);
}
double nxoTermSatBPctX3(const double* x)
{
    return nxoSoftLimitB(x[3] / 100.0);
}
double nxoTermSatAPctSum01(const double* x)
{
    return nxoSoftLimitA((x[0] + x[1]) / 100.0);
}
double nxoTermSatAPctSum02(const double* x)
{
    return nxoSoftLimitA((x[0] + x[2]) / 100.0);
}
double nxoTermSatAPctSum12(const double* x)
{
    return nxoSoftLimitA((x[1] + x[2]) / 100.0);
}

// Each coefficient is matched to its term by position, so this order is part of any fitted model:
// the constant, the four inputs, every product of two, three and four inputs, then the
// soft-limited inputs and pair sums.
const NxoBasisFunction nxoCmykGlobalTerms[nxoCmykGlobalTermCount] = {
    nxoTermOne,          nxoTermX0,           nxoTermX1,          nxoTermX2,        nxoTermX3,        nxoTermX0X1,
    nxoTermX0X2,         nxoTermX1X2,         nxoTermX0X3,        nxoTermX1X3,      nxoTermX2X3,      nxoTermX0X1X2,
    nxoTermX0X1X3,       nxoTermX0X2X3,       nxoTermX1X2X3,      nxoTermX0X1X2X3,  nxoTermSatAPctX0, nxoTermSatAPctX1,
    nxoTermSatAPctX2,    nxoTermSatAPctX3,    nxoTermSatBPctX0,   nxoTermSatBPctX1, nxoTermSatBPctX2, nxoTermSatBPctX3,
    nxoTermSatAPctSum01, nxoTermSatAPctSum02, nxoTermSatAPctSum12};
