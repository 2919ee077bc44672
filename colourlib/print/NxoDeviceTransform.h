// Forward device models fitted to a measured chart: RGB to XYZ or CMYK to
// Lab through per-channel transfer curves, a global least-squares fit and
// local fits added greedily at the worst reproduced patch, each blended in
// with a Gaussian weight (NxoRegressionModel.h). The record is the caller's;
// nothing here keeps state.
//
// Device values: RGB 0..255, CMYK percent. Progress callbacks get the
// fraction done times 65535; a non-zero answer stops the fit and becomes
// its result.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoRegressionModel.h"
#include "print/NxoTransferCurves.h"

#include <cstdint>

using NxoFitProgress = std::int16_t (*)(int userData, int value);

constexpr NxoErr nxoErrDeviceFitSignature = 20704; // not RGB / CMYK against a colorimetric set
constexpr NxoErr nxoErrDeviceFitCounts = 20703;    // sets of different patch counts
constexpr NxoErr nxoErrDeviceFitTooFew = 20101;    // fewer patches than the fits' terms
constexpr NxoErr nxoErrDeviceFitFlat = 20104;      // a device channel that never varies

struct NxoDeviceTransform {
    NxoTransferCurves curves; // linearisation of the input channels
    NxoSignature inputSignature;
    NxoSignature outputSignature;
    NxoRegressionModel* model; // owned
};

// Identity curves, no signatures, an empty model; null when memory is short.
NxoDeviceTransform* nxoDeviceTransformNew();
void nxoDeviceTransformFree(NxoDeviceTransform* transform);

// One colour from sourceSignature through the transform into
// targetSignature: out gets that signature's channels. The first failing
// step's code; 20003 for a null argument or an unfitted transform.
NxoErr nxoDeviceTransformColor(NxoSignature sourceSignature, NxoColorValues colour, NxoSignature targetSignature,
                               double* out, const NxoDeviceTransform* transform);
// Every patch of the set (in the input signature) through the transform;
// the set is relabelled with the output signature. The first patch that
// fails stops the run with its code and leaves the set as it was.
NxoErr nxoDeviceTransformDataSet(TestChartDataInterface* set, const NxoDeviceTransform* transform);

// Fits the newest fit of the model at the centre (null: global) with the
// width, on the device and PCS values of the two sets (read as they are).
NxoErr nxoDeviceTransformFitLocal(const double* centre, double width, TestChartDataInterface* deviceSet,
                                  TestChartDataInterface* pcsSet, NxoDeviceTransform* transform);
// The device set through the transform against the PCS set: the worst
// patch's index and weighted squared Lab difference, and their sum (each
// output may be null).
NxoErr nxoDeviceTransformError(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                               const NxoDeviceTransform* transform, std::int16_t* worstIndex, double* worstDifference,
                               double* sumDifference);
// Fits the newest fit at the centre with widths startWidth x 2^k below
// endWidth while the summed difference on the given sets falls, then keeps
// the best width.
NxoErr nxoDeviceTransformWidthSearch(NxoDeviceTransform* transform, const double* centre, double startWidth,
                                     double endWidth, TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                                     TestChartDataInterface* fitDeviceSet, TestChartDataInterface* fitPcsSet,
                                     NxoFitProgress progress, int userData, float progressValue);

// The global RGB fit's coefficient block (three terms, three outputs): each
// output's negative contributions are removed and the rest rescaled to the
// row's old sum; a row left with nothing stays 0.
void nxoClampGlobalRows(double* coefs);

// Fits the transform from an 'RGB ' or 'CMYK' device set and a colorimetric
// set of the same patches; radius (<= 0: 0.04 for RGB, 0.2 for CMYK) is the
// narrowest local fit's reach as a fraction of the device range, maxFits the
// model's capacity (the global fit included), progressStart and progressEnd
// the fractions the progress runs between. RGB options: option1 selects
// 51-point locally regressed input curves and four-term local fits; options
// 2 to 5 shape those curves. Whatever the transform held is replaced.
// Local fits go to the worst reproduced patch until it is reproduced well or
// the model is full; a patch that the fit centred on it left no better is
// not chosen again (the next worst is).
// Before fitting: 20003 for a null argument or a value that is not finite,
// 20703 for different patch counts, 20704 for other signatures, 20101 for
// fewer patches than terms, 20104 for a device channel that never varies;
// the transform is left as it was. A failure while fitting leaves the
// transform empty; a stop by the progress callback keeps the fits made so
// far (a local fit whose width search was stopped is dropped).
NxoErr nxoDeviceFitRGB(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                       NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                       float progressEnd, int option1, int option2, int option3, int option4, int option5);
NxoErr nxoDeviceFitCMYK(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                        NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                        float progressEnd);
// Dispatches on the device set's signature; 20704 for any other.
NxoErr nxoDeviceFit(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, double radius, int maxFits,
                    NxoDeviceTransform* transform, NxoFitProgress progress, int userData, float progressStart,
                    float progressEnd, int option1, int option2, int option3, int option4, int option5);
