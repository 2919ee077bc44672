/*
 * Fits linear models built from caller-supplied basis functions to samples fetched through
 * callbacks, and evaluates them. nxoFitBasisModel checks its arguments, packs them into a FitSetup
 * and allocates one design matrix, target column and optional weight column. fitChannel reuses
 * these buffers to fit each output channel in turn into its slice of the coefficients, and
 * totalResidual then replays every sample through the fitted model. Every channel and the residual
 * pass fetch the samples again, so the callbacks must return the same values on each call. The
 * NxoBasisModel functions own the coefficient and function tables and forward to the free
 * functions with the object's counts.
 */
#include "foundation/numerics/NxoBasisModel.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoLeastSquares.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cstddef>

namespace {

// A shared read-only view of one fit's arguments. sums is non-null only for the constrained
// three-function form. reference, when set, replaces the input passed to the weight callback.
struct FitSetup {
    int sampleCount;
    int inputCount;
    NxoSampleCallback input;
    void* inputContext;
    int outputCount;
    NxoSampleCallback target;
    void* targetContext;
    NxoWeightCallback weight;
    void* weightContext;
    int basisCount;
    const NxoBasisFunction* functions;
    const double* sums;
    const double* reference;
};

// Input, target and model values live in fixed arrays of nxoBasisModelMaxValues doubles, so every
// count must fit that bound.
bool countFits(int count)
{
    return count >= 0 && count <= nxoBasisModelMaxValues;
}

// Collects the design matrix, the target column and the weights of channel
// c, then fits it into coefficients + basisCount * c.
NxoErr fitChannel(const FitSetup& s, int c, double* design, double* y, double* w, double* coefficients)
{
    const bool constrained = s.sums != nullptr;
    // The constrained form solves for two coefficients per channel and derives the third
    // afterwards.
    const int fitted = constrained ? 2 : s.basisCount;
    double input[nxoBasisModelMaxValues] = {};
    double targets[nxoBasisModelMaxValues] = {};
    for (int sample = 0; sample < s.sampleCount; ++sample) {
        NxoErr err = s.input(sample, input, s.inputContext);
        if (err != nxoNoErr)
            return err;
        // Substituting c2 = sums[c] - c0 - c1 into the model leaves the columns f_l - f_2 for the
        // two fitted coefficients; the target is shifted to match below.
        const double third = constrained ? s.functions[2](input) : 0.0;
        for (int l = 0; l < fitted; ++l)
            design[static_cast<std::size_t>(l) * s.sampleCount + sample] = s.functions[l](input) - third;
        err = s.target(sample, targets, s.targetContext);
        if (err != nxoNoErr)
            return err;
        y[sample] = constrained ? targets[c] - input[2] * s.sums[c] : targets[c];
        if (w)
            w[sample] = s.weight(sample, c, s.reference ? s.reference : input, targets, s.weightContext);
    }
    if (w)
        nxoNormalizeByMax(s.sampleCount, w);
    double* channel = coefficients + static_cast<std::size_t>(s.basisCount) * c;
    const NxoErr err = nxoLeastSquares(fitted, s.sampleCount, design, y, w, channel, false, true);
    if (err == nxoNoErr && constrained)
        channel[2] = s.sums[c] - channel[0] - channel[1];
    return err;
}

// Sums the squared distance between the model output and the targets over all samples. The first
// callback or evaluation error is returned, and residual is then left unwritten.
NxoErr totalResidual(const FitSetup& s, const double* coefficients, double* residual)
{
    double input[nxoBasisModelMaxValues] = {};
    double targets[nxoBasisModelMaxValues] = {};
    double model[nxoBasisModelMaxValues] = {};
    double sum = 0.0;
    for (int sample = 0; sample < s.sampleCount; ++sample) {
        NxoErr err = s.input(sample, input, s.inputContext);
        if (err == nxoNoErr)
            err = s.target(sample, targets, s.targetContext);
        if (err == nxoNoErr)
            err = nxoEvalBasisModel(s.basisCount, s.functions, coefficients, s.inputCount, input, s.outputCount, model);
        if (err != nxoNoErr)
            return err;
        sum += nxoVecDistSq(s.outputCount, model, targets);
    }
    *residual = sum;
    return nxoNoErr;
}

} // namespace

NxoErr nxoFitBasisModel(int sampleCount, int inputCount, NxoSampleCallback input, void* inputContext, int outputCount,
                        NxoSampleCallback target, void* targetContext, NxoWeightCallback weight, void* weightContext,
                        int basisCount, const NxoBasisFunction* functions, double* coefficients, double* residual,
                        const double* constraintSums, const double* weightReference)
{
    // Constraint sums apply only with exactly three basis functions; for any other count they are
    // ignored and the fit is unconstrained.
    const double* sums = basisCount == 3 ? constraintSums : nullptr;
    // The constrained form reads the third input value.
    if (sampleCount < 1 || basisCount < 1 || !countFits(inputCount) || !countFits(outputCount) || !input || !target
        || !functions || !coefficients || (sums && inputCount < 3))
        return nxoErrBadArgument;
    // Every function pointer is checked before any callback runs, so a null entry fails the call
    // without touching the samples.
    for (int l = 0; l < basisCount; ++l)
        if (!functions[l])
            return nxoErrBadArgument;
    const FitSetup setup{sampleCount, inputCount,    input,          inputContext,  outputCount,
                         target,      targetContext, weight,         weightContext, basisCount,
                         functions,   sums,          weightReference};

    // Sized for basisCount columns, which also covers the two columns of the constrained form; all
    // three buffers are overwritten channel by channel.
    NxoScratch design(static_cast<std::size_t>(sampleCount) * static_cast<std::size_t>(basisCount));
    NxoScratch y(static_cast<std::size_t>(sampleCount));
    NxoScratch w(weight ? static_cast<std::size_t>(sampleCount) : 0);
    if (!design.ok() || !y.ok() || !w.ok())
        return nxoErrNoMemory;
    // A failure on channel c returns at once, and the coefficients of earlier channels stay
    // written.
    for (int c = 0; c < outputCount; ++c) {
        const NxoErr err = fitChannel(setup, c, design.get(), y.get(), weight ? w.get() : nullptr, coefficients);
        if (err != nxoNoErr)
            return err;
    }
    if (residual)
        return totalResidual(setup, coefficients, residual);
    return nxoNoErr;
}

NxoErr nxoEvalBasisModel(int basisCount, const NxoBasisFunction* functions, const double* coefficients, int inputCount,
                         const double* input, int outputCount, double* out)
{
    (void)inputCount; // the basis functions know their inputs
    // A basisCount of 0 needs no tables and yields zero for every output.
    if (!countFits(outputCount) || basisCount < 0 || (basisCount > 0 && (!functions || !coefficients)) || !out)
        return nxoErrBadArgument;
    // Results collect here before the copy, so out may be the same array as input while the basis
    // functions still read it.
    double values[nxoBasisModelMaxValues];
    for (int c = 0; c < outputCount; ++c) {
        double sum = 0.0;
        for (int j = 0; j < basisCount; ++j)
            sum += coefficients[j + static_cast<std::size_t>(basisCount) * c] * functions[j](input);
        values[c] = sum;
    }
    nxoVecCopy(outputCount, values, out);
    return nxoNoErr;
}

// Only positive values can raise largest above its starting value of 0; for {2, 4, -1} the result
// is {0.5, 1, -0.25}.
void nxoNormalizeByMax(int n, double* values)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        if (values[i] > largest)
            largest = values[i];
    for (int i = 0; i < n; ++i)
        values[i] = largest < nxoZeroThreshold ? 1.0 : values[i] / largest;
}

NxoErr nxoCreateBasisModel(NxoBasisModel** model, int maxBasis, int inputCount, int outputCount)
{
    if (!model || maxBasis < 0 || inputCount < 0 || outputCount < 0)
        return nxoErrBadArgument;
    auto* made = static_cast<NxoBasisModel*>(nxoAllocPtr(sizeof(NxoBasisModel)));
    if (!made)
        return nxoErrNoMemory;
    // No basis functions are active until nxoSetBasisFunctions is called.
    made->basisCount = 0;
    made->maxBasis = maxBasis;
    made->inputCount = inputCount;
    made->outputCount = outputCount;
    const std::size_t coefficientCount = static_cast<std::size_t>(maxBasis) * static_cast<std::size_t>(outputCount);
    // At least one element is allocated for each table, so a zero count still gets an allocation
    // of its own.
    made->coefficients =
        static_cast<double*>(nxoAllocPtr((coefficientCount > 0 ? coefficientCount : 1) * sizeof(double)));
    made->basisFunctions = static_cast<NxoBasisFunction*>(
        nxoAllocPtr((maxBasis > 0 ? static_cast<std::size_t>(maxBasis) : 1) * sizeof(NxoBasisFunction)));
    if (!made->coefficients || !made->basisFunctions) {
        // A partly built model is released through the destroy function, and *model is left
        // unchanged.
        nxoDestroyBasisModel(made);
        return nxoErrNoMemory;
    }
    *model = made;
    return nxoNoErr;
}

void nxoDestroyBasisModel(NxoBasisModel* model)
{
    if (!model)
        return;
    nxoFreePtr(model->coefficients);
    nxoFreePtr(reinterpret_cast<void*>(model->basisFunctions));
    nxoFreePtr(model);
}

NxoErr nxoSetBasisFunctions(NxoBasisModel* model, int count, const NxoBasisFunction* functions)
{
    if (!model || count < 0 || (count > 0 && !functions))
        return nxoErrBadArgument;
    if (count > model->maxBasis)
        return nxoErrCountTooLarge;
    // Only the function table is replaced. Existing coefficients are kept and are read with the
    // new count as their stride.
    model->basisCount = count;
    for (int i = 0; i < count; ++i)
        model->basisFunctions[i] = functions[i];
    return nxoNoErr;
}

double* nxoBasisModelCoefficients(NxoBasisModel* model)
{
    // The returned storage is indexed with the current basisCount as stride, not maxBasis.
    return model ? model->coefficients : nullptr;
}

NxoErr nxoEvaluateBasisModel(const NxoBasisModel* model, const double* input, double* out)
{
    if (!model)
        return nxoErrBadArgument;
    return nxoEvalBasisModel(model->basisCount, model->basisFunctions, model->coefficients, model->inputCount, input,
                             model->outputCount, out);
}

NxoErr nxoFitBasisModelObject(NxoBasisModel* model, int sampleCount, NxoSampleCallback input, void* inputContext,
                              NxoSampleCallback target, void* targetContext, NxoWeightCallback weight,
                              void* weightContext, double* residual)
{
    if (!model)
        return nxoErrBadArgument;
    // The object form passes no constraint sums and no weight reference. Its fit is therefore
    // unconstrained, and the weight callback sees each sample's input.
    return nxoFitBasisModel(sampleCount, model->inputCount, input, inputContext, model->outputCount, target,
                            targetContext, weight, weightContext, model->basisCount, model->basisFunctions,
                            model->coefficients, residual, nullptr, nullptr);
}
