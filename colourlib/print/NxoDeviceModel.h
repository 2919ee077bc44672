// The device characterisation model of a three-channel device (a display or
// an RGB printer): per-channel input curves that linearise the device values
// (0..255, scaled to 0..1 and read through the curves as 'nrm3'), then a
// model linear in its coefficients over basis terms of the linearised
// values, fitted by weighted least squares to the measured XYZ. Evaluation
// converts the prediction into any colorimetric signature and can pull
// predictions that leave the box [0, 1.5 W] softly back towards its centre.
//
// W is the connection white (96.42, 100, 82.49). A model is one block of
// the library allocator, freed by its owner with nxoFreePtr.
#pragma once

#include "charts/NxoChartData.h"
#include "foundation/numerics/NxoBasisModel.h"
#include "print/NxoTransferCurves.h"

#include <cstdint>

constexpr int nxoDeviceModelMaxTerms = 19;
constexpr NxoErr nxoErrDeviceModelTooFew = 20101; // fewer patches than terms to fit

struct NxoDeviceModel {
    NxoTransferCurves curves; // first member: the model is also its curve set
    std::int16_t termCount;
    NxoBasisFunction terms[nxoDeviceModelMaxTerms];
    double coefficients[3 * nxoDeviceModelMaxTerms]; // term j, output k (X, Y, Z) at j + termCount * k
    TestChartDataInterface* deviceSet;               // only while a fit runs
    TestChartDataInterface* measuredSet;
};

// The multilinear table: 1, x0, x1, x2, x0 x1, x0 x2, x1 x2, x0 x1 x2.
constexpr int nxoMultilinearThreeTermCount = 8;
extern const NxoBasisFunction nxoMultilinearThreeTerms[nxoMultilinearThreeTermCount];

// Entries first..last (each clamped to 0..18) of the three-input term table
// with identity curves; null when the count is not positive or memory is
// short.
NxoDeviceModel* nxoDeviceModelNew(int first, int last);
NxoDeviceModel* nxoDeviceModelNewMultilinear();
NxoTransferCurves* nxoDeviceModelCurves(NxoDeviceModel* model);

// Fits the coefficients to the measured colours (in any colorimetric
// signature). Without the weighted flag every sample weighs by the slope of
// the log compression of its target (dark values count more; patches beyond
// the device set's white corner in any channel not at all); with it the
// weight is further divided by (C + 1), or with a reference Lab by (d + 1),
// d the squared distance from it, and a three-term model is held to sum to
// W per output. A failed fit drops the last three terms and tries again
// while more than six remain. 20003 for a missing argument, 20703 for sets
// of different patch counts, 20101 (per attempt) for fewer patches than
// terms; fit and conversion codes as they come.
NxoErr nxoDeviceModelFit(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, NxoDeviceModel* model,
                         int weighted, double ignored, const double* referenceLab);
// Unweighted and unconstrained.
NxoErr nxoDeviceModelFitPlain(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                              NxoDeviceModel* model);

// Linearised input of a device colour (three values 0..255): out gets three
// values.
NxoErr nxoDeviceModelInput(const NxoColorValues& device, double* out, const NxoDeviceModel* model);
NxoErr nxoDeviceModelInputOf(const double* device, double* out, const NxoDeviceModel* model);

// The callbacks of the fit (context: the model with its sets attached).
NxoErr nxoDeviceModelSampleInput(int index, double* out, void* model);
NxoErr nxoDeviceModelSampleTarget(int index, double* out, void* model);
double nxoDeviceModelWeightBase(int index, int output, const double* reference, const double* targets, void* model);
double nxoDeviceModelWeightChroma(int index, int output, const double* reference, const double* targets, void* model);
double nxoDeviceModelWeightReference(int index, int output, const double* referenceLab, const double* targets,
                                     void* model);

// The base weight of patch index for a target component v: the slope of the
// log compression at v, 0 for a patch beyond the device set's white corner
// in any channel.
double nxoPatchLogSlopeWeight(TestChartDataInterface* deviceSet, int index, double v);

// Builds a model with terms {x0, x1, x2} (the constant first with the
// constant flag): input curves from power laws (gamma flag) or from the
// estimators of NxoInputCurves.h with the given options, then the fit with
// the local flag as the weighted flag. On failure nothing is stored in out.
NxoErr nxoDeviceModelBuild(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, NxoDeviceModel** out,
                           int gammaFlag, int mode, int smooth, int residualFlag, int constantFlag, int extendFlag,
                           int localFlag, int q1, int q2, int q3, int q4, const double* referenceLab);
// All 19 terms over 11-point curves through the estimated primaries.
NxoErr nxoDeviceModelBuildFull(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                               NxoDeviceModel** out);
// Power-law curves from nxoEstimateChannelGammas (offset 0.01).
NxoErr nxoDeviceModelSetupGammas(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                 NxoTransferCurves* curves);

// Evaluates the model at three device values into the output signature
// (three values); with clip the soft pull of predictions outside
// [0, 1.5 W]. 20003 for a null argument.
NxoErr nxoDeviceModelEvaluateEx(const double* device, NxoSignature signature, double* out, const NxoDeviceModel* model,
                                int clip);
NxoErr nxoDeviceModelEvaluate(const double* device, NxoSignature signature, double* out, const NxoDeviceModel* model);
NxoErr nxoDeviceModelEvaluateClipped(const double* device, NxoSignature signature, double* out,
                                     const NxoDeviceModel* model);
NxoErr nxoDeviceModelEvaluateRecord(const NxoColorValues& device, NxoSignature signature, double* out,
                                    const NxoDeviceModel* model);
NxoErr nxoDeviceModelEvaluateClippedRecord(const NxoColorValues& device, NxoSignature signature, double* out,
                                           const NxoDeviceModel* model);
// The soft pull of an XYZ prediction (in place): t = how far it lies
// outside [0, 1.5 W] in units of the half box h = 0.75 W; P -> a P + (1 - a) h
// with a = 1 / (t + 1).
void nxoDeviceModelSoftClip(double* xyz);

// Every patch of the set mapped (map(values, out, context), out in the new
// signature), then the set relabelled with the signature and given the
// results. The first patch that fails stops the run with its code and leaves
// the set as it was.
using NxoPatchMap = NxoErr (*)(const NxoColorValues& values, double* out, const void* context);
NxoErr nxoChartMapValues(TestChartDataInterface* set, NxoSignature signature, NxoPatchMap map, const void* context);

// Every patch replaced by its evaluation, the set relabelled with the
// signature (values kept). A patch that fails stops the run with its code
// and leaves the set as it was.
NxoErr nxoDeviceModelApplyToSet(TestChartDataInterface* set, NxoSignature signature, const NxoDeviceModel* model);
