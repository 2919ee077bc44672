/*
 * Tests sampling a curve through control points onto an evenly spaced output table over [0, 1].
 * Values are multiplied by the maximum argument and limited to [minimum, maximum], and an optional
 * flag keeps the curve monotone. Cases cover a straight line, nearly coincident points and an S
 * shape where only the flagged curve stays non-decreasing. Random rising and falling data, the
 * output limits and rejected input are also covered, and rejected input must leave the output
 * untouched.
 */
#include "foundation/numerics/NxoMonotoneCurve.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

bool nonDecreasing(const std::vector<double>& v)
{
    return std::is_sorted(v.begin(), v.end());
}

TEST(NxoMonotoneCurve, StraightLineAndFlatSegments)
{
    const std::vector<double> xs = {0, 0.25, 0.5, 0.75, 1};
    const std::vector<double> ys = {0.1, 0.3, 0.5, 0.7, 0.9};
    std::vector<double> out(21);
    for (bool monotone : {false, true}) {
        // 21 samples over [0, 1] at steps of 0.05; both modes must reproduce the line exactly,
        // times 255.
        ASSERT_EQ(nxoSampleMonotoneCurve(5, xs.data(), ys.data(), out.data(), 21, 255, 0, monotone), nxoNoErr);
        for (int k = 0; k < 21; ++k)
            EXPECT_NEAR(out[k], 255 * (0.1 + 0.8 * k / 20.0), 1e-9);
    }
    // Limited to [minimum, maximum].
    ASSERT_EQ(nxoSampleMonotoneCurve(5, xs.data(), ys.data(), out.data(), 21, 100, 20, false), nxoNoErr);
    // 100 * 0.1 = 10 lies below the minimum 20 and is raised to it, while sample 10 is 100 * 0.5 =
    // 50.
    EXPECT_EQ(out[0], 20.0);
    EXPECT_NEAR(out[10], 50.0, 1e-9);

    // Points closer than 0.001 give a flat segment at their mean.
    const std::vector<double> close = {0, 0.5, 0.5004, 1};
    const std::vector<double> closeY = {0, 0.4, 0.6, 1};
    std::vector<double> fine(20001);
    // With 20001 samples, sample k is at t = k / 20000, so sample 10002 is at 0.5001, between the
    // two close points whose mean y is 0.5.
    ASSERT_EQ(nxoSampleMonotoneCurve(4, close.data(), closeY.data(), fine.data(), 20001, 1, 0, false), nxoNoErr);
    EXPECT_NEAR(fine[10002], 0.5, 1e-12); // t = 0.5001
}

TEST(NxoMonotoneCurve, SShapeStaysMonotoneOnlyWithTheFlag)
{
    // A steep middle after a flat start: the plain Hermite segments dip.
    const std::vector<double> xs = {0, 0.2, 0.4, 0.45, 0.7, 1};
    const std::vector<double> ys = {0.0, 0.02, 0.03, 0.6, 0.95, 1.0};
    std::vector<double> plain(401), kept(401);
    // Minimum -1 and maximum 1 leave the raw values unclipped, so a dip can show.
    ASSERT_EQ(nxoSampleMonotoneCurve(6, xs.data(), ys.data(), plain.data(), 401, 1, -1, false), nxoNoErr);
    ASSERT_EQ(nxoSampleMonotoneCurve(6, xs.data(), ys.data(), kept.data(), 401, 1, -1, true), nxoNoErr);
    EXPECT_FALSE(nonDecreasing(plain));
    EXPECT_TRUE(nonDecreasing(kept));
    // The control points are still on the curve.
    EXPECT_NEAR(kept[160], 0.03, 1e-9);
    EXPECT_NEAR(kept[280], 0.95, 1e-9);
}

TEST(NxoMonotoneCurve, RandomMonotoneDataStaysMonotone)
{
    std::mt19937 random(23);
    std::uniform_int_distribution<int> pointCount(3, 10);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        const int p = pointCount(random);
        std::vector<double> xs(p), ys(p);
        for (int i = 0; i < p; ++i)
            xs[i] = unit(random);
        std::sort(xs.begin(), xs.end());
        // Half the trials pin the first and last points to 0 and 1; the rest leave them inside the
        // interval.
        if (trial % 2 == 0) {
            xs.front() = 0.0;
            xs.back() = 1.0;
        }
        double y = unit(random) * 0.2;
        for (int i = 0; i < p; ++i) {
            // Steps of very different sizes, some flat.
            const double u = unit(random);
            // A fifth of the steps are flat; the rest are u cubed, ranging from near zero up to
            // one.
            y += u < 0.2 ? 0.0 : u * u * u;
            ys[i] = y;
        }
        const bool falling = trial % 3 == 0;
        // Every third trial reverses ys into a falling curve, and reversing the samples back lets
        // one non-decreasing check cover both directions.
        if (falling)
            std::reverse(ys.begin(), ys.end());
        std::vector<double> out(257);
        SCOPED_TRACE(trial);
        // Limits of plus and minus a million keep clipping from hiding a dip.
        ASSERT_EQ(nxoSampleMonotoneCurve(p, xs.data(), ys.data(), out.data(), 257, 1e6, -1e6, true), nxoNoErr);
        if (falling)
            std::reverse(out.begin(), out.end());
        EXPECT_TRUE(nonDecreasing(out));
    }
}

TEST(NxoMonotoneCurve, SamplesStayWithinTheLimits)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<double> value(-0.5, 1.5);
    for (int trial = 0; trial < 50; ++trial) {
        const std::vector<double> xs = {0, 0.3, 0.6, 1};
        const std::vector<double> ys = {value(random), value(random), value(random), value(random)};
        std::vector<double> out(64);
        // Control values reach outside [0, 1], so scaled by 255 the curve would leave [0, 255]
        // without the limits; even trials also set the monotone flag.
        ASSERT_EQ(nxoSampleMonotoneCurve(4, xs.data(), ys.data(), out.data(), 64, 255, 0, trial % 2 == 0), nxoNoErr);
        for (double v : out) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 255.0);
        }
    }
}

TEST(NxoMonotoneCurve, BadInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> xs = {0, 0.5, 1};
    const std::vector<double> ys = {0, 0.5, 1};
    const std::vector<double> badY = {0, nan, 1};
    std::vector<double> out(4, 7.0);
    // Rejected in turn: only two points, one output sample, a NaN control value and a null output.
    EXPECT_EQ(nxoSampleMonotoneCurve(2, xs.data(), ys.data(), out.data(), 4, 1, 0, true), nxoErrBadArgument);
    EXPECT_EQ(nxoSampleMonotoneCurve(3, xs.data(), ys.data(), out.data(), 1, 1, 0, true), nxoErrBadArgument);
    EXPECT_EQ(nxoSampleMonotoneCurve(3, xs.data(), badY.data(), out.data(), 4, 1, 0, true), nxoErrBadArgument);
    EXPECT_EQ(nxoSampleMonotoneCurve(3, xs.data(), ys.data(), nullptr, 4, 1, 0, true), nxoErrBadArgument);
    for (double v : out)
        EXPECT_EQ(v, 7.0);
}

} // namespace
