// A display model whose channels leak into each other: input curves, then
// a 3 x 3 matrix from linear device RGB to white-relative XYZ whose rows sum
// to 1, fitted one output at a time from the two leaks into that output.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoTransferCurves.h"

#include <cstdint>

struct NxoCrosstalkModel {
    NxoTransferCurves curves;          // first member: the model is also its curve set
    double matrix[3][3];               // rows X, Y, Z, each divided by the white component
    TestChartDataInterface* deviceSet; // only while a fit runs
    TestChartDataInterface* measuredSet;
    std::int32_t currentChannel;
};

// Curves from power laws (gamma flag) or the estimators (mode, smooth, p1 as
// the residual flag, extended); then per output k a two-term fit of
// XYZ_k - W_k x_k over the differences of the other channels from x_k. The
// model goes to out only when every step succeeded (freed with nxoFreePtr).
NxoErr nxoCrosstalkModelBuild(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                              NxoCrosstalkModel** out, int gammaFlag, int mode, int smooth, int p1);
NxoTransferCurves* nxoCrosstalkModelCurves(NxoCrosstalkModel* model);
NxoErr nxoCrosstalkModelMatrix(const NxoCrosstalkModel* model, double* out);

double nxoTermX1MinusX0(const double* x);
double nxoTermX2MinusX0(const double* x);
double nxoTermX0MinusX1(const double* x);
double nxoTermX2MinusX1(const double* x);
double nxoTermX0MinusX2(const double* x);
double nxoTermX1MinusX2(const double* x);
