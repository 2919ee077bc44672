// The basis terms of the device models that are linear in their
// coefficients: plain functions of the model's input vector (x0..x3; the
// three-input terms read x0..x2 only), and the fixed term tables the model
// builders fit slices of. Terms keep no state and cannot fail; they are
// NxoBasisFunction values for nxoFitBasisModel and nxoEvalBasisModel.
#pragma once

#include "foundation/numerics/NxoBasisModel.h"

// Odd, zero at zero and saturating:
// SatA(t) = sign(t) (1.1 - 0.11 / (|t| + 0.1)), limit +-1.1, slope 11 at 0;
// SatB(t) = sign(t) (3 - 6 / (|t| + 2)), limit +-3, slope 1.5 at 0.
double nxoSoftLimitA(double t);
double nxoSoftLimitB(double t);

double nxoTermOne(const double* x);
double nxoTermX0(const double* x);
double nxoTermX1(const double* x);
double nxoTermX2(const double* x);
double nxoTermX3(const double* x);
// xi * |xi|
double nxoTermSignedSquareX0(const double* x);
double nxoTermSignedSquareX1(const double* x);
double nxoTermSignedSquareX2(const double* x);
double nxoTermSignedSquareX3(const double* x);
double nxoTermSatAX0(const double* x);
double nxoTermSatAX1(const double* x);
double nxoTermSatAX2(const double* x);
double nxoTermSatAX3(const double* x);
double nxoTermSatBX0(const double* x);
double nxoTermSatBX1(const double* x);
double nxoTermSatBX2(const double* x);
double nxoTermSatBX3(const double* x);
double nxoTermX0X1(const double* x);
double nxoTermX0X2(const double* x);
double nxoTermX0X3(const double* x);
double nxoTermX1X2(const double* x);
double nxoTermX1X3(const double* x);
double nxoTermX2X3(const double* x);
// SatA(xi + xj), SatB(xi + xj)
double nxoTermSatASum01(const double* x);
double nxoTermSatASum02(const double* x);
double nxoTermSatASum03(const double* x);
double nxoTermSatASum12(const double* x);
double nxoTermSatASum13(const double* x);
double nxoTermSatASum23(const double* x);
double nxoTermSatBSum01(const double* x);
double nxoTermSatBSum02(const double* x);
double nxoTermSatBSum03(const double* x);
double nxoTermSatBSum12(const double* x);
double nxoTermSatBSum13(const double* x);
double nxoTermSatBSum23(const double* x);
// The ten cubic monomials of x0..x2.
double nxoTermX0X0X0(const double* x);
double nxoTermX0X0X1(const double* x);
double nxoTermX0X0X2(const double* x);
double nxoTermX0X1X1(const double* x);
double nxoTermX0X1X2(const double* x);
double nxoTermX0X2X2(const double* x);
double nxoTermX1X1X1(const double* x);
double nxoTermX1X1X2(const double* x);
double nxoTermX1X2X2(const double* x);
double nxoTermX2X2X2(const double* x);
double nxoTermX0X1X3(const double* x);
double nxoTermX0X2X3(const double* x);
double nxoTermX1X2X3(const double* x);
double nxoTermSatASum012(const double* x);
double nxoTermSatBSum012(const double* x);
double nxoTermX0X1X2X3(const double* x);

// The three-input table of the device characterisation model, which fits
// the slice from a first to a last index (both within 0..18): 0..3 is the
// affine model, then the single soft limits, the pair and triple ones and
// x0 x1 x2.
constexpr int nxoThreeInputTermCount = 19;
extern const NxoBasisFunction nxoThreeInputTerms[nxoThreeInputTermCount];

// The sets of the blended local regression models.
constexpr int nxoSignedSquareTermCount = 3;
extern const NxoBasisFunction nxoSignedSquareTerms[nxoSignedSquareTermCount];
constexpr int nxoAffineSignedSquareTermCount = 7;
extern const NxoBasisFunction nxoAffineSignedSquareTerms[nxoAffineSignedSquareTermCount];
constexpr int nxoConstantSignedSquareTermCount = 4;
extern const NxoBasisFunction nxoConstantSignedSquareTerms[nxoConstantSignedSquareTermCount];
// Every product of a subset of the four inputs, by subset size; among the
// pairs x1 x2 comes before x0 x3.
constexpr int nxoMultilinearFourTermCount = 16;
extern const NxoBasisFunction nxoMultilinearFourTerms[nxoMultilinearFourTermCount];
