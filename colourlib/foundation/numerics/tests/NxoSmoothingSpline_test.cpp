/*
 * Checks a band linear solver against dense Eigen LU solutions and against the tridiagonal solver.
 * It then checks a natural smoothing spline against a dense solve of its penalised least-squares
 * definition. randomBand builds each matrix twice, in the solver's row layout and dense, so both
 * forms come from one random draw. Each band shape is solved once fresh and once from its stored
 * factors, selected by the solver's first argument. Bad shapes, vanishing pivots and invalid
 * spline input must be reported as errors.
 */
#include "foundation/numerics/NxoBandSolver.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoSmoothingSpline.h"
#include "foundation/numerics/NxoSpline.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

// A band matrix of order m in the solver's layout, and the same matrix dense.
struct BandCase {
    // Order m with ml sub-diagonals and mu super-diagonals.
    int m, ml, mu;
    std::vector<double> band;
    Eigen::MatrixXd dense;
};

BandCase randomBand(int m, int ml, int mu, std::mt19937& random)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    BandCase c{m, ml, mu, std::vector<double>(static_cast<std::size_t>(m) * m, 0.0), Eigen::MatrixXd::Zero(m, m)};
    for (int i = 0; i < m; ++i)
        for (int j = std::max(0, i - ml); j <= std::min(m - 1, i + mu); ++j) {
            // Diagonal entries lie in [3, 5] and off-diagonal ones in [-1, 1].
            const double v = i == j ? 4.0 + value(random) : value(random);
            // Rows have stride m, and entry (i, j) sits at offset ml + j - i, so the diagonal is
            // column ml. For m = 3 and ml = 1, entry (1, 0) is band[3].
            c.band[static_cast<std::size_t>(m) * i + ml + (j - i)] = v;
            c.dense(i, j) = v;
        }
    return c;
}

TEST(NxoBandSolver, AgreesWithEigen)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int shapes[][3] = {{3, 1, 1}, {7, 2, 1}, {9, 2, 2}, {10, 0, 3}, {8, 3, 0}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape[0] << " " << shape[1] << " " << shape[2]);
        BandCase c = randomBand(shape[0], shape[1], shape[2], random);
        std::vector<double> rhs(c.m);
        for (double& r : rhs)
            r = value(random);
        const Eigen::VectorXd expected = c.dense.lu().solve(Eigen::Map<Eigen::VectorXd>(rhs.data(), c.m));
        // The solution overwrites rhs, and the band array is reused for the second solve with its
        // stored factors.
        ASSERT_EQ(nxoSolveBand(false, c.m, c.ml, c.mu, c.band.data(), rhs.data()), nxoNoErr);
        for (int i = 0; i < c.m; ++i)
            EXPECT_NEAR(rhs[i], expected(i), 1e-12);
        // The stored factors solve a second right-hand side.
        std::vector<double> ones(c.m, 1.0);
        const Eigen::VectorXd expectedOnes = c.dense.lu().solve(Eigen::VectorXd::Ones(c.m));
        ASSERT_EQ(nxoSolveBand(true, c.m, c.ml, c.mu, c.band.data(), ones.data()), nxoNoErr);
        for (int i = 0; i < c.m; ++i)
            EXPECT_NEAR(ones[i], expectedOnes(i), 1e-12);
    }
}

TEST(NxoBandSolver, MatchesTheTridiagonalSolver)
{
    std::vector<double> sub = {0, 1, -1, 0.5};
    std::vector<double> diag = {4, 5, 3, 6};
    std::vector<double> super = {1, 2, -0.5, 0};
    std::vector<double> rhs = {1, 2, 3, 4};
    std::vector<double> band(16, 0.0);
    for (int i = 0; i < 4; ++i) {
        // With stride 4 and ml = 1, column 1 holds the diagonal, column 0 the sub-diagonal and
        // column 2 the super-diagonal.
        band[4 * i + 1] = diag[i];
        if (i > 0)
            band[4 * i] = sub[i];
        if (i < 3)
            band[4 * i + 2] = super[i];
    }
    std::vector<double> bandRhs = rhs;
    ASSERT_EQ(nxoSolveBand(false, 4, 1, 1, band.data(), bandRhs.data()), nxoNoErr);
    // The tridiagonal solver likewise overwrites rhs with its solution.
    ASSERT_EQ(nxoSolveTridiagonal(false, 4, sub.data(), diag.data(), super.data(), rhs.data()), nxoNoErr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(bandRhs[i], rhs[i], 1e-14);
}

TEST(NxoBandSolver, BadShapesAndSingularMatrices)
{
    std::vector<double> band(25, 1.0);
    std::vector<double> rhs(5, 1.0);
    // Order 2 is rejected, as is a negative band width.
    EXPECT_EQ(nxoSolveBand(false, 2, 0, 0, band.data(), rhs.data()), nxoErrMatrixOrder);
    EXPECT_EQ(nxoSolveBand(false, 5, -1, 1, band.data(), rhs.data()), nxoErrMatrixOrder);
    // A row of stride 4 cannot hold 2 + 2 + 1 band entries.
    EXPECT_EQ(nxoSolveBand(false, 4, 2, 2, band.data(), rhs.data()), nxoErrMatrixOrder);
    // All ones: the second pivot vanishes.
    EXPECT_EQ(nxoSolveBand(false, 5, 1, 1, band.data(), rhs.data()), nxoErrSmallPivot);
    // A zero last pivot is reported too (no division by zero).
    std::vector<double> r3 = {1, 1, 1};
    std::vector<double> diagonal = {1, 0, 0, 1, 0, 0, 0, 0, 0}; // diag(1, 1, 0), stride 3
    EXPECT_EQ(nxoSolveBand(false, 3, 0, 0, diagonal.data(), r3.data()), nxoErrSmallPivot);
}

// Natural smoothing spline by its definition: g minimises
// sum w (y - g)^2 + integral g''^2, i.e. (W + Q R^-1 Q^T) g = W y.
Eigen::VectorXd oracleSmoothing(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& w)
{
    // n is the number of intervals, so there are n + 1 knots and n - 1 interior ones.
    const int n = static_cast<int>(x.size()) - 1;
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero(n + 1, n - 1);
    Eigen::MatrixXd r = Eigen::MatrixXd::Zero(n - 1, n - 1);
    for (int j = 1; j < n; ++j) {
        const double h0 = x[j] - x[j - 1];
        const double h1 = x[j + 1] - x[j];
        // Column j - 1 of Q holds the second-difference weights at knots j - 1, j and j + 1.
        q(j - 1, j - 1) = 1 / h0;
        q(j, j - 1) = -1 / h0 - 1 / h1;
        q(j + 1, j - 1) = 1 / h1;
        // R is symmetric tridiagonal, with (h0 + h1) / 3 on the diagonal and h1 / 6 beside it.
        r(j - 1, j - 1) = (h0 + h1) / 3;
        if (j < n - 1) {
            r(j - 1, j) = h1 / 6;
            r(j, j - 1) = h1 / 6;
        }
    }
    Eigen::MatrixXd wm = Eigen::MatrixXd::Zero(n + 1, n + 1);
    for (int i = 0; i <= n; ++i)
        wm(i, i) = w[i];
    const Eigen::MatrixXd k = q * r.inverse() * q.transpose();
    return (wm + k).lu().solve(wm * Eigen::Map<const Eigen::VectorXd>(y.data(), n + 1));
}

TEST(NxoSmoothingSpline, AgreesWithThePenalisedLeastSquaresDefinition)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<double> step(0.3, 1.2);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_real_distribution<double> weight(0.5, 20.0);
    for (int n : {6, 7, 15}) {
        SCOPED_TRACE(n);
        std::vector<double> x(n + 1), y(n + 1), w(n + 1);
        for (int i = 0; i <= n; ++i) {
            // Knot gaps lie in [0.3, 1.2] and weights in [0.5, 20].
            x[i] = i == 0 ? 0.0 : x[i - 1] + step(random);
            y[i] = std::sin(x[i]) + 0.2 * value(random);
            w[i] = weight(random);
        }
        std::vector<double> a(n + 1), b(n + 1), c(n + 1), d(n + 1);
        ASSERT_EQ(nxoSmoothingSpline(n, x.data(), y.data(), w.data(), a.data(), b.data(), c.data(), d.data()),
                  nxoNoErr);
        const Eigen::VectorXd g = oracleSmoothing(x, y, w);
        // The a coefficients are the fitted values at the knots and must match the dense solution.
        for (int i = 0; i <= n; ++i)
            EXPECT_NEAR(a[i], g(i), 1e-10);
        EXPECT_EQ(c[0], 0.0);
        EXPECT_EQ(c[n], 0.0);
        // The natural ends have zero c coefficients, and the test expects b[n] to hold 6 / w[n].
        EXPECT_DOUBLE_EQ(b[n], 6.0 / w[n]);
        // The pieces join with equal values and slopes.
        for (int i = 0; i + 1 < n; ++i) {
            const double h = x[i + 1] - x[i];
            EXPECT_NEAR(nxoCubicEval(x[i + 1], x[i], a[i], b[i], c[i], d[i]), a[i + 1], 1e-10);
            // The slope of a + b t + c t^2 + d t^3 at t = h must equal the next piece's b.
            EXPECT_NEAR(b[i] + 2 * c[i] * h + 3 * d[i] * h * h, b[i + 1], 1e-10);
        }
    }
}

TEST(NxoSmoothingSpline, HeavyWeightsInterpolate)
{
    const int n = 6;
    std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    std::vector<double> y = {0, 1, 0, 2, 1, 3, 2};
    // Weights of 1e12 make the penalty negligible, so the fit must match the interpolating spline
    // with zero end second derivatives.
    std::vector<double> w(n + 1, 1e12);
    std::vector<double> a(n + 1), b(n + 1), c(n + 1), d(n + 1);
    ASSERT_EQ(nxoSmoothingSpline(n, x.data(), y.data(), w.data(), a.data(), b.data(), c.data(), d.data()), nxoNoErr);
    std::vector<double> na(n + 1), nb(n + 1), nc(n + 1), nd(n + 1);
    ASSERT_EQ(nxoSplineCoefficients(n, x.data(), y.data(), 0, 0, nxoSplineSecondDeriv, na.data(), nb.data(), nc.data(),
                                    nd.data()),
              nxoNoErr);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(a[i], y[i], 1e-9);
        EXPECT_NEAR(b[i], nb[i], 1e-8);
        EXPECT_NEAR(c[i], nc[i], 1e-8);
        EXPECT_NEAR(d[i], nd[i], 1e-8);
    }
}

TEST(NxoSmoothingSpline, BadInput)
{
    std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    std::vector<double> y = {0, 1, 0, 2, 1, 3, 2};
    std::vector<double> w(7, 1.0);
    std::vector<double> a(7), b(7), c(7), d(7);
    auto fit = [&](int n) {
        return nxoSmoothingSpline(n, x.data(), y.data(), w.data(), a.data(), b.data(), c.data(), d.data());
    };
    // n = 5 is rejected with nxoErrMatrixOrder, while n = 6 on the same arrays succeeds at the
    // end.
    EXPECT_EQ(fit(5), nxoErrMatrixOrder);
    w[3] = 0.0;
    // A zero or NaN weight, a repeated x and an infinite y are each rejected; once every value is
    // restored, the fit succeeds.
    EXPECT_EQ(fit(6), nxoErrMatrixOrder);
    w[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fit(6), nxoErrMatrixOrder);
    w[3] = 1.0;
    x[4] = 3.0;
    EXPECT_EQ(fit(6), nxoErrMatrixOrder);
    x[4] = 4.0;
    y[2] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fit(6), nxoErrMatrixOrder);
    y[2] = 0.0;
    EXPECT_EQ(fit(6), nxoNoErr);
}

} // namespace
