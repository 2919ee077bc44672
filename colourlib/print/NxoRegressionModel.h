// The blended local regression model: one global least-squares fit of basis
// terms and any number of local fits, each centred on a point of the input
// space with a Gaussian width, blended so that a later fit takes over near
// its centre. Terms and coefficients of all fits live in two pools that the
// model hands out fit by fit.
#pragma once

#include "foundation/numerics/NxoBasisModel.h"

#include <cstdint>

constexpr int nxoRegressionMaxInputs = 32;
constexpr NxoErr nxoErrRegressionFull = 20108;
// A fit whose blend weight is not above this contributes nothing.
constexpr double nxoRegressionNegligibleWeight = 1.2e-6;

struct NxoLocalFit {
    std::int32_t termCount;
    double centre[nxoRegressionMaxInputs];
    double width; // weight exp(-width d^2) at distance d; 0: weight 1 everywhere
    NxoBasisFunction* terms;
    double* coefs; // term j, output k at j + termCount k
};

struct NxoRegressionModel {
    std::int32_t inputCount;
    std::int32_t outputCount;
    std::int32_t fitCount;
    std::int32_t termsUsed;
    std::int32_t coefsUsed;
    std::int32_t capacity;
    std::int32_t termPoolSize;
    std::int32_t coefPoolSize;
    NxoLocalFit* fits;
    NxoBasisFunction* termPool;
    double* coefPool;
    double* blendWeights;
};

// A header with every count and pool zero, or null.
NxoRegressionModel* nxoRegressionModelNew();
// Sets the counts and allocates the pools (any pools the model held are
// freed first). 21002 when an allocation fails (the model is then empty);
// 20003 for counts outside 1..32 or a capacity or term count below 1. A
// null model: 0, nothing done.
NxoErr nxoRegressionModelInit(NxoRegressionModel* model, int inputCount, int outputCount, int capacity,
                              int termsPerFit);
void nxoRegressionModelFree(NxoRegressionModel* model);
// Frees the pools and zeroes the counts; the header stays.
void nxoRegressionModelClear(NxoRegressionModel* model);
int nxoRegressionModelCount(const NxoRegressionModel* model);
double* nxoRegressionModelCoefs(const NxoRegressionModel* model, int i);
// The next fit with termCount terms copied from the table, centre zero,
// width 0. 20003 for a null table or model or a term count the pools cannot
// hold; 20108 when the model is full.
NxoErr nxoRegressionModelAdd(int termCount, const NxoBasisFunction* termTable, NxoRegressionModel* model);
// Drops the newest fit (its pool entries are handed out again).
void nxoRegressionModelRemoveLast(NxoRegressionModel* model);
// Centre and width of the newest fit (null centre: zero and width 0), then
// its coefficients by least squares, each sample weighted by the Gaussian
// kernel around that centre. 20003 for a null model or no fit.
NxoErr nxoRegressionModelFitLast(const double* centre, double width, int sampleCount, NxoSampleCallback inputGetter,
                                 void* inputData, NxoSampleCallback outputGetter, void* outputData,
                                 NxoRegressionModel* model);
double nxoRegressionFitWeight(int sample, int output, const double* input, const double* targets, void* model);

double nxoGaussFalloff(double d, double w);
double nxoGaussKernel(int n, const double* a, const double* b, double w);
// The width at which the kernel falls to level at that distance.
double nxoGaussWidth(double distance, double level);

// Blend weights of every fit at the input (evaluation widens each fit by
// the factor 1.1): the first fit is global, and each later fit i takes the
// share g_i of what the earlier ones had. They sum to 1. 0.
// The blend kernel of fit i at the input before later fits take their
// share: 1 for the global fit (i = 0), else the Gaussian of the fit's
// width widened for evaluation.
double nxoRegressionModelKernel(const NxoRegressionModel* model, int i, const double* input);
NxoErr nxoRegressionModelWeights(const double* input, double* weights, const NxoRegressionModel* model);
// The blended prediction (outputCount values); fits whose weight is at most
// 1.2e-6 in magnitude are skipped. 20003 for a null argument.
NxoErr nxoRegressionModelEval(const double* input, double* output, NxoRegressionModel* model);

// Terms on inputs in percent: SatA(xi / 100), SatB(xi / 100), and SatA of
// the sums of the first three inputs in pairs.
double nxoTermSatAPctX0(const double* x);
double nxoTermSatAPctX1(const double* x);
double nxoTermSatAPctX2(const double* x);
double nxoTermSatAPctX3(const double* x);
double nxoTermSatBPctX0(const double* x);
double nxoTermSatBPctX1(const double* x);
double nxoTermSatBPctX2(const double* x);
double nxoTermSatBPctX3(const double* x);
double nxoTermSatAPctSum01(const double* x);
double nxoTermSatAPctSum02(const double* x);
double nxoTermSatAPctSum12(const double* x);
// The global CMYK fit: the 16 multilinear terms of four inputs, then the
// eleven percent terms.
constexpr int nxoCmykGlobalTermCount = 27;
extern const NxoBasisFunction nxoCmykGlobalTerms[nxoCmykGlobalTermCount];
