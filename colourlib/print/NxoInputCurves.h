// Input curves of the device characterisation model, estimated from a
// device set (0..255 per channel) and its measured colours: each channel's
// curve maps the device value (0..1) to a linear-light value (0..1). Three
// strategies: through the estimated primaries matrix (the default), along
// the grey axis of the measured data, or by locally weighted power-law
// regression with shaping options.
//
// The curves come as a type-1 set of three channels of m points, x the ramp
// (i / (m - 1))^e, y estimated at the even positions i / (m - 1).
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoTransferCurves.h"

constexpr NxoErr nxoErrInputCurveCounts = 20719; // device and measured sets of different lengths

// The entry point. Point count: 11 with mode 0 (51 with the local flag);
// with a non-zero mode 51 (11 with smooth). Mode non-zero: the grey axis;
// the local flag: local regression (q1 extend, q2 grey balance, q3 strong,
// q4 dark blend; the matrix override, nine values, replaces the estimated
// matrix); else the inverse matrix. With smooth and e = 1 the curves are
// resampled to 51 points by a spline. 20003 for a missing argument; the
// estimator's code otherwise.
NxoErr nxoDeviceCurvesFromData(NxoTransferCurves* curves, TestChartDataInterface* deviceSet,
                               TestChartDataInterface* measuredSet, double rampExponent, int mode, int smooth,
                               int residualFlag, int extendFlag, int localFlag, int q1, int q2, int q3, int q4,
                               const double* matrixOverride);
// The same with e = 1 and no override.
NxoErr nxoDeviceModelSetupCurves(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                 NxoTransferCurves* curves, int mode, int smooth, int residualFlag, int extendFlag,
                                 int localFlag, int q1, int q2, int q3, int q4);

// The three estimators write m values into each of y0, y1, y2. 20003 for a
// missing set, 20719 for different patch counts, 21002 without memory.
NxoErr nxoCurvesByInverseMatrix(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, int m,
                                double* y0, double* y1, double* y2);
// With the residual flag the matrix-and-gamma model is estimated first and
// kept as the process-wide display model; the grey axis is then found in
// the device values' residuals from it.
NxoErr nxoCurvesByGrayAxis(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, int m, double* y0,
                           double* y1, double* y2, int residualFlag, int extendFlag);
NxoErr nxoCurvesByLocalRegression(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, int m,
                                  double* y0, double* y1, double* y2, int tableFlag, int extendFlag,
                                  int grayBalanceFlag, int strongFlag, int darkBlendFlag, const double* matrixOverride);
// Per channel and position t = h / (m - 1): a fit of the linear values over
// (d^gamma, 1, d) weighted by nearness to t, evaluated at t (at least 0; t
// itself when the fit fails). out[c * m + h].
NxoErr nxoLocalGammaCurves(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, const double* gammas,
                           const double* inverse, int ignored, int m, double* out);

// The process-wide display model of the grey-axis estimator: XYZ (from any
// signature the converter reaches) to device values 0..255.
NxoErr nxoXYZToDeviceGlobal(NxoSignature signature, const NxoColorValues& colour, double* out);
// Its arithmetic: v = inverse x (XYZ / white), positive components raised to
// 1 / gamma (none without gammas), out = 255 v.
void nxoXYZToDeviceMatrix(const double* xyz, const double* white, const double* inverse, const double* gammas,
                          double* out);
