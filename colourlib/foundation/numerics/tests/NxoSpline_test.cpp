#include "foundation/numerics/NxoGammaCurves.h"
#include "foundation/numerics/NxoInterpolators.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoSpline.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Spline {
    std::vector<double> a, b, c, d;
    explicit Spline(int n)
        : a(n + 1)
        , b(n + 1)
        , c(n + 1)
        , d(n + 1)
    {
    }
};

double evalAt(int n, const std::vector<double>& x, const Spline& s, double at)
{
    double v = 0.0;
    EXPECT_EQ(nxoSplineEval(n, x.data(), s.a.data(), s.b.data(), s.c.data(), s.d.data(), at, &v), nxoNoErr);
    return v;
}

// Derivative order k of the piece on interval i at its start plus t.
double derivative(const Spline& s, int i, double t, int k)
{
    switch (k) {
    case 1:
        return s.b[i] + 2 * s.c[i] * t + 3 * s.d[i] * t * t;
    case 2:
        return 2 * s.c[i] + 6 * s.d[i] * t;
    default:
        return 6 * s.d[i];
    }
}

TEST(NxoSpline, EveryEndTypeInterpolatesAndMeetsItsEndCondition)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(0.2, 1.5);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (int n : {2, 3, 6, 12}) {
        std::vector<double> x(n + 1), y(n + 1);
        x[0] = 0.0;
        for (int i = 1; i <= n; ++i)
            x[i] = x[i - 1] + step(random);
        for (double& v : y)
            v = value(random);
        const double s = 0.7;
        const double e = -1.3;
        for (int type = 0; type <= 3; ++type) {
            SCOPED_TRACE(testing::Message() << "n " << n << " type " << type);
            Spline sp(n);
            ASSERT_EQ(nxoSplineCoefficients(n, x.data(), y.data(), s, e, type, sp.a.data(), sp.b.data(), sp.c.data(),
                                            sp.d.data()),
                      nxoNoErr);
            const double hl = x[n] - x[n - 1];
            for (int i = 0; i < n; ++i) {
                const double h = x[i + 1] - x[i];
                EXPECT_NEAR(sp.a[i], y[i], 1e-12);
                // Continuity of value, slope and curvature at x[i + 1].
                const double endValue = sp.a[i] + h * (sp.b[i] + h * (sp.c[i] + h * sp.d[i]));
                EXPECT_NEAR(endValue, y[i + 1], 1e-9);
                if (i + 1 < n) {
                    EXPECT_NEAR(derivative(sp, i, h, 1), sp.b[i + 1], 1e-9);
                    EXPECT_NEAR(derivative(sp, i, h, 2), 2 * sp.c[i + 1], 1e-9);
                }
            }
            if (type == 1) {
                EXPECT_NEAR(sp.b[0], s, 1e-9);
                EXPECT_NEAR(derivative(sp, n - 1, hl, 1), e, 1e-9);
            } else if (type == 2) {
                EXPECT_NEAR(2 * sp.c[0], s, 1e-9);
                EXPECT_NEAR(derivative(sp, n - 1, hl, 2), e, 1e-9);
            } else if (type == 3) {
                EXPECT_NEAR(6 * sp.d[0], s, 1e-9);
                EXPECT_NEAR(6 * sp.d[n - 1], e, 1e-9);
            } else if (n > 2) {
                EXPECT_NEAR(sp.d[0], sp.d[1], 1e-9);
                EXPECT_NEAR(sp.d[n - 1], sp.d[n - 2], 1e-9);
            }
        }
    }
}

TEST(NxoSpline, ClosedForms)
{
    // Three points with not-a-knot ends: the interpolating parabola.
    std::vector<double> x = {0, 1, 3};
    std::vector<double> y = {1, 2, 10}; // on y = 1 + x^2
    Spline sp(2);
    ASSERT_EQ(nxoSplineCoefficients(2, x.data(), y.data(), 0, 0, 0, sp.a.data(), sp.b.data(), sp.c.data(), sp.d.data()),
              nxoNoErr);
    EXPECT_NEAR(sp.d[0], 0.0, 1e-12);
    EXPECT_NEAR(sp.d[1], 0.0, 1e-12);
    EXPECT_NEAR(evalAt(2, x, sp, 2.0), 5.0, 1e-12);
    EXPECT_NEAR(evalAt(2, x, sp, 0.5), 1.25, 1e-12);

    // A straight line stays straight for every end type whose end values
    // agree with it.
    std::vector<double> lx = {0, 0.5, 1.5, 2, 4};
    std::vector<double> ly(5);
    for (int i = 0; i < 5; ++i)
        ly[i] = 3 - 2 * lx[i];
    const double ends[4][2] = {{0, 0}, {-2, -2}, {0, 0}, {0, 0}};
    for (int type = 0; type <= 3; ++type) {
        Spline line(4);
        ASSERT_EQ(nxoSplineCoefficients(4, lx.data(), ly.data(), ends[type][0], ends[type][1], type, line.a.data(),
                                        line.b.data(), line.c.data(), line.d.data()),
                  nxoNoErr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(line.b[i], -2.0, 1e-12);
            EXPECT_NEAR(line.c[i], 0.0, 1e-12);
            EXPECT_NEAR(line.d[i], 0.0, 1e-12);
        }
        // Beyond the last point the last cubic extrapolates.
        EXPECT_NEAR(evalAt(4, lx, line, 5.0), -7.0, 1e-12);
    }

    // One interval: linear interpolation.
    std::vector<double> two = {1, 3};
    std::vector<double> twoY = {2, 6};
    Spline one(1);
    ASSERT_EQ(nxoSplineCoefficients(1, two.data(), twoY.data(), 0, 0, 0, one.a.data(), one.b.data(), one.c.data(),
                                    one.d.data()),
              nxoNoErr);
    EXPECT_DOUBLE_EQ(evalAt(1, two, one, 2.0), 4.0);
    EXPECT_DOUBLE_EQ(nxoCubicEval(2.0, 1.0, 1, 2, 3, 4), 1 + 2 + 3 + 4);
}

TEST(NxoSpline, BadInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> y = {0, 1, 2, 3};
    Spline sp(3);
    auto coefficients = [&](const std::vector<double>& x, int type) {
        return nxoSplineCoefficients(3, x.data(), y.data(), 0, 0, type, sp.a.data(), sp.b.data(), sp.c.data(),
                                     sp.d.data());
    };
    EXPECT_EQ(coefficients({0, 1, 2, 3}, 4), nxoErrMatrixOrder);
    EXPECT_EQ(coefficients({0, 1, 1, 3}, 0), nxoErrMatrixOrder);
    EXPECT_EQ(coefficients({0, 2, 1, 3}, 0), nxoErrMatrixOrder);
    EXPECT_EQ(coefficients({0, nan, 2, 3}, 0), nxoErrMatrixOrder);
    EXPECT_EQ(coefficients({0, 1, 2, std::numeric_limits<double>::infinity()}, 0), nxoErrMatrixOrder);
    EXPECT_EQ(nxoSplineCoefficients(0, y.data(), y.data(), 0, 0, 0, sp.a.data(), sp.b.data(), sp.c.data(), sp.d.data()),
              nxoErrMatrixOrder);
    double v = 0;
    EXPECT_EQ(nxoSplineEval(0, y.data(), sp.a.data(), sp.b.data(), sp.c.data(), sp.d.data(), 1.0, &v),
              nxoErrMatrixOrder);
}

TEST(NxoTridiagonal, AgreesWithEigenAndReportsSmallPivots)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int m = 9;
    std::vector<double> sub(m), diag(m), super(m), rhs(m);
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m, m);
    for (int i = 0; i < m; ++i) {
        sub[i] = value(random);
        super[i] = value(random);
        diag[i] = 3.0 + value(random);
        rhs[i] = value(random);
        a(i, i) = diag[i];
        if (i > 0)
            a(i, i - 1) = sub[i];
        if (i + 1 < m)
            a(i, i + 1) = super[i];
    }
    const Eigen::VectorXd expected = a.lu().solve(Eigen::Map<Eigen::VectorXd>(rhs.data(), m));
    ASSERT_EQ(nxoSolveTridiagonal(false, m, sub.data(), diag.data(), super.data(), rhs.data()), nxoNoErr);
    for (int i = 0; i < m; ++i)
        EXPECT_NEAR(rhs[i], expected(i), 1e-12);
    // The factors can be reused for a second right-hand side.
    std::vector<double> rhs2(m, 1.0);
    const Eigen::VectorXd expected2 = a.lu().solve(Eigen::VectorXd::Ones(m));
    ASSERT_EQ(nxoSolveTridiagonal(true, m, sub.data(), diag.data(), super.data(), rhs2.data()), nxoNoErr);
    for (int i = 0; i < m; ++i)
        EXPECT_NEAR(rhs2[i], expected2(i), 1e-12);

    std::vector<double> zero = {0, 0, 0};
    std::vector<double> ones = {1, 1, 1};
    std::vector<double> r = {1, 1, 1};
    EXPECT_EQ(nxoSolveTridiagonal(false, 3, ones.data(), zero.data(), ones.data(), r.data()), nxoErrSmallPivot);
    // The last pivot becomes 1 - 1 x 1 = 0 during the elimination.
    std::vector<double> d2 = {1, 1, 1};
    std::vector<double> s2 = {0, 1, 0};
    std::vector<double> u2 = {1, 0, 0};
    EXPECT_EQ(nxoSolveTridiagonal(false, 3, s2.data(), d2.data(), u2.data(), r.data()), nxoErrSmallPivot);
    EXPECT_EQ(nxoSolveTridiagonal(false, 1, ones.data(), ones.data(), ones.data(), r.data()), nxoErrMatrixOrder);
}

TEST(NxoSpline, NaturalSampler)
{
    std::vector<double> xs = {0, 0.5, 1};
    std::vector<double> ys = {0, 0.5, 1};
    std::vector<double> values(5);
    ASSERT_EQ(nxoSampleNaturalSpline(3, xs.data(), ys.data(), 5, values.data(), 255, true), nxoNoErr);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(values[k], 255.0 * k / 4, 1e-9);
    // Positions read from the values, limited to the scale.
    std::vector<double> positions = {51, 127.5, 255, 300};
    ASSERT_EQ(nxoSampleNaturalSpline(3, xs.data(), ys.data(), 4, positions.data(), 255, false), nxoNoErr);
    EXPECT_NEAR(positions[0], 51, 1e-9);
    EXPECT_NEAR(positions[1], 127.5, 1e-9);
    EXPECT_NEAR(positions[2], 255, 1e-9);
    EXPECT_NEAR(positions[3], 255, 1e-9);
    std::vector<double> many(51);
    for (int i = 0; i < 51; ++i)
        many[i] = i / 50.0;
    EXPECT_EQ(nxoSampleNaturalSpline(51, many.data(), many.data(), 5, values.data(), 1, true), nxoErrBadArgument);
    EXPECT_EQ(nxoSampleNaturalSpline(1, xs.data(), ys.data(), 5, values.data(), 1, true), nxoErrMatrixOrder);
}

TEST(NxoGammaCurves, LookupAndGammaShiftModel)
{
    std::vector<double> xs(101), ys(101);
    for (int i = 0; i <= 100; ++i) {
        xs[i] = i / 100.0;
        ys[i] = 0.9 * std::pow(xs[i], 2.2);
    }
    EXPECT_EQ(nxoGammaTableLookup(101, xs.data(), ys.data(), 2.2, -0.1), 0.0);
    EXPECT_NEAR(nxoGammaTableLookup(101, xs.data(), ys.data(), 2.2, 1.2), std::pow(1.2, 2.2) * 0.9, 1e-12);
    EXPECT_NEAR(nxoGammaTableLookup(101, xs.data(), ys.data(), 2.2, 0.505), (ys[50] + ys[51]) / 2, 1e-12);
    EXPECT_NEAR(nxoGammaTableLookup(101, xs.data(), ys.data(), 2.2, 0.5), ys[50], 1e-15);
    std::vector<double> shifted = {0.1, 0.5, 1.0};
    std::vector<double> shiftedY = {0.2, 0.6, 0.9};
    EXPECT_NEAR(nxoGammaTableLookup(3, shifted.data(), shiftedY.data(), 2.2, 0.05), 0.1, 1e-15);

    std::vector<double> gx = {0, 0.25, 0.5, 0.75, 1};
    std::vector<double> gy(5), gamma(5), shift(5);
    for (int i = 0; i < 5; ++i)
        gy[i] = std::pow(gx[i], 2.2);
    nxoGammaShiftFit(5, gx.data(), gy.data(), gamma.data(), shift.data());
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(gamma[i], 2.2, 1e-12);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(shift[i], 0.0, 1e-12);
    EXPECT_NEAR(nxoGammaShiftEval(5, gx.data(), gamma.data(), shift.data(), 0.6), std::pow(0.6, 2.2), 1e-12);

    // An inner x of 1 has no gamma (ln 1 = 0): it borrows its neighbour's.
    std::vector<double> odd = {0, 0.25, 0.5, 1, 1};
    std::vector<double> oddY = {0, 0.0625, 0.25, 1, 1};
    nxoGammaShiftFit(5, odd.data(), oddY.data(), gamma.data(), shift.data());
    for (double g : gamma)
        EXPECT_TRUE(std::isfinite(g));
    EXPECT_NEAR(gamma[3], 2.0, 1e-12);
}

TEST(NxoInterpolators, SplineGammaAndLinear)
{
    Interpolator* spline = new SplineInterpolator;
    ASSERT_EQ(spline->setSize(5), nxoNoErr);
    EXPECT_EQ(spline->getSize(), 5);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(spline->setPoint(i, i, i * i * i), nxoNoErr);
    EXPECT_EQ(spline->setPoint(5, 0, 0), nxoErrBadArgument);
    EXPECT_EQ(spline->setPoint(-1, 0, 0), nxoErrBadArgument);
    double x = 0, y = 0;
    ASSERT_EQ(spline->getPoint(2, &x, nullptr), nxoNoErr);
    EXPECT_EQ(x, 2.0);
    ASSERT_EQ(spline->prepare(), nxoNoErr);
    ASSERT_EQ(spline->evaluate(2.5, &y), nxoNoErr);
    EXPECT_NEAR(y, 2.5 * 2.5 * 2.5, 1e-10); // not-a-knot reproduces a cubic
    ASSERT_EQ(spline->setSize(0), nxoNoErr);
    EXPECT_EQ(spline->setPoint(0, 0, 0), nxoErrBadArgument);
    EXPECT_EQ(spline->prepare(), nxoErrMatrixOrder);
    spline->release();

    auto* gamma = new GammaShiftInterpolator;
    ASSERT_EQ(gamma->setSize(5), nxoNoErr);
    for (int i = 0; i < 5; ++i)
        gamma->setPoint(i, i / 4.0, std::pow(i / 4.0, 1.8));
    ASSERT_EQ(gamma->prepare(), nxoNoErr);
    ASSERT_EQ(gamma->evaluate(0.3, &y), nxoNoErr);
    EXPECT_NEAR(y, std::pow(0.3, 1.8), 1e-12);
    ASSERT_EQ(nxoLinearEvaluate(gamma, 0.125, &y), nxoNoErr);
    EXPECT_NEAR(y, std::pow(0.25, 1.8) / 2, 1e-12);
    EXPECT_EQ(nxoLinearEvaluate(nullptr, 0.1, &y), nxoErrBadArgument);
    gamma->release();
}

} // namespace
