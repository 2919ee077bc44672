/*
 * Tests the array kernels against hand-worked values and against Eigen: element-wise operations
 * and reductions, float variants, matrix products on row-major arrays, Gaussian elimination
 * through row indirection, and weighted least squares. Random inputs come from fixed-seed
 * generators, so every run sees the same matrices. Each check either compares exact small-number
 * results or bounds the largest difference from Eigen's result.
 */
#include "foundation/numerics/NxoArrayKernels.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Values are uniform on -2..2 from the caller's generator, so successive calls continue one seeded
// sequence.
std::vector<double> randomValues(std::size_t n, std::mt19937& random)
{
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = value(random);
    return v;
}

TEST(NxoArrayKernels, ElementWiseAndReductions)
{
    const double a[3] = {1, 2, 3};
    const double b[3] = {4, -5, 6};
    double d[3];
    // The checks chain through d: a + b = {5, -3, 9}, minus b gives {1, 2, 3}, plus 2b gives {9,
    // -8, 15}, then 2a - b = {-2, 9, 0}.
    nxoArrAdd(d, a, b, 3);
    EXPECT_EQ(d[1], -3);
    nxoArrSubInPlace(d, b, 3);
    EXPECT_EQ(d[2], 3);
    nxoArrAxpy(d, 2, b, 3);
    EXPECT_EQ(d[0], 9);
    nxoArrLinComb(d, 2, a, -1, b, 3);
    EXPECT_EQ(d[1], 9);
    // a * b = {4, -10, 18}, and times a again gives {4, -20, 54}; a / b then starts with 0.25,
    // which scaling by 4 makes 1.
    nxoArrMul(d, a, b, 3);
    nxoArrMulElements(d, a, 3);
    EXPECT_EQ(d[2], 54);
    nxoArrDiv(d, a, b, 3);
    EXPECT_EQ(d[0], 0.25);
    nxoArrScale(d, 4, 3);
    EXPECT_EQ(d[0], 1);
    // Sum 1 + 2 + 3 = 6, dot 4 - 10 + 18 = 12, and the norm of b is sqrt(16 + 25 + 36).
    EXPECT_EQ(nxoArrSum(a, 3), 6);
    EXPECT_EQ(nxoArrDot(a, b, 3), 12);
    EXPECT_EQ(nxoArrNorm(b, 3), std::sqrt(77.0));
    nxoArrFill(d, 7, 3);
    // Copying two elements over a fill of 7 leaves the third at 7.
    nxoArrCopy(d, a, 2);
    EXPECT_EQ(d[1], 2);
    EXPECT_EQ(d[2], 7);
    double zero[1] = {0};
    nxoArrDiv(d, a, zero, 1); // not guarded
    EXPECT_TRUE(std::isinf(d[0]));

    const float fa[3] = {1, 2, 3};
    float fd[3];
    nxoArrScaleToF(fd, 0.5f, fa, 3);
    EXPECT_EQ(fd[2], 1.5f);
    EXPECT_EQ(nxoArrNormF(fa, 3), std::sqrt(14.0f));
    // The sum runs in extended precision: in float, 2^24 + 1 stays 2^24.
    std::vector<float> many(1 << 12, 1.0f);
    // The 4095 ones that follow 2^24 all count in the expected total, so an accumulator that
    // dropped each +1 would fail.
    many[0] = 16777216.0f;
    EXPECT_EQ(nxoArrSumF(many.data(), static_cast<int>(many.size())), 16777216.0f + 4096.0f - 1.0f);
}

TEST(NxoArrayKernels, MatrixProductsAgreeWithEigen)
{
    std::mt19937 random(7);
    const int rows = 5, inner = 4, cols = 3;
    const std::vector<double> A = randomValues(rows * inner, random);
    const std::vector<double> B = randomValues(inner * cols, random);
    const std::vector<double> x = randomValues(inner, random);
    const std::vector<double> y = randomValues(rows, random);
    // The maps view the row-major vectors without copying, so Eigen computes its reference
    // products from the same data.
    const Eigen::Map<const RowMatrix> eA(A.data(), rows, inner);
    const Eigen::Map<const RowMatrix> eB(B.data(), inner, cols);

    std::vector<double> C(rows * cols);
    nxoArrMatMul(C.data(), A.data(), B.data(), rows, inner, cols);
    EXPECT_LT((Eigen::Map<RowMatrix>(C.data(), rows, cols) - eA * eB).cwiseAbs().maxCoeff(), 1e-12);

    std::vector<double> Ax(rows);
    // The last argument is the row stride; passing inner reads the rows contiguously.
    nxoArrMatVec(Ax.data(), A.data(), x.data(), rows, inner, inner);
    EXPECT_LT((Eigen::Map<Eigen::VectorXd>(Ax.data(), rows) - eA * Eigen::Map<const Eigen::VectorXd>(x.data(), inner))
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
    // A stride picks every other row.
    std::vector<double> every(2);
    // A stride of 2 * inner skips alternate rows, so the second result is row 2 of A times x.
    nxoArrMatVec(every.data(), A.data(), x.data(), 2, inner, 2 * inner);
    EXPECT_NEAR(every[1], Ax[2], 1e-12);

    std::vector<double> Aty(inner);
    nxoArrTransposedMatVec(Aty.data(), A.data(), y.data(), rows, inner);
    EXPECT_LT((Eigen::Map<Eigen::VectorXd>(Aty.data(), inner)
               - eA.transpose() * Eigen::Map<const Eigen::VectorXd>(y.data(), rows))
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);

    std::vector<double> G(inner * inner);
    nxoArrGram(A.data(), rows, inner, G.data());
    const Eigen::Map<RowMatrix> eG(G.data(), inner, inner);
    EXPECT_LT((eG - eA.transpose() * eA).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_EQ(eG, eG.transpose()); // both halves written from one value

    const double small[6] = {1, 2, 3, 4, 5, 6};
    double t[6];
    // Transposing the 2 x 3 matrix {1, 2, 3; 4, 5, 6} gives the 3 x 2 matrix {1, 4; 2, 5; 3, 6}.
    nxoArrTranspose(t, small, 2, 3);
    EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    double scaled[6];
    // Scaling by 2 and then by 0.5 is exact in binary, and copying the six values as a 3 x 2 shape
    // returns the original sequence.
    nxoArrScaleMatrix(scaled, 2, small, 2, 3);
    nxoArrScaleMatrixInPlace(scaled, 0.5, 2, 3);
    nxoArrCopyMatrix(t, scaled, 3, 2);
    EXPECT_EQ(std::vector<double>(t, t + 6), std::vector<double>(small, small + 6));
}

TEST(NxoArrayKernels, GaussianEliminationPivotsThroughIndirection)
{
    // A zero first pivot forces a row exchange; the rows read x[1] = 2 and x[0] = 3.
    double A[4] = {0, 1, 1, 0};
    double b[2] = {2, 3};
    double x[2] = {-1, -1};
    int singular = -1;
    int offsets[2], perm[2];
    nxoArrSolveGauss(b, A, x, 2, &singular, offsets, perm);
    // singular 0 means the system was solved.
    EXPECT_EQ(singular, 0);
    EXPECT_EQ(x[0], 3);
    EXPECT_EQ(x[1], 2);
    EXPECT_EQ(offsets[0], 2); // the second row took the first position
    EXPECT_EQ(perm[0], 1);

    // The second column is all zero, so elimination finds no pivot for it: singular becomes 1 and
    // x keeps its -1.
    double zeroColumn[4] = {1, 0, 2, 0};
    double rhs[2] = {1, 1};
    double untouched[2] = {-1, -1};
    nxoArrSolve(rhs, zeroColumn, untouched, 2, &singular);
    EXPECT_EQ(singular, 1);
    EXPECT_EQ(untouched[0], -1);

    std::mt19937 random(3);
    const int n = 6;
    // The right-hand side is M times a known random vector, so solving must recover that vector to
    // 1e-9.
    std::vector<double> M = randomValues(n * n, random);
    const std::vector<double> expected = randomValues(n, random);
    std::vector<double> rhsN(n);
    nxoArrMatVec(rhsN.data(), M.data(), expected.data(), n, n, n);
    std::vector<double> solved(n);
    nxoArrSolve(rhsN.data(), M.data(), solved.data(), n, &singular);
    ASSERT_EQ(singular, 0);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(solved[i], expected[i], 1e-9);

    // The float solver sees the same swapped system and must give the same 3.
    float fA[4] = {0, 1, 1, 0};
    float fb[2] = {2, 3};
    float fx[2];
    nxoArrSolveF(fb, fA, fx, 2, &singular);
    EXPECT_EQ(fx[0], 3.0f);
}

TEST(NxoArrayKernels, WeightedLeastSquares)
{
    // y = 2 + 3 t through three collinear points, any weights.
    double A[6] = {1, 0, 1, 1, 1, 2};
    double b[3] = {2, 5, 8};
    const double w[3] = {1, 2, 0.5};
    double x[2], G[4], rhs[2];
    // G, rhs, offsets and perm are caller-supplied scratch sized for the two unknowns.
    int offsets[2], perm[2], ok = -1;
    // The call returns 0 and sets ok to 1; exact data is fitted whatever the positive weights.
    EXPECT_EQ(nxoArrWeightedLeastSquares(w, b, A, x, 3, 2, G, rhs, offsets, perm, &ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(x[0], 2, 1e-12);
    EXPECT_NEAR(x[1], 3, 1e-12);
    // 10 is weight 2 times the original 5.
    EXPECT_EQ(b[1], 10); // weighted in place

    double wide[2] = {1, 2};
    double one[1] = {3};
    // One row for two unknowns: the call still returns 0, but ok reports no solution.
    EXPECT_EQ(nxoArrWeightedLeastSquares(w, one, wide, x, 1, 2, G, rhs, offsets, perm, &ok), 0);
    EXPECT_EQ(ok, 0);

    // Square: solved directly, weights ignored.
    double square[4] = {2, 0, 0, 4};
    double sb[2] = {2, 4};
    EXPECT_EQ(nxoArrWeightedLeastSquares(w, sb, square, x, 2, 2, G, rhs, offsets, perm, &ok), 0);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 1);

    // Two identical columns: singular.
    double twin[6] = {1, 1, 2, 2, 3, 3};
    double tb[3] = {1, 2, 3};
    // Identical columns make the system singular; the call returns 1 and ok is 0.
    EXPECT_EQ(nxoArrWeightedLeastSquares(w, tb, twin, x, 3, 2, G, rhs, offsets, perm, &ok), 1);
    EXPECT_EQ(ok, 0);

    float fA[6] = {1, 0, 1, 1, 1, 2};
    float fb[3] = {2, 5, 8};
    const float fw[3] = {1, 1, 1};
    float fx[2], fG[4], frhs[2];
    // The float variant uses unit weights and is checked to 1e-5.
    EXPECT_EQ(nxoArrWeightedLeastSquaresF(fw, fb, fA, fx, 3, 2, fG, frhs, offsets, perm, &ok), 0);
    EXPECT_NEAR(fx[1], 3.0f, 1e-5f);
}

} // namespace
