/*
 * Tests the square-matrix routines, which work on n x n arrays stored row by row. Several
 * inverters are compared with Eigen on matrices made to force pivoting, and each is checked in
 * place with the output equal to the input. The tests also check the Gauss-Jordan residual and
 * condition outputs, the error codes for singular matrices and out-of-range orders, and products,
 * right division, matrix-vector product, transpose, scale and copy.
 */
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

RowMatrix randomWellConditioned(int n, std::mt19937& random)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    RowMatrix m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m(i, j) = value(random);
    // Some matrices get a strong off-diagonal so that full pivoting has to
    // exchange rows and columns.
    for (int i = 0; i < n; ++i)
        m(i, (i * 7 + 3) % n) += n;
    return m;
}

using Inverter = std::function<NxoErr(int, const double*, double*)>;

struct InverterCase {
    const char* name;
    int n;
    Inverter invert;
};

TEST(NxoMatrix, InversesAgreeWithEigen)
{
    const InverterCase cases[] = {
        {"invert 1", 1, nxoMatInvert},
        {"invert 2", 2, nxoMatInvert},
        {"invert 3", 3, nxoMatInvert},
        {"invert 4", 4, nxoMatInvert},
        {"invert 9", 9, nxoMatInvert},
        {"closed 2", 2, [](int, const double* a, double* inv) { return nxoMatInvert2(a, inv); }},
        {"closed 3", 3, [](int, const double* a, double* inv) { return nxoMatInvert3(a, inv); }},
        {"gauss-jordan 2", 2, [](int n, const double* a, double* inv) { return nxoMatInvertGaussJordan(n, a, inv); }},
        {"gauss-jordan 3", 3, [](int n, const double* a, double* inv) { return nxoMatInvertGaussJordan(n, a, inv); }},
        {"gauss-jordan 17", 17, [](int n, const double* a, double* inv) { return nxoMatInvertGaussJordan(n, a, inv); }},
    };
    std::mt19937 random(42);
    for (const InverterCase& c : cases) {
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(testing::Message() << c.name << " trial " << trial);
            const RowMatrix a = randomWellConditioned(c.n, random);
            RowMatrix inv(c.n, c.n);
            ASSERT_EQ(c.invert(c.n, a.data(), inv.data()), nxoNoErr);
            const RowMatrix expected = a.inverse();
            // The tolerance scales with the largest entry of the exact inverse.
            EXPECT_LT((inv - expected).cwiseAbs().maxCoeff(), 1e-12 * (1.0 + expected.cwiseAbs().maxCoeff()));

            // In place gives the same inverse.
            RowMatrix inPlace = a;
            // Passing the same pointer as input and output asks for inversion in place.
            ASSERT_EQ(c.invert(c.n, inPlace.data(), inPlace.data()), nxoNoErr);
            EXPECT_LT((inPlace - inv).cwiseAbs().maxCoeff(), 1e-12);
        }
    }
}

TEST(NxoMatrix, GaussJordanReportsResidualAndCondition)
{
    std::mt19937 random(7);
    const int n = 6;
    const RowMatrix a = randomWellConditioned(n, random);
    RowMatrix inv(n, n);
    double residual = -1;
    double condition = -1;
    ASSERT_EQ(nxoMatInvertGaussJordan(n, a.data(), inv.data(), &residual, &condition), nxoNoErr);
    EXPECT_NEAR(residual, 0.0, 1e-10);
    const double expectedCondition =
        a.cwiseAbs().rowwise().sum().maxCoeff() * a.inverse().cwiseAbs().rowwise().sum().maxCoeff();
    EXPECT_NEAR(condition, expectedCondition, 1e-9 * expectedCondition);

    // Asked for in place, the residual still compares with the original.
    RowMatrix inPlace = a;
    double residualInPlace = -1;
    ASSERT_EQ(nxoMatInvertGaussJordan(n, inPlace.data(), inPlace.data(), &residualInPlace, nullptr), nxoNoErr);
    EXPECT_NEAR(residualInPlace, 0.0, 1e-10);
}

TEST(NxoMatrix, SingularAndOutOfRangeCodes)
{
    const double tiny = 1e-6;
    double out[16];
    // An order-1 matrix holding 1e-6 counts as singular for `nxoMatInvert`.
    EXPECT_EQ(nxoMatInvert(1, &tiny, out), nxoErrSingularMatrix);
    // `nxoMatInvertGaussJordan` rejects orders 1, 0 and `nxoMatMaxOrder` with the order code,
    // before looking at the value.
    EXPECT_EQ(nxoMatInvertGaussJordan(1, &tiny, out), nxoErrMatrixOrder);
    EXPECT_EQ(nxoMatInvertGaussJordan(0, &tiny, out), nxoErrMatrixOrder);
    EXPECT_EQ(nxoMatInvertGaussJordan(nxoMatMaxOrder, &tiny, out), nxoErrMatrixOrder);
    EXPECT_EQ(nxoMatInvert(0, &tiny, out), nxoErrMatrixOrder);

    // The second row is twice the first, so the determinant is zero.
    const double singular4[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 1, 2};
    EXPECT_EQ(nxoMatInvert(4, singular4, out), nxoErrSingularMatrix);

    // The determinant is 1 * 4 - 2 * 2 = 0.
    const double singular2[4] = {1, 2, 2, 4};
    EXPECT_EQ(nxoMatInvert2(singular2, out), nxoErrSingularMatrix);

    double zeroRow[9] = {1, 2, 3, 0, 0, 0, 4, 5, 7};
    double untouched[9] = {42, 42, 42, 42, 42, 42, 42, 42, 42};
    EXPECT_EQ(nxoMatInvert3(zeroRow, untouched), nxoErrSingularMatrix);
    // On failure the output is left alone, and its first entry keeps 42.
    EXPECT_EQ(untouched[0], 42);

    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(nxoMatInvert3(identity, out), nxoNoErr);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], identity[i]);
}

TEST(NxoMatrix, ProductsAndSolvesAgreeWithEigen)
{
    std::mt19937 random(3);
    const int n = 5;
    const RowMatrix a = randomWellConditioned(n, random);
    const RowMatrix b = randomWellConditioned(n, random);

    RowMatrix c(n, n);
    nxoMatMul(n, a.data(), b.data(), c.data());
    EXPECT_LT((c - a * b).cwiseAbs().maxCoeff(), 1e-12);

    // c = b x inverse(a) solves c x a = b.
    ASSERT_EQ(nxoMatDivideRight(n, a.data(), b.data(), c.data()), nxoNoErr);
    const RowMatrix expected = a.transpose().partialPivLu().solve(b.transpose()).transpose();
    EXPECT_LT((c - expected).cwiseAbs().maxCoeff(), 1e-11);

    // y = a x x, in place.
    Eigen::VectorXd x = Eigen::VectorXd::LinSpaced(n, -1, 2);
    const Eigen::VectorXd y = a * x;
    // The output vector is the input x itself, so the product is computed in place.
    ASSERT_EQ(nxoMatVecMul(n, a.data(), x.data(), x.data()), nxoNoErr);
    EXPECT_LT((x - y).cwiseAbs().maxCoeff(), 1e-12);
    // An order beyond `nxoMatMaxOrder` is rejected before any element is read.
    EXPECT_EQ(nxoMatVecMul(nxoMatMaxOrder + 1, a.data(), x.data(), x.data()), nxoErrBadArgument);

    RowMatrix t = a;
    // The transpose takes a single array and rewrites it in place.
    nxoMatTranspose(n, t.data());
    EXPECT_EQ(t, a.transpose());

    RowMatrix scaled(n, n);
    nxoMatScale(n, a.data(), 2.0, scaled.data());
    // Doubling is exact in binary floating point, so exact equality holds.
    EXPECT_EQ(scaled, 2.0 * a);
    RowMatrix copy(n, n);
    nxoMatCopy(n, a.data(), copy.data());
    EXPECT_EQ(copy, a);

    const double singular[4] = {1, 2, 2, 4};
    double out[4];
    // A singular divisor gives the singular code.
    EXPECT_EQ(nxoMatDivideRight(2, singular, singular, out), nxoErrSingularMatrix);
}

} // namespace
