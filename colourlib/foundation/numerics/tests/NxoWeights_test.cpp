#include "foundation/numerics/NxoConvexWeights.h"
#include "foundation/numerics/NxoMultilinearWeights.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

double sum(const std::vector<double>& w)
{
    double s = 0;
    for (double v : w)
        s += v;
    return s;
}

TEST(NxoConvexWeights, NormalizeAndMix)
{
    std::vector<double> a = {-1, 0};
    nxoNormalizeWeights(2, a.data());
    EXPECT_EQ(a[0], 0.5);
    EXPECT_EQ(a[1], 0.5);
    std::vector<double> b = {2, 2};
    nxoNormalizeWeights(2, b.data());
    EXPECT_EQ(b[0], 0.5);
    std::vector<double> c = {std::numeric_limits<double>::quiet_NaN(), 3};
    nxoNormalizeWeights(2, c.data());
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 1.0);

    const double points[] = {1, 2, 3, 4};
    const double w[] = {0.25, 0.75};
    double mixed[2], len = 0;
    nxoMixVectors(2, 2, points, w, mixed, &len);
    EXPECT_DOUBLE_EQ(mixed[0], 2.5);
    EXPECT_DOUBLE_EQ(mixed[1], 3.5);
    EXPECT_DOUBLE_EQ(len, 2.5 * 2.5 + 3.5 * 3.5);
    double moved[] = {1, 2, 3, 4};
    const double v[] = {1, -1};
    nxoAddToEachVector(2, 2, moved, 2, v);
    EXPECT_EQ(moved[2], 5);
    EXPECT_EQ(moved[3], 2);
}

TEST(NxoConvexWeights, WorkedValues)
{
    const double triangle[] = {-1, 0, 1, 0, 0, 1};
    std::vector<double> w(3);
    double len = -1;
    ASSERT_EQ(nxoConvexWeights(2, 3, triangle, w.data(), 1e-12, &len, true), nxoNoErr);
    EXPECT_NEAR(w[0], 0.5, 1e-12);
    EXPECT_NEAR(w[1], 0.5, 1e-12);
    EXPECT_NEAR(w[2], 0.0, 1e-12);
    EXPECT_NEAR(len, 0.0, 1e-20);

    const double onPoint[] = {1, 1, 2, 0, 0, 0, 3, 3};
    std::vector<double> idw(4);
    ASSERT_EQ(nxoInverseDistanceWeights(2, 4, onPoint, 0, nullptr, idw.data()), nxoNoErr);
    EXPECT_EQ(idw[2], 1.0);
    EXPECT_EQ(idw[0] + idw[1] + idw[3], 0.0);

    // Outside the hull: affine weights go negative, the convex weights give
    // the nearest reachable mix (the edge point (0, 0.5) is 0.5 away).
    const double outside[] = {-1, 1.5, 1, 1.5, 0, 0.5}; // target at the origin, below the triangle
    ASSERT_EQ(nxoAffineWeights(2, 3, outside, w.data(), nullptr), nxoNoErr);
    EXPECT_LT(std::min({w[0], w[1], w[2]}), 0.0);
    ASSERT_EQ(nxoConvexWeights(2, 3, outside, w.data(), 1e-12, &len, true), nxoNoErr);
    for (double x : w)
        EXPECT_GE(x, 0.0);
    EXPECT_NEAR(sum(w), 1.0, 1e-12);
    EXPECT_NEAR(len, 0.25, 1e-4);

    const double simplex[] = {0, 0, 1, 0, 0, 1};
    const double target[] = {0.25, 0.5};
    double dist = -1;
    nxoSimplexWeights(2, simplex, target, w.data(), &dist);
    EXPECT_NEAR(w[0], 0.25, 1e-15);
    EXPECT_NEAR(w[1], 0.25, 1e-15);
    EXPECT_NEAR(w[2], 0.5, 1e-15);
    EXPECT_NEAR(dist, 0.0, 1e-30);
    // A flat simplex falls back to the nearest vertex.
    const double flat[] = {0, 0, 1, 0, 2, 0};
    const double near[] = {1.9, 0.3};
    nxoSimplexWeights(2, flat, near, w.data(), nullptr);
    EXPECT_EQ(w[2], 1.0);
    EXPECT_EQ(w[0] + w[1], 0.0);
}

TEST(NxoConvexWeights, AffineSolversReproduceTheTargetOnRandomPoints)
{
    std::mt19937 random(43);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int d : {2, 3, 5}) {
        for (int n : {d + 1, d + 4}) {
            SCOPED_TRACE(testing::Message() << "d " << d << " n " << n);
            std::vector<double> points(static_cast<std::size_t>(d) * n);
            for (double& p : points)
                p = value(random);
            std::vector<double> w(n);
            double len = -1;
            // The minimum-norm weights against Eigen's minimum-norm solution
            // of [P; 1] w = [0; 1].
            Eigen::MatrixXd a(d + 1, n);
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < d; ++i)
                    a(i, j) = points[static_cast<std::size_t>(d) * j + i];
                a(d, j) = 1.0;
            }
            Eigen::VectorXd rhs = Eigen::VectorXd::Zero(d + 1);
            rhs(d) = 1.0;
            const Eigen::VectorXd expected = a.completeOrthogonalDecomposition().solve(rhs);
            ASSERT_EQ(nxoMinNormAffineWeights(d, n, points.data(), w.data(), &len), nxoNoErr);
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(w[j], expected(j), 1e-9);
            EXPECT_NEAR(len, 0.0, 1e-18);

            ASSERT_EQ(nxoBiasedAffineWeights(d, n, points.data(), w.data(), &len), nxoNoErr);
            EXPECT_NEAR(sum(w), 1.0, 1e-12);
            EXPECT_NEAR(len, 0.0, 1e-18);
            if (n == d + 1) {
                ASSERT_EQ(nxoAffineWeights(d, n, points.data(), w.data(), &len), nxoNoErr);
                for (int j = 0; j < n; ++j)
                    EXPECT_NEAR(w[j], expected(j), 1e-9);
            } else {
                EXPECT_EQ(nxoAffineWeights(d, n, points.data(), w.data(), &len), nxoErrBadArgument);
            }
            ASSERT_EQ(nxoConvexWeights(d, n, points.data(), w.data(), 1e-14, &len, true), nxoNoErr);
            for (double x : w)
                EXPECT_GE(x, 0.0);
            EXPECT_NEAR(sum(w), 1.0, 1e-12);
        }
    }
}

TEST(NxoConvexWeights, RefineIsBoundedAndKeepsWeightsNonNegative)
{
    // The target far outside: the descent stops after its sweeps.
    const double points[] = {5, 5, 6, 5, 5, 6, 6, 6};
    std::vector<double> w(4);
    double len = -1;
    ASSERT_EQ(nxoRefineConvexWeights(2, 4, points, nullptr, w.data(), 0.0, &len, true), nxoNoErr);
    for (double x : w)
        EXPECT_GE(x, 0.0);
    EXPECT_NEAR(sum(w), 1.0, 1e-12);
    EXPECT_NEAR(len, 50.0, 1e-3); // (5, 5) is the nearest reachable point
    const double one[] = {3, 4};
    ASSERT_EQ(nxoRefineConvexWeights(2, 1, one, nullptr, w.data(), 0.0, &len, true), nxoNoErr);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(len, 25.0);
}

TEST(NxoMultilinearWeights, ReproduceTheTarget)
{
    const double square[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    std::vector<double> w(4);
    ASSERT_EQ(nxoMultilinearWeights(2, square, w.data()), nxoNoErr);
    for (double x : w)
        EXPECT_NEAR(x, 0.25, 1e-15);
    ASSERT_EQ(nxoCornerWeights(2, square, 2, w.data()), nxoNoErr);
    for (double x : w)
        EXPECT_NEAR(x, 0.25, 1e-15);

    std::mt19937 random(47);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int n : {1, 2, 3}) {
        const int a = 1 << n;
        std::vector<double> corners(static_cast<std::size_t>(a) * n);
        for (int j = 0; j < a; ++j)
            for (int k = 0; k < n; ++k)
                corners[static_cast<std::size_t>(j) * n + k] = ((j >> k) & 1 ? 1.0 : -1.0) + jitter(random);
        std::vector<double> mw(a);
        double len = -1;
        ASSERT_EQ(nxoMultilinearWeightsChecked(n, corners.data(), mw.data(), &len), nxoNoErr);
        EXPECT_NEAR(sum(mw), 1.0, 1e-12);
        EXPECT_NEAR(len, 0.0, 1e-20);
        ASSERT_EQ(nxoCornerWeightsChecked(n, corners.data(), mw.data(), &len), nxoNoErr);
        EXPECT_NEAR(sum(mw), 1.0, 1e-12);
        for (double x : mw)
            EXPECT_GE(x, 0.0);
    }
    std::vector<double> degenerate(8, 0.0);
    EXPECT_NE(nxoMultilinearWeights(2, degenerate.data(), w.data()), nxoNoErr);
    EXPECT_EQ(nxoMultilinearWeights(13, degenerate.data(), w.data()), nxoErrBadArgument);
}

} // namespace
