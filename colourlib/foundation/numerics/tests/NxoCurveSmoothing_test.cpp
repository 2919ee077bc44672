/*
 * Tests the curve smoothing and cubic segment routines against worked values: one smoothing pass,
 * monotone repair, minimum steps, end normalisation, ramps and ramp weights. Random near-linear
 * curves must come out of the repair non-decreasing. Later cases sort and clean key-value pairs,
 * resample a curve pair onto a uniform grid, and fit cubic segments that must reproduce straight
 * lines and pass through their end points. Argument errors are checked by return code, with
 * nxoErrBadArgument for counts of 2, null inputs and unscalable ends.
 */
#include "foundation/numerics/NxoCubicSegments.h"
#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

void expectCurve(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // ASSERT ends the helper on a size mismatch before it indexes past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "at " << i;
}

TEST(NxoCurveSmoothing, WorkedValues)
{
    std::vector<double> v = {0, 3, 0, 0};
    // The expected values follow from v[i] + 0.25 (v[i-1] - 2 v[i] + v[i+1]) applied left to right
    // on already-updated values, with fixed ends: 3 + 0.25 (-6) = 1.5, then 0.25 * 1.5 = 0.375.
    ASSERT_EQ(nxoSmoothPass(4, v.data(), 0.25), nxoNoErr);
    expectCurve(v, {0, 1.5, 0.375, 0});

    std::vector<double> falling = {5, 1, 2, 0};
    ASSERT_EQ(nxoMakeMonotone(4, falling.data()), nxoNoErr);
    expectCurve(falling, {1, 1, 2, 5});

    std::vector<double> steps = {0, 0, 0, 0, 0, 1};
    ASSERT_EQ(nxoEnforceMinStep(6, steps.data(), 0, 0.5), nxoNoErr);
    expectCurve(steps, {0, 0.1, 0.2, 0, 0, 1});

    std::vector<double> ends = {2, 3, 4};
    // (v - 2) / (4 - 2) gives 0, 0.5, 1; equal ends cannot be scaled, so the flat curve is
    // rejected and left as it was.
    ASSERT_EQ(nxoNormalizeEnds(3, ends.data()), nxoNoErr);
    expectCurve(ends, {0, 0.5, 1});
    std::vector<double> flat = {2, 3, 2};
    EXPECT_EQ(nxoNormalizeEnds(3, flat.data()), nxoErrBadArgument);
    expectCurve(flat, {2, 3, 2});

    std::vector<double> ramp(5);
    // Five points give steps of 1/4; the power 2 then squares each, so 0.5 becomes 0.25.
    nxoRampLinear(5, ramp.data());
    expectCurve(ramp, {0, 0.25, 0.5, 0.75, 1});
    nxoRampPower(5, ramp.data(), 2);
    expectCurve(ramp, {0, 0.0625, 0.25, 0.5625, 1});

    // The logistic ramp reaches 0.01 and 0.99 at its ends rather than 0 and 1.
    EXPECT_NEAR(nxoRampWeight(nxoRampTypeLogistic, 0, 1, 0), 0.01, 1e-12);
    EXPECT_NEAR(nxoRampWeight(nxoRampTypeLogistic, 0, 1, 1), 0.99, 1e-12);
    EXPECT_NEAR(nxoRampWeight(nxoRampTypeSine, 0, 1, 0.5), 0.5, 1e-15);
    // An unknown type gives 0. The linear ramp over 0..2 is 0.25 at 0.5, and positions outside the
    // span give 1 after the end and 0 before the start.
    EXPECT_EQ(nxoRampWeight(5, 0, 1, 0.5), 0.0);
    EXPECT_EQ(nxoRampWeight(nxoRampTypeLinear, 0, 2, 0.5), 0.25);
    EXPECT_EQ(nxoRampWeight(nxoRampTypeLinear, 0, 2, 3), 1.0);
    EXPECT_EQ(nxoRampWeight(nxoRampTypeSine, 0, 2, -1), 0.0);
}

TEST(NxoCurveSmoothing, MonotoneRepairOnRandomCurves)
{
    // Seed 53 fixes the noise; lengths cycle through 5..24, each curve a ramp from 0 to 1 moved by
    // up to 0.05 at each point.
    std::mt19937 random(53);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    for (int trial = 0; trial < 100; ++trial) {
        const int n = 5 + trial % 20;
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<double>(i) / (n - 1) + noise(random);
        ASSERT_EQ(nxoMakeMonotone(n, v.data()), nxoNoErr);
        EXPECT_TRUE(nxoIsNonDecreasing(n, v.data()));
    }
    // Fraction 0 replaces the curve by its monotone copy.
    std::vector<double> v = {0, 0.5, 0.3, 0.9, 1};
    std::vector<double> copy = v;
    ASSERT_EQ(nxoMakeMonotone(5, copy.data()), nxoNoErr);
    ASSERT_EQ(nxoLimitDeviation(5, v.data(), 0), nxoNoErr);
    expectCurve(v, copy);
    // An empty curve counts as non-decreasing, even with a null pointer.
    EXPECT_EQ(nxoIsNonDecreasing(0, nullptr), 1);
    // Two points are too few for the repair, smoothing and step routines.
    EXPECT_EQ(nxoMakeMonotone(2, v.data()), nxoErrBadArgument);
    EXPECT_EQ(nxoSmoothPass(2, v.data(), 0.2), nxoErrBadArgument);
    EXPECT_EQ(nxoEnforceMinStep(2, v.data(), 0.2, 0.1), nxoErrBadArgument);
}

TEST(NxoCurveSmoothing, PairsSortCleanAndResample)
{
    std::vector<double> keys = {0.5, 0.1, 0.9, 0.3};
    std::vector<double> values = {5, 1, 9, 3};
    // Sorting by key carries each value along with its key.
    ASSERT_EQ(nxoSortPairs(4, keys.data(), values.data()), nxoNoErr);
    expectCurve(keys, {0.1, 0.3, 0.5, 0.9});
    expectCurve(values, {1, 3, 5, 9});

    std::vector<double> k2 = {0.75, 0, 1, 0.25, 0.5};
    std::vector<double> v2 = {0.7, 0.05, 1, 0.3, 0.45};
    ASSERT_EQ(nxoCleanCurvePair(5, k2.data(), v2.data()), nxoNoErr);
    EXPECT_TRUE(nxoIsNonDecreasing(5, k2.data()));
    EXPECT_TRUE(nxoIsNonDecreasing(5, v2.data()));

    const std::vector<double> p = {0, 0.5, 1};
    const std::vector<double> q = {0, 0.25, 1};
    std::vector<double> outP(5), outQ(5);
    // Five uniform points on p interpolate q linearly: 0.25 lies halfway to 0.5, giving 0.125, and
    // 0.75 gives 0.25 + 0.5 * 0.75 = 0.625.
    ASSERT_EQ(nxoResampleCurvePair(3, p.data(), q.data(), 5, outP.data(), outQ.data()), nxoNoErr);
    expectCurve(outP, {0, 0.25, 0.5, 0.75, 1});
    expectCurve(outQ, {0, 0.125, 0.25, 0.625, 1});
    // A target count of 1 is rejected.
    EXPECT_EQ(nxoResampleCurvePair(3, p.data(), q.data(), 1, outP.data(), outQ.data()), nxoErrBadArgument);
}

TEST(NxoCubicSegments, FitsAndPassesThroughTheEnds)
{
    // Points on the diagonal: a straight segment.
    std::vector<double> xs = {2, 3, 4, 6};
    std::vector<double> ys = {1, 2, 3, 5};
    double c0, c1, c2, c3;
    // The points lie on y = x - 1, so the segment is a line starting at 1 with no curvature.
    ASSERT_EQ(nxoFitCubicSegment(4, xs.data(), ys.data(), &c0, &c1, &c2, &c3), nxoNoErr);
    EXPECT_DOUBLE_EQ(c0, 1);
    EXPECT_NEAR(c1, 1.0, 1e-15);
    EXPECT_NEAR(c2, 0.0, 1e-15);
    EXPECT_NEAR(c3, 0.0, 1e-15);
    EXPECT_EQ(xs[1], 3.0); // the caller's points are left as they were

    // Points on y = x + 0.5 (x - x^2) in normalised units give A = 0.5, B = 0.
    std::vector<double> nx = {0, 0.2, 0.4, 0.6, 0.8, 1};
    std::vector<double> ny(6);
    // In normalised units these points give shape coefficient 0.5, and the fitted segment
    // evaluated at t = 1 must end at y = 1.
    for (int i = 0; i < 6; ++i)
        ny[i] = nx[i] + 0.5 * (nx[i] - nx[i] * nx[i]);
    double a = 0, b = 0;
    nxoFitShapeCoefficients(6, nx.data(), ny.data(), &a, &b);
    EXPECT_NEAR(a, 0.5, 1e-12);
    ASSERT_EQ(nxoFitCubicSegment(6, nx.data(), ny.data(), &c0, &c1, &c2, &c3), nxoNoErr);
    const double end = c0 + c1 + c2 + c3;
    EXPECT_NEAR(end, 1.0, 1e-12);
    // A null x leaves a at 0.
    nxoFitShapeCoefficients(6, nullptr, ny.data(), &a, &b);
    EXPECT_EQ(a, 0.0);

    // Equal ends in x cannot be normalised; equal ends in y give a flat segment.
    std::vector<double> same = {1, 1};
    std::vector<double> sy = {0, 1};
    // Equal x ends are rejected, while equal y ends of 2 give a flat segment with c1 = 0.
    EXPECT_EQ(nxoFitCubicSegment(2, same.data(), sy.data(), &c0, &c1, &c2, &c3), nxoErrBadArgument);
    std::vector<double> fx = {0, 0.5, 1};
    std::vector<double> fy = {2, 3, 2};
    ASSERT_EQ(nxoFitCubicSegment(3, fx.data(), fy.data(), &c0, &c1, &c2, &c3), nxoNoErr);
    EXPECT_EQ(c1, 0.0);

    // Segments through the knots with the samples between them.
    const std::vector<double> knots = {0, 0.5, 1};
    const std::vector<double> knotY = {0, 0.3, 1};
    std::vector<double> sx(11), syy(11);
    for (int k = 0; k < 11; ++k) {
        sx[k] = k / 10.0;
        // The samples on 1.2 x^2 - 0.2 x meet the knots only at 0 and 1; at 0.5 the sample is 0.2
        // against the knot's 0.3.
        syy[k] = sx[k] * sx[k] * 1.2 - 0.2 * sx[k];
    }
    std::vector<double> s0(2), s1(2), s2(2), s3(2);
    ASSERT_EQ(nxoFitCubicSegments(3, knots.data(), knotY.data(), 11, sx.data(), syy.data(), s0.data(), s1.data(),
                                  s2.data(), s3.data()),
              nxoNoErr);
    // Each of the two segments must start at its knot value and, at t equal to the knot spacing,
    // reach the next knot value.
    for (int i = 0; i < 2; ++i) {
        const double t = knots[i + 1] - knots[i];
        EXPECT_NEAR(s0[i], knotY[i], 1e-15);
        EXPECT_NEAR(s0[i] + t * (s1[i] + t * (s2[i] + t * s3[i])), knotY[i + 1], 1e-12);
    }
    // A null sample x array is rejected.
    EXPECT_EQ(nxoFitCubicSegments(3, knots.data(), knotY.data(), 11, nullptr, syy.data(), s0.data(), s1.data(),
                                  s2.data(), s3.data()),
              nxoErrBadArgument);
}

} // namespace
