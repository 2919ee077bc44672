// The inverse sample-set builder on the synthetic printer's charts, and its
// small pieces on hand-made sets.
#include "synthetic_printer_testutil.h"

#include "colour/NxoSignatures.h"
#include "print/NxoB2ABuilder.h"
#include "print/NxoB2ASampling.h"
#include "print/NxoSeparationParams.h"
#include "print/NxoTransferCurvesFromCharts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Builds a chart of the given signature with one record per point, in order. Each point is copied
// into a zeroed ten-wide buffer, so any channel a point leaves out reads as 0. For example, {1} in
// a CMYK set becomes C 1 with M, Y and K at 0.
ChartPtr makeSet(NxoSignature signature, const std::vector<std::vector<double>>& points)
{
    ChartPtr set(nxoCreateChartData(signature, int(points.size()), 0));
    for (std::size_t i = 0; i < points.size(); ++i) {
        double v[10] = {};
        std::copy(points[i].begin(), points[i].end(), v);
        set->setValues(std::int16_t(i), v);
    }
    return set;
}

// Collects every value the builder reports through the progress callback. stopAt counts calls from
// 1, so with stopAt 3 the third call answers 44. The default of -1 never equals a count, so the
// callback then never stops the build.
struct Progress {
    std::vector<int> values;
    int stopAt = -1; // answer 44 on this call
};

// Appends the value first and then compares the new count with stopAt. A nonzero answer here is
// what the build itself returns, as the stopping case checks.
NxoErr recordProgress(void* data, int value)
{
    auto* p = static_cast<Progress*>(data);
    p->values.push_back(value);
    return int(p->values.size()) == p->stopAt ? 44 : nxoNoErr;
}

// The build's result code, with both output sets held by ChartPtr so each test releases them.
struct Built {
    NxoErr err;
    ChartPtr device, lab;
};

// Runs one build on the chart's device and Lab data. The progress callback is passed only when a
// Progress is given. A requested count of 0 passes no count pointer at all, so 0 cannot ask for an
// empty output.
Built build(const SyntheticChart& chart, const NxoSeparationOptions* options, const NxoSeparationParams* params,
            std::int16_t requested, Progress* progress)
{
    NxoB2ABuilder builder(chart.device.get(), chart.lab.get(), nullptr, progress ? recordProgress : nullptr, progress,
                          0.0, 1.0, options, params, requested ? &requested : nullptr, nullptr, 0, nullptr, nullptr);
    // Both outputs start null, so on a failed or stopped build the ChartPtrs in the result are
    // null as well.
    TestChartDataInterface *device = nullptr, *lab = nullptr;
    const NxoErr err = builder.build(&device, &lab, nullptr);
    return {err, ChartPtr(nxoChartImpl(device)), ChartPtr(nxoChartImpl(lab))};
}

// Adds up only as many channels as the set's signature has, for example 4 for CMYK, so unused
// entries of the buffer never count.
double inkSum(const TestChartDataInterface* set, int i)
{
    double v[10] = {};
    set->getValues(std::int16_t(i), v);
    return std::accumulate(v, v + nxoChannelCount(set->signature()), 0.0);
}

TEST(NxoB2ABuilder, WithoutOptionsVerticesAndEdgesCarryTheirColours)
{
    const SyntheticChart chart = syntheticChart(3, 5);
    const Built out = build(chart, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(out.err, nxoNoErr);
    ASSERT_TRUE(out.device && out.lab);
    // The device and Lab outputs are paired record by record, so their counts must match.
    ASSERT_EQ(out.device->count(), out.lab->count());
    // Paper, black, three solids and three overprints at least, and the
    // edges between them.
    EXPECT_GT(out.lab->count(), 8 + 3 * 10);
    // Each colour is what the chart's data says its device values print.
    for (int i = 0; i < out.lab->count(); ++i) {
        double device[10] = {}, lab[10] = {}, truth[3];
        out.device->getValues(std::int16_t(i), device);
        out.lab->getValues(std::int16_t(i), lab);
        // The synthetic printer's own Lab for the stored device values is the reference. Within 3
        // ΔE2000 counts as carrying its colour.
        syntheticLab(device, 3, truth);
        EXPECT_LT(deltaE2000(lab, truth), 3.0) << i;
    }
}

TEST(NxoB2ABuilder, SamplesRespectTheInkLimitAndProgressRuns)
{
    const SyntheticChart chart = syntheticChart(4, 5);
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    // Total ink is capped at 260 percent over four channels. The checks below allow 1e-9 over this
    // cap for rounding.
    params.totalInkLimit = 260.0;
    NxoSeparationOptions options;
    options.gridSteps = 8.0;
    Progress progress;
    // Asks for 600 samples and records progress.
    const Built out = build(chart, &options, &params, 600, &progress);
    ASSERT_EQ(out.err, nxoNoErr);
    EXPECT_GT(out.lab->count(), 150);
    for (int i = 0; i < out.device->count(); ++i)
        EXPECT_LE(inkSum(out.device.get(), i), 260.0 + 1e-9) << i;
    ASSERT_FALSE(progress.values.empty());
    // Progress values must never go back, and they must stay within the 16-bit range.
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_LE(progress.values.back(), 65535);

    // A stop from the callback is the build's result; nothing is handed out.
    Progress stopping;
    // The third progress call answers 44.
    stopping.stopAt = 3;
    const Built stopped = build(chart, &options, &params, 600, &stopping);
    EXPECT_EQ(stopped.err, 44);
    EXPECT_EQ(stopped.device, nullptr);
    EXPECT_EQ(stopped.lab, nullptr);
}

TEST(NxoB2ABuilder, CountingModeStoresNothing)
{
    const SyntheticChart chart = syntheticChart(3, 5);
    NxoSeparationOptions options;
    // Only a Lab output pointer is given. A null device output makes this build count samples
    // instead of storing them.
    NxoB2ABuilder builder(chart.device.get(), chart.lab.get(), nullptr, nullptr, nullptr, 0.0, 1.0, &options, nullptr,
                          nullptr, nullptr, 0, nullptr, nullptr);
    std::int16_t counts[3] = {};
    TestChartDataInterface* lab = nullptr;
    // Fills three counts. Each must be larger than the one before.
    ASSERT_EQ(builder.build(nullptr, &lab, counts), nxoNoErr);
    EXPECT_EQ(lab, nullptr);
    EXPECT_GT(counts[1], counts[0]);
    EXPECT_GT(counts[2], counts[1]);

    // A builder without chart data refuses to build.
    NxoB2ABuilder noChart(nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, &options, nullptr, nullptr, nullptr, 0,
                          nullptr, nullptr);
    EXPECT_EQ(noChart.build(nullptr, &lab, nullptr), nxoErrBadArgument);
    // Even in counting mode the Lab output pointer is required.
    EXPECT_EQ(builder.build(nullptr, nullptr, nullptr), nxoErrBadArgument);
}

// Random patches and the corners: no single-channel ramps to match.
SyntheticChart chartWithoutRamps(int channels)
{
    std::vector<std::vector<double>> device = syntheticSamples(channels, 400, 3, 100.0 * channels);
    // Adds all 2^channels corners: bit c of the corner index sets channel c to 100. With 3
    // channels that is 8 corners; for example, corner 5 (binary 101) gives {100, 0, 100}.
    for (int corner = 0; corner < (1 << channels); ++corner) {
        std::vector<double> d(std::size_t(channels), 0.0);
        for (int c = 0; c < channels; ++c)
            d[std::size_t(c)] = corner >> c & 1 ? 100.0 : 0.0;
        device.push_back(d);
    }
    std::vector<std::vector<double>> lab;
    // Every patch gets the synthetic printer's Lab, so the chart is exact for its device values.
    for (const auto& d : device) {
        double l[3];
        syntheticLab(d.data(), channels, l);
        lab.push_back({l[0], l[1], l[2]});
    }
    // Only three or four channels are handled: CMY or CMYK.
    const NxoSignature signature = channels == 3 ? nxoSigCMY : nxoSigCMYK;
    return {makeSet(signature, device), makeSet(nxoSigLab, lab), nullptr};
}

// A chart without matched ramps: the stored device values are those of the
// luminance-ramp curves, and the curves take them back to device values
// that print the stored colours.
TEST(NxoB2ABuilder, WithoutMatchedRampsSamplesAreStoredThroughTheRampCurves)
{
    const SyntheticChart chart = chartWithoutRamps(3);
    // Precondition of the test: the random patches and corners contain no matched single-channel
    // ramps.
    ASSERT_TRUE(nxoLacksMatchedRamps(chart.device.get()));
    NxoTransferCurves curves{};
    // Curves built the same way from the chart's luminance ramps, used below to read back the
    // stored values.
    ASSERT_EQ(nxoTransferCurvesFromRamps(chart.device.get(), chart.lab.get(), &curves), nxoNoErr);
    NxoSeparationOptions options;
    options.gridSteps = 6.0;
    const Built out = build(chart, &options, nullptr, 0, nullptr);
    ASSERT_EQ(out.err, nxoNoErr);
    ASSERT_GT(out.lab->count(), 30);
    double throughCurves = 0, direct = 0;
    for (int i = 0; i < out.lab->count(); ++i) {
        NxoColorValues stored{};
        double lab[10] = {}, device[10] = {}, truth[3];
        out.device->getValues(std::int16_t(i), stored.v);
        out.lab->getValues(std::int16_t(i), lab);
        // Maps each stored value through the curves to the device value that is actually printed.
        ASSERT_EQ(nxoTransferCurvesApplyColor(&curves, nxoSigCMY, stored, device), nxoNoErr);
        syntheticLab(device, 3, truth);
        throughCurves = std::max(throughCurves, deltaE2000(lab, truth));
        syntheticLab(stored.v, 3, truth);
        direct = std::max(direct, deltaE2000(lab, truth));
    }
    // Through the curves the colours match within 5. Read directly as device values they miss by
    // more than 10, which shows the stored values are in curve space.
    EXPECT_LT(throughCurves, 5.0);
    EXPECT_GT(direct, 10.0);
    // The curves are released only when every assertion above passes.
    nxoTransferCurvesDispose(&curves);
}

// Extending: the output starts with the extra patches, the corners within
// the ink limit and the ramps, holds the requested count, and its colours
// come from the Neugebauer model (neither the callback nor the chart data).
TEST(NxoB2ABuilder, ExtendingStartsFromTheExtraPatchesAndStopsAtTheCount)
{
    const SyntheticChart chart = syntheticChart(4, 5);
    // Three extra CMYK patches with ink sums of 60, 120 and 105, all within the 260 limit.
    const ChartPtr extra = makeSet(nxoSigCMYK, {{10, 20, 30, 0}, {60, 0, 40, 20}, {5, 5, 5, 90}});
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = 260.0;
    NxoSeparationOptions options;
    options.gridSteps = 8.0;
    const std::int16_t requested = 400;
    NxoB2ABuilder builder(chart.device.get(), chart.lab.get(), nullptr, nullptr, nullptr, 0.0, 1.0, &options, &params,
                          &requested, extra.get(), 1, nullptr, nullptr);
    TestChartDataInterface *device = nullptr, *lab = nullptr;
    ASSERT_EQ(builder.build(&device, &lab, nullptr), nxoNoErr);
    const ChartPtr ownedDevice(nxoChartImpl(device)), ownedLab(nxoChartImpl(lab));
    // The output holds exactly the requested 400 samples.
    EXPECT_EQ(lab->count(), requested);
    ASSERT_EQ(device->count(), lab->count());
    int head = 0;
    // A first call with a null set only counts how many patches the extra set, the corners and the
    // ramps make, giving the head length.
    ASSERT_EQ(nxoAddCornersAndRamps(nullptr, extra.get(), 4, 260.0, &head), nxoNoErr);
    ChartPtr expected(nxoCreateEmptyChartData(nxoSigCMYK, head));
    // The second call fills a set of that size, giving the expected opening of the output.
    ASSERT_EQ(nxoAddCornersAndRamps(expected.get(), extra.get(), 4, 260.0, nullptr), nxoNoErr);
    const NxoNeugebauerModel& model = builder.neugebauerModel();
    for (int i = 0; i < lab->count(); ++i) {
        NxoColorValues d{}, l{}, predicted{};
        device->getValues(std::int16_t(i), d.v);
        lab->getValues(std::int16_t(i), l.v);
        // Only the head records are compared for exact device values. Later records need only keep
        // the ink limit and match the model's colours.
        if (i < expected->count()) {
            double e[10] = {};
            expected->getValues(std::int16_t(i), e);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(d.v[c], e[c], 1e-9) << i;
        }
        EXPECT_LE(inkSum(device, i), 260.0 + 1e-9) << i;
        // The stored Lab agrees with the builder's Neugebauer prediction to 1e-6, far closer than
        // the synthetic printer would give.
        ASSERT_EQ(model.predictColour(d, &predicted, nullptr), nxoNoErr);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(l.v[c], predicted.v[c], 1e-6) << i;
    }
}

// Smoothing solves each sample again from its neighbours' estimate, towards
// the sample's own colour: the colours stay where they were.
TEST(NxoB2ABuilder, SmoothingKeepsTheSamplesColours)
{
    const SyntheticChart chart = syntheticChart(3, 5);
    NxoSeparationOptions options;
    options.gridSteps = 6.0;
    // Pruning, dark weighting and node ink weights are turned off, so smoothing is the only
    // difference between the two builds.
    options.prune = 0;
    options.darkWeighting = 0;
    options.nodeInkWeights = 0;
    options.smooth = 0;
    const Built plain = build(chart, &options, nullptr, 0, nullptr);
    options.smooth = 1;
    const Built smoothed = build(chart, &options, nullptr, 0, nullptr);
    ASSERT_EQ(plain.err, nxoNoErr);
    ASSERT_EQ(smoothed.err, nxoNoErr);
    // Smoothing must not add or drop samples.
    ASSERT_EQ(plain.lab->count(), smoothed.lab->count());
    int moved = 0;
    for (int i = 0; i < plain.lab->count(); ++i) {
        double a[10] = {}, b[10] = {};
        plain.lab->getValues(std::int16_t(i), a);
        smoothed.lab->getValues(std::int16_t(i), b);
        // Counts the samples whose colour moved by more than 1 ΔE2000.
        moved += deltaE2000(a, b) > 1.0 ? 1 : 0;
    }
    // At most one sample in fifty may move. For example, with 200 samples up to 4 may move.
    EXPECT_LE(moved, plain.lab->count() / 50) << "of " << plain.lab->count();
}

TEST(NxoB2ASampling, CornersAndRamps)
{
    int count = 0;
    // A null set only counts: 8 corners plus 15 ramp steps for each of 3 channels makes 53.
    ASSERT_EQ(nxoAddCornersAndRamps(nullptr, nullptr, 3, 250.0, &count), nxoNoErr);
    EXPECT_EQ(count, 8 + 3 * 15);

    // The set is created with room for 100 records.
    ChartPtr set(nxoCreateEmptyChartData(nxoSigCMY, 100));
    // The extra set holds paper and a mid grey.
    const ChartPtr extra = makeSet(nxoSigCMY, {{0, 0, 0}, {50, 50, 50}});
    ASSERT_EQ(nxoAddCornersAndRamps(set.get(), extra.get(), 3, 250.0, &count), nxoNoErr);
    // The paper corner is already there.
    EXPECT_EQ(count, 2 + 7 + 3 * 15);
    EXPECT_EQ(set->count(), count);
    for (int i = 0; i < set->count(); ++i) {
        EXPECT_LE(inkSum(set.get(), i), 250.0 + 1e-9);
        double v[10];
        set->getValues(std::int16_t(i), v);
        // Counts the channels with ink. A single inked channel marks a ramp step or a solid.
        const int inked = int(std::count_if(v, v + 3, [](double x) { return x > 0; }));
        if (inked == 1) { // a ramp or a solid
            // A single-channel record is either a solid at 100 or a ramp step between 2 and 98.
            EXPECT_TRUE(std::any_of(v, v + 3, [](double x) { return x == 100.0 || (x >= 2 && x <= 98); }));
        }
    }
    // Eleven channels with a negative ink limit is rejected.
    EXPECT_EQ(nxoAddCornersAndRamps(nullptr, nullptr, 11, -1, &count), nxoErrBadArgument);
}

TEST(NxoB2ASampling, MatchedRampsWhitePatchesAndHullEdges)
{
    // A single ramp has no ramp in another channel to match.
    EXPECT_TRUE(nxoLacksMatchedRamps(makeSet(nxoSigCMY, {{0, 0, 0}, {100, 0, 0}}).get()));
    // Single-channel patches of 40 and 30 share no value, so the ramps are unmatched.
    EXPECT_TRUE(nxoLacksMatchedRamps(makeSet(nxoSigCMY, {{40, 0, 0}, {0, 30, 0}}).get()));
    // 40 in cyan and 40 in magenta match.
    EXPECT_FALSE(nxoLacksMatchedRamps(makeSet(nxoSigCMY, {{40, 0, 0}, {0, 40, 0}}).get()));
    // {0, 40, 5} inks two channels, so it is not a ramp step and the cyan 40 stays unmatched.
    EXPECT_TRUE(nxoLacksMatchedRamps(makeSet(nxoSigCMY, {{40, 0, 0}, {0, 40, 5}}).get()));

    const ChartPtr labs = makeSet(nxoSigLab, {{100, 0, 0}, {50, 10, 0}});
    // L 100 with a and b at 0 is white; L 50 is not.
    EXPECT_TRUE(nxoIsWhitePatch(labs.get(), 0));
    EXPECT_FALSE(nxoIsWhitePatch(labs.get(), 1));
    // An index past the end of the set is simply not white.
    EXPECT_FALSE(nxoIsWhitePatch(labs.get(), 5));

    // An octahedron around (50, 0, 0): neighbouring corners share a hull
    // edge, opposite ones span the inside; so does a corner with the centre.
    const ChartPtr octahedron =
        makeSet(nxoSigLab, {{90, 0, 0}, {10, 0, 0}, {50, 40, 0}, {50, -40, 0}, {50, 0, 40}, {50, 0, -40}, {50, 0, 0}});
    EXPECT_TRUE(nxoIsHullEdge(octahedron.get(), 0, 2));
    EXPECT_TRUE(nxoIsHullEdge(octahedron.get(), 2, 4));
    EXPECT_FALSE(nxoIsHullEdge(octahedron.get(), 0, 1));
    EXPECT_FALSE(nxoIsHullEdge(octahedron.get(), 2, 3));
    EXPECT_FALSE(nxoIsHullEdge(octahedron.get(), 4, 6));
    // A set without a Lab signature has no hull edges.
    EXPECT_FALSE(nxoIsHullEdge(makeSet(nxoSigCMYK, {{1}, {2}, {3}}).get(), 0, 1));
}

TEST(NxoB2ASampling, SquareRootPercentsAndTheLargerOfADoubleAndAFloat)
{
    // The square root is taken of the fraction: 25 percent is 0.25, whose root 0.5 is 50 percent.
    // A negative input gives 0.
    EXPECT_EQ(nxoSqrtPercent(25), 50);
    EXPECT_EQ(nxoSqrtPercent(100), 100);
    EXPECT_EQ(nxoSqrtPercent(-4), 0);

    const double a[] = {2.5, 1.0, -0.0};
    const float b[] = {1.5f, 3.5f, 0.0f};
    // The larger value is returned as a float: 2.5 from the double beats 1.5 from the float.
    EXPECT_EQ(nxoMaxDoubleFloat(&a[0], &b[0]), 2.5f);
    EXPECT_EQ(nxoMaxDoubleFloat(&a[1], &b[1]), 3.5f);
    EXPECT_TRUE(std::signbit(nxoMaxDoubleFloat(&a[2], &b[2]))); // a tie gives a
}

} // namespace
