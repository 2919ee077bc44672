/*
 * Implements the basis terms as stateless functions of x and fills the fixed term tables with
 * pointers to them. Every term is a signed square, a product of inputs, or one of two odd
 * saturating curves (SatA, SatB) applied to one input or to a sum of inputs. Each term reads only
 * the entries its formula names, so the tables without x3 terms need only x0..x2. Models are
 * fitted to slices by index, so the order within each table is part of its contract.
 */
#include "print/NxoBasisTerms.h"

#include <cmath>

namespace {

// Returns 0 at t = 0 and for any input that compares neither below nor above zero, so the soft
// limits below are 0 there.
double sign(double t)
{
    return t < 0.0 ? -1.0 : (t > 0.0 ? 1.0 : 0.0);
}

// Keeps the sign of t, so the term stays odd and increasing: -0.5 gives -0.25 and 0.5 gives 0.25.
double signedSquare(double t)
{
    return t * std::fabs(t);
}

} // namespace

double nxoSoftLimitA(double t)
{
    const double a = std::fabs(t);
    // At t = 0 this gives 1.1 - 0.11 / 0.1 = 0. For t = 0.9 it gives 1.1 - 0.11 / 1.0 = 0.99, and
    // for t = -0.1 it gives -(1.1 - 0.55) = -0.55.
    return sign(t) * (1.1 - 0.11 / (a + 0.1));
}

double nxoSoftLimitB(double t)
{
    const double a = std::fabs(t);
    // At t = 0 this gives 3 - 6 / 2 = 0. For t = 2 it gives 3 - 1.5 = 1.5, and for t = -4 it gives
    // -(3 - 1) = -2.
    return sign(t) * (3.0 - 6.0 / (a + 2.0));
}

// Ignores its input; the coefficient fitted to this term acts as the model's intercept.
double nxoTermOne(const double*)
{
    return 1.0;
}
double nxoTermX0(const double* x)
{
    return x[0];
}
double nxoTermX1(const double* x)
{
    return x[1];
}
double nxoTermX2(const double* x)
{
    return x[2];
}
double nxoTermX3(const double* x)
{
    return x[3];
}

double nxoTermSignedSquareX0(const double* x)
{
    return signedSquare(x[0]);
}
double nxoTermSignedSquareX1(const double* x)
{
    return signedSquare(x[1]);
}
double nxoTermSignedSquareX2(const double* x)
{
    return signedSquare(x[2]);
}
double nxoTermSignedSquareX3(const double* x)
{
    return signedSquare(x[3]);
}

double nxoTermSatAX0(const double* x)
{
    return nxoSoftLimitA(x[0]);
}
double nxoTermSatAX1(const double* x)
{
    return nxoSoftLimitA(x[1]);
}
double nxoTermSatAX2(const double* x)
{
    return nxoSoftLimitA(x[2]);
}
double nxoTermSatAX3(const double* x)
{
    return nxoSoftLimitA(x[3]);
}
double nxoTermSatBX0(const double* x)
{
    return nxoSoftLimitB(x[0]);
}
double nxoTermSatBX1(const double* x)
{
    return nxoSoftLimitB(x[1]);
}
double nxoTermSatBX2(const double* x)
{
    return nxoSoftLimitB(x[2]);
}
double nxoTermSatBX3(const double* x)
{
    return nxoSoftLimitB(x[3]);
}

double nxoTermX0X1(const double* x)
{
    return x[0] * x[1];
}
double nxoTermX0X2(const double* x)
{
    return x[0] * x[2];
}
double nxoTermX0X3(const double* x)
{
    return x[0] * x[3];
}
double nxoTermX1X2(const double* x)
{
    return x[1] * x[2];
}
double nxoTermX1X3(const double* x)
{
    return x[1] * x[3];
}
double nxoTermX2X3(const double* x)
{
    return x[2] * x[3];
}

// The sum is saturated as a whole. SatA(0.5 + 0.5) = 1.1 - 0.11 / 1.1 = 1.0, while SatA(0.5) +
// SatA(0.5) is about 1.83.
double nxoTermSatASum01(const double* x)
{
    return nxoSoftLimitA(x[0] + x[1]);
}
double nxoTermSatASum02(const double* x)
{
    return nxoSoftLimitA(x[0] + x[2]);
}
double nxoTermSatASum03(const double* x)
{
    return nxoSoftLimitA(x[0] + x[3]);
}
double nxoTermSatASum12(const double* x)
{
    return nxoSoftLimitA(x[1] + x[2]);
}
double nxoTermSatASum13(const double* x)
{
    return nxoSoftLimitA(x[1] + x[3]);
}
double nxoTermSatASum23(const double* x)
{
    return nxoSoftLimitA(x[2] + x[3]);
}
double nxoTermSatBSum01(const double* x)
{
    return nxoSoftLimitB(x[0] + x[1]);
}
double nxoTermSatBSum02(const double* x)
{
    return nxoSoftLimitB(x[0] + x[2]);
}
double nxoTermSatBSum03(const double* x)
{
    return nxoSoftLimitB(x[0] + x[3]);
}
double nxoTermSatBSum12(const double* x)
{
    return nxoSoftLimitB(x[1] + x[2]);
}
double nxoTermSatBSum13(const double* x)
{
    return nxoSoftLimitB(x[1] + x[3]);
}
double nxoTermSatBSum23(const double* x)
{
    return nxoSoftLimitB(x[2] + x[3]);
}

double nxoTermX0X0X0(const double* x)
{
    return x[0] * x[0] * x[0];
}
double nxoTermX0X0X1(const double* x)
{
    return x[0] * x[0] * x[1];
}
double nxoTermX0X0X2(const double* x)
{
    return x[0] * x[0] * x[2];
}
double nxoTermX0X1X1(const double* x)
{
    return x[0] * x[1] * x[1];
}
double nxoTermX0X1X2(const double* x)
{
    return x[0] * x[1] * x[2];
}
double nxoTermX0X2X2(const double* x)
{
    return x[0] * x[2] * x[2];
}
double nxoTermX1X1X1(const double* x)
{
    return x[1] * x[1] * x[1];
}
double nxoTermX1X1X2(const double* x)
{
    return x[1] * x[1] * x[2];
}
double nxoTermX1X2X2(const double* x)
{
    return x[1] * x[2] * x[2];
}
double nxoTermX2X2X2(const double* x)
{
    return x[2] * x[2] * x[2];
}
double nxoTermX0X1X3(const double* x)
{
    return x[0] * x[1] * x[3];
}
double nxoTermX0X2X3(const double* x)
{
    return x[0] * x[2] * x[3];
}
double nxoTermX1X2X3(const double* x)
{
    return x[1] * x[2] * x[3];
}
double nxoTermSatASum012(const double* x)
{
    return nxoSoftLimitA(x[0] + x[1] + x[2]);
}
double nxoTermSatBSum012(const double* x)
{
    return nxoSoftLimitB(x[0] + x[1] + x[2]);
}
double nxoTermX0X1X2X3(const double* x)
{
    return x[0] * x[1] * x[2] * x[3];
}

const NxoBasisFunction nxoThreeInputTerms[nxoThreeInputTermCount] = {
    nxoTermOne,       nxoTermX0,         nxoTermX1,         nxoTermX2,        nxoTermSatAX0,
    nxoTermSatAX1,    nxoTermSatAX2,     nxoTermSatBX0,     nxoTermSatBX1,    nxoTermSatBX2,
    nxoTermSatASum01, nxoTermSatASum02,  nxoTermSatASum12,  nxoTermSatBSum01, nxoTermSatBSum02,
    nxoTermSatBSum12, nxoTermSatASum012, nxoTermSatBSum012, nxoTermX0X1X2};

// Holds neither a constant nor a linear term, only the three signed squares.
const NxoBasisFunction nxoSignedSquareTerms[nxoSignedSquareTermCount] = {nxoTermSignedSquareX0, nxoTermSignedSquareX1,
                                                                         nxoTermSignedSquareX2};

// The constant and x0..x2 followed by their signed squares.
const NxoBasisFunction nxoAffineSignedSquareTerms[nxoAffineSignedSquareTermCount] = {
    nxoTermOne, nxoTermX0, nxoTermX1, nxoTermX2, nxoTermSignedSquareX0, nxoTermSignedSquareX1, nxoTermSignedSquareX2};

const NxoBasisFunction nxoConstantSignedSquareTerms[nxoConstantSignedSquareTermCount] = {
    nxoTermOne, nxoTermSignedSquareX0, nxoTermSignedSquareX1, nxoTermSignedSquareX2};

// Holds 16 = 2^4 terms, one for each subset of x0..x3. The pairs without x3 come first, so the
// pairs occupy indices 5..10 and x0 x1 x2 sits at index 11.
const NxoBasisFunction nxoMultilinearFourTerms[nxoMultilinearFourTermCount] = {
    nxoTermOne,  nxoTermX0,   nxoTermX1,   nxoTermX2,     nxoTermX3,     nxoTermX0X1,   nxoTermX0X2,   nxoTermX1X2,
    nxoTermX0X3, nxoTermX1X3, nxoTermX2X3, nxoTermX0X1X2, nxoTermX0X1X3, nxoTermX0X2X3, nxoTermX1X2X3, nxoTermX0X1X2X3};
