// The matrix-and-gamma side of the device characterisation model: per-channel
// gammas and the primaries matrix estimated from a measured chart, their
// joint refinement, and device models made from a matrix and gammas.
//
// Matrices are 3 x 3, row-major. A white-relative matrix maps linear device
// RGB (0..1) to XYZ / W, its rows summing to 1 for a balanced display; the
// primaries matrix M maps linear device values (0..255) to XYZ.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoDeviceModel.h"

// Linear RGB to white-relative XYZ of a typical display, and its inverse.
extern const double nxoDefaultDisplayMatrix[9];
extern const double nxoDefaultDisplayInverse[9];

// Per channel the mean of log(linear) / log(d) over the patches where both
// lie strictly between 0.1 and 0.9 (linear = the measured XYZ through the
// XYZ-to-RGB matrix against the white, d = device / scale); 1 for a channel
// with no such patch. White and scale are W and 255, or with useDataWhites
// the white corners of the two sets. 0, or a read or conversion code.
NxoErr nxoEstimateChannelGammas(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, double* gammas,
                                const double* xyzToRgb, int useDataWhites);
// The model's XYZ at full red, green and blue.
NxoErr nxoDeviceModelPrimaries(const NxoDeviceModel* model, double* red, double* green, double* blue);
NxoErr nxoEstimatePrimaries(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, double* red,
                            double* green, double* blue);
// M (columns: the primaries / 255) and its inverse, each when asked for.
NxoErr nxoEstimatePrimariesMatrix(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                  double* matrix, double* inverse);
// The white-relative matrix of a three-term fit over power curves (or over
// the given tables when pointCount > 0); without gammas the primaries
// matrix. With normalise each row is divided by its sum.
NxoErr nxoFitMatrixFromCurves(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                              const double* gammas, double* matrix, int normalise, int pointCount,
                              const double* tables);
// One step of the joint estimation: gammas through the current matrix's
// inverse (optionally equalised), optional local tables, a new matrix.
NxoErr nxoRefineMatrixStep(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, double* matrix,
                           double* gammas, int equalise, int tableFlag, int pointCount, double* tables);
// Up to 100 steps from the default display matrix; with the table flag
// (11-point tables) it stops once the summed relative change of the nine
// entries falls below the tolerance.
NxoErr nxoEstimateMatrixAndGammas(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                  double* matrix, double* gammas, int equalise, int tableFlag, double tolerance);
// A three-term model over power curves: coefficients = the white-relative
// matrix with row k times W_k. 21002 (nothing stored) when memory is short.
NxoErr nxoMatrixGammaModelNew(const double* matrix, const double* gammas, NxoDeviceModel** out);
NxoErr nxoMatrixGammaModelFromData(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                   NxoDeviceModel** out, int equalise);
// Scales the three primaries of a three-term model so that they add up to
// the white (when one is given).
NxoErr nxoDeviceModelScaleToWhite(NxoDeviceModel* model, const NxoColorValues* white);
