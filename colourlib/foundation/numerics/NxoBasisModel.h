// Models that are weighted sums of caller-supplied basis functions of the
// input, fitted to samples collected through callbacks.
//
// Coefficient of output channel c and basis function j:
// coefficients[j + basisCount * c]. Input and output counts are at most 32.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

constexpr int nxoBasisModelMaxValues = 32;

using NxoBasisFunction = double (*)(const double* input);
// Fills the input (or target) values of one sample; a non-zero code stops
// the fit and becomes its result.
using NxoSampleCallback = NxoErr (*)(int sample, double* values, void* context);
// The weight of a sample for one output channel. reference is the caller's
// weight reference vector when one is given, else the sample's input.
using NxoWeightCallback = double (*)(int sample, int channel, const double* reference, const double* targets,
                                     void* context);

// Least-squares fit of every output channel with nxoLeastSquares (drop on).
// With exactly 3 basis functions and constraint sums, only the first two are
// fitted per channel and coefficient 2 = sums[c] - coefficient 0 - 1; the
// third input value then stands for the third basis function. residual
// (optional) = sum over the samples of the squared model error.
// 0, the first non-zero callback or solver code, 20003 for bad arguments,
// 21002 without scratch memory.
NxoErr nxoFitBasisModel(int sampleCount, int inputCount, NxoSampleCallback input, void* inputContext, int outputCount,
                        NxoSampleCallback target, void* targetContext, NxoWeightCallback weight, void* weightContext,
                        int basisCount, const NxoBasisFunction* functions, double* coefficients, double* residual,
                        const double* constraintSums, const double* weightReference);

// out[c] = sum over j of coefficients[j + basisCount * c] x function_j(input);
// out may be the input array. 20003 for more than 32 outputs or null arrays.
NxoErr nxoEvalBasisModel(int basisCount, const NxoBasisFunction* functions, const double* coefficients, int inputCount,
                         const double* input, int outputCount, double* out);

// Divides the values by their largest one; when that is below 1.2e-6 (all
// zero or negative) every value becomes 1.
void nxoNormalizeByMax(int n, double* values);

// A basis model bundled with its coefficients.
struct NxoBasisModel {
    std::int32_t basisCount;
    std::int32_t maxBasis;
    std::int32_t inputCount;
    std::int32_t outputCount;
    double* coefficients;             // maxBasis x outputCount
    NxoBasisFunction* basisFunctions; // maxBasis entries
};

// 0 or 21002 (nothing is left allocated then); 20003 for bad counts.
NxoErr nxoCreateBasisModel(NxoBasisModel** model, int maxBasis, int inputCount, int outputCount);
void nxoDestroyBasisModel(NxoBasisModel* model);
// 20003 for a null model or table, 20108 when count exceeds maxBasis.
NxoErr nxoSetBasisFunctions(NxoBasisModel* model, int count, const NxoBasisFunction* functions);
double* nxoBasisModelCoefficients(NxoBasisModel* model);
NxoErr nxoEvaluateBasisModel(const NxoBasisModel* model, const double* input, double* out);
NxoErr nxoFitBasisModelObject(NxoBasisModel* model, int sampleCount, NxoSampleCallback input, void* inputContext,
                              NxoSampleCallback target, void* targetContext, NxoWeightCallback weight,
                              void* weightContext, double* residual);
