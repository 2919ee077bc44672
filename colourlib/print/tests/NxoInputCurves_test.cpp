/*
 * Tests how per-channel transfer curves are estimated from a device chart paired with its
 * measurements, and the helpers that shape such curves. The setup call chooses the table size and
 * fills curves whose ends are pinned to 0 and 1. The estimators (inverse matrix, grey axis, local
 * regression) fill three channel arrays laid out back to back, and each refuses sets of unequal
 * length. The shaping tests trace worked numbers through quadratic extension, monotone envelopes,
 * local power fits, spline smoothing and resampling.
 */
#include "device_model_testutil.h"

#include "print/NxoInputCurveShaping.h"
#include "print/NxoInputCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(NxoInputCurves, DefaultCurvesFollowEachChannelsGamma)
{
    PairedSets sets = displaySets(gridPoints(3, 6, 0.0, 255.0));
    NxoTransferCurves curves{};
    // With every option zero the table has 11 points per channel. The midpoint is expected within
    // 0.03 of 0.5 raised to each channel's gamma, e.g. 0.5^2.2 ≈ 0.218.
    ASSERT_EQ(nxoDeviceModelSetupCurves(sets.device.get(), sets.measured.get(), &curves, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(curves.type, nxoTransferTable);
    EXPECT_EQ(curves.table.pointCount[0], 11);
    const double gammas[3] = {2.0, 2.2, 2.5};
    for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(curves.table.y[c][0], 0.0);
        EXPECT_DOUBLE_EQ(curves.table.y[c][10], 1.0);
        EXPECT_NEAR(curves.table.y[c][5], std::pow(0.5, gammas[c]), 0.03) << "channel " << c;
    }

    // Setting the second option to 1 asks for a 51-point table.
    ASSERT_EQ(nxoDeviceModelSetupCurves(sets.device.get(), sets.measured.get(), &curves, 0, 1, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(curves.table.pointCount[0], 51);

    // The regression models' ramp exponent 2 puts the x table on a square ramp.
    ASSERT_EQ(nxoDeviceCurvesFromData(&curves, sets.device.get(), sets.measured.get(), 2.0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                      nullptr),
              0);
    EXPECT_EQ(curves.table.pointCount[1], 11);
    // With ramp exponent 2, point 5 of 11 sits at (5/10)^2 = 0.25.
    EXPECT_DOUBLE_EQ(curves.table.x[1][5], 0.25);
}

TEST(NxoInputCurves, EstimatorsRejectSetsOfDifferentLengths)
{
    PairedSets a = displaySets(gridPoints(3, 3, 0.0, 255.0));
    PairedSets b = displaySets(gridPoints(3, 4, 0.0, 255.0));
    // Three channels of 51 entries stored back to back. The inverse-matrix call asks for only 11
    // points per channel.
    std::vector<double> y(3 * 51);
    // Set a has 27 patches (3^3) and set b has 64 (4^3), so every estimator returns 20719.
    EXPECT_EQ(nxoCurvesByInverseMatrix(a.device.get(), b.measured.get(), 11, &y[0], &y[51], &y[102]), 20719);
    EXPECT_EQ(nxoCurvesByGrayAxis(a.device.get(), b.measured.get(), 51, &y[0], &y[51], &y[102], 0, 0), 20719);
    EXPECT_EQ(nxoCurvesByLocalRegression(a.device.get(), b.measured.get(), 51, &y[0], &y[51], &y[102], 1, 0, 0, 0, 0,
                                         nullptr),
              20719);
    NxoTransferCurves curves{};
    // A null device set returns 20003 and leaves the curve type at 0.
    EXPECT_EQ(nxoDeviceCurvesFromData(&curves, nullptr, b.measured.get(), 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
              20003);
    EXPECT_EQ(curves.type, 0);
}

// When the grey axis already reaches white, turning the extend flag on changes no value beyond
// 1e-9.
TEST(NxoInputCurves, GreyAxisCoveringWhiteIgnoresTheExtendFlag)
{
    PairedSets sets = displaySets(gridPoints(3, 6, 0.0, 255.0));
    std::vector<double> plain(3 * 51), extended(3 * 51);
    ASSERT_EQ(nxoCurvesByGrayAxis(sets.device.get(), sets.measured.get(), 51, &plain[0], &plain[51], &plain[102], 0, 0),
              0);
    ASSERT_EQ(nxoCurvesByGrayAxis(sets.device.get(), sets.measured.get(), 51, &extended[0], &extended[51],
                                  &extended[102], 0, 1),
              0);
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(plain[i], extended[i], 1e-9);
}

TEST(NxoInputCurveShaping, QuadraticContinuationMeetsTheCurveAndEndsWithSlopeOne)
{
    // Values 0 to k (13 points) are kept; the rest are replaced by the quadratic continuation.
    const int m = 21, k = 12;
    std::vector<double> v(m);
    for (int i = 0; i < m; ++i)
        v[i] = std::pow(double(i) / (m - 1), 2.0);
    const std::vector<double> before = v;
    nxoExtendCurveQuadratic(v.data(), m, k);
    for (int i = 0; i <= k; ++i)
        EXPECT_EQ(v[i], before[i]);
    const double step = 1.0 / (m - 1);
    // The first new step continues the mean of the last ten.
    double mean = 0.0;
    for (int i = 1; i <= 10; ++i)
        mean += (before[k] - before[k - i]) / i;
    mean /= 10.0;
    EXPECT_NEAR(v[k + 1] - v[k], mean, 0.1 * mean);
    // The quadratic's slope at 1 is 1: the last step approaches one step.
    const double c = (mean / step - 1.0) / (double(k) / (m - 1) - 1.0) / 2.0;
    EXPECT_NEAR((v[m - 1] - v[m - 2]) / step, 1.0 - c * step, 1e-9);
}

TEST(NxoInputCurveShaping, MonotoneEnvelope)
{
    std::vector<double> rising = {0.0, 0.1, 0.1, 0.4, 0.8, 1.0};
    const std::vector<double> copy = rising;
    // An already non-decreasing curve must come back unchanged.
    nxoMonotoneEnvelope(int(rising.size()), rising.data(), 0.0);
    EXPECT_EQ(rising, copy);

    std::vector<double> dip = {-0.1, 0.3, 0.2, 0.5, 1.0};
    // The leading -0.1 is raised to 0. The dip 0.3, 0.2 is replaced by its mean, 0.25, on both
    // points.
    nxoMonotoneEnvelope(int(dip.size()), dip.data(), 0.0);
    EXPECT_DOUBLE_EQ(dip[0], 0.0);
    EXPECT_DOUBLE_EQ(dip[1], 0.25);
    EXPECT_DOUBLE_EQ(dip[2], 0.25);

    std::vector<double> flat = {0.0, 0.0, 0.0, 0.0, 1.0};
    // Passing 0.4 instead of 0 turns the flat run into values of 0.1 at index 1 and 0.3 at index
    // 3.
    nxoMonotoneEnvelope(int(flat.size()), flat.data(), 0.4);
    EXPECT_DOUBLE_EQ(flat[1], 0.1);
    EXPECT_DOUBLE_EQ(flat[3], 0.3);
}

TEST(NxoInputCurveShaping, LocalPowerFit)
{
    std::vector<double> xs(40), ys(40);
    for (int i = 0; i < 40; ++i) {
        xs[i] = i / 39.0;
        ys[i] = std::pow(xs[i], 2.2);
    }
    // On exact power-law data with the same exponent, the local fit reproduces 0.37^2.2 within
    // 1e-9.
    EXPECT_NEAR(nxoLocalPowerFit(40, xs.data(), ys.data(), 0.37, 2.2, nullptr, 0), std::pow(0.37, 2.2), 1e-9);
    // A fit with no weight anywhere fails: the table lookup answers.
    const std::vector<double> none(40, 0.0);
    // 0.5 falls between xs[19] = 19/39 and xs[20] = 20/39, so the expected value is the straight
    // line between those two table points.
    EXPECT_DOUBLE_EQ(nxoLocalPowerFit(40, xs.data(), ys.data(), 0.5, 1.0, none.data(), 0),
                     (ys[19] * (xs[20] - 0.5) + ys[20] * (0.5 - xs[19])) / (xs[20] - xs[19]));
}

TEST(NxoInputCurveShaping, SplineBlendAndResampling)
{
    std::vector<double> v(51);
    // A quadratic with ±0.01 noise alternating point to point. Smoothing must bring every value
    // back within 0.012 of the quadratic.
    for (int i = 0; i < 51; ++i)
        v[i] = std::pow(i / 50.0, 2.0) + (i % 2 ? 0.01 : -0.01);
    ASSERT_EQ(nxoSplineSmoothBlend(51, v.data()), 0);
    for (int i = 0; i < 51; ++i)
        EXPECT_NEAR(v[i], std::pow(i / 50.0, 2.0), 0.012);

    NxoTransferCurves curves{};
    const double tables[3 * 5] = {0, 0.1, 0.3, 0.6, 1, 0, 0.2, 0.4, 0.7, 1, 0, 0.25, 0.5, 0.75, 1};
    ASSERT_EQ(nxoTransferCurvesSetTables3(&curves, 5, tables), 0);
    // Channel 2 is linear from 0 to 1, so point 20 of 51 (x = 0.4) gives 0.4. Channel 0's point 25
    // (x = 0.5) falls on its table value 0.3.
    ASSERT_EQ(nxoResampleCurvesSpline(&curves, 0), 0);
    EXPECT_EQ(curves.table.pointCount[2], 51);
    EXPECT_NEAR(curves.table.y[2][20], 0.4, 1e-9);
    EXPECT_NEAR(curves.table.y[0][25], 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(nxoShiftedPower(0.5, 2.2), std::pow(0.5, 2.2));
}

} // namespace
