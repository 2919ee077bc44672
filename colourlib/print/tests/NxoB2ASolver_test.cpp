// The node solver on a synthetic CMYK printer: in-gamut targets are met
// within the ink limits, the residual weights and targets follow the
// settings, and failures of the forward model end the solve.
#include "synthetic_printer_testutil.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoSeparationContext.h"
#include "print/NxoSeparation.h"
#include "print/NxoSeparationParams.h"
#include "print/NxoSeparationSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace {

// Builds a zeroed colour record and copies the listed values into its first entries; the rest stay
// 0.
NxoColorValues record(std::initializer_list<double> values)
{
    NxoColorValues r{};
    std::copy(values.begin(), values.end(), r.v);
    return r;
}

// A synthetic printer for the forward-model callback. calls counts only successful evaluations.
// Once calls reaches a nonnegative failAfter, every later call fails with 31.
struct Printer {
    int channels = 4;
    int calls = 0;
    int failAfter = -1; // fail from this call on
};

// Ignores both signatures and answers with the synthetic printer's Lab for the device values.
NxoErr printerCallback(NxoSignature, NxoColorValues device, NxoSignature, NxoColorValues* out, void* data)
{
    auto* printer = static_cast<Printer*>(data);
    // The count stops rising once failures begin. With failAfter 12, calls 1 to 12 succeed and
    // every call after them fails.
    if (printer->failAfter >= 0 && printer->calls >= printer->failAfter)
        return 31;
    ++printer->calls;
    *out = NxoColorValues{};
    syntheticLab(device.v, printer->channels, out->v);
    return nxoNoErr;
}

struct Fixture {
    explicit Fixture(int channels = 4)
        : chart(syntheticChart(channels, 5))
    {
        printer.channels = channels;
        // The forward model works from the chart and the callback. The callback gets this
        // fixture's printer as its data.
        forward.init(nullptr, chart.device.get(), chart.lab.get(), nullptr, 0, printerCallback, &printer);
    }
    SyntheticChart chart;
    Printer printer;
    NxoForwardModel forward;
};

// Starts from the library's default parameters and changes only the total ink limit.
NxoSeparationParams limitedParams(double inkLimit)
{
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = inkLimit;
    return params;
}

// Lets a unique_ptr release separation settings through the library's dispose function.
struct SettingsDeleter {
    void operator()(NxoSeparationSettings* s) const { nxoSeparationSettingsDispose(s); }
};
using SettingsPtr = std::unique_ptr<NxoSeparationSettings, SettingsDeleter>;

double sum(const NxoColorValues& v, int n)
{
    return std::accumulate(v.v, v.v + n, 0.0);
}

TEST(NxoSeparationContext, InGamutTargetsAreMetWithinTheInkLimits)
{
    Fixture f;
    const NxoSeparationParams params = limitedParams(300.0);
    NxoSeparationParams maxima = params;
    // Caps magenta at 80 percent for the third case.
    maxima.channelMaxima[1] = 80.0;
    // Dark weighting off: it trades colour for ink in dark targets (below).
    NxoSeparationOptions options;
    options.darkWeighting = 0;
    struct Case {
        const char* name;
        const NxoSeparationParams* params;
        const NxoSeparationOptions* options;
        bool chartData; // the forward model interpolates the chart
    };
    // Every solve starts on a chart patch: the interpolation there must
    // still give the solver a slope.
    for (const Case& c :
         {Case{"no options", &params, nullptr, false}, Case{"options", &params, &options, false},
          Case{"magenta maximum", &maxima, nullptr, false}, Case{"chart data", &params, &options, true}}) {
        SCOPED_TRACE(c.name);
        // A value of 0 makes the forward model interpolate the chart data instead of calling the
        // printer.
        f.forward.useCallback = c.chartData ? 0 : 1;
        NxoSeparationContext context(c.params, nxoSigCMYK, c.options, &f.forward);
        double worst = 0;
        for (const auto& device : syntheticSamples(4, 40, 11, 280)) {
            // Skips targets that need more magenta than the case allows, since those could not be
            // met.
            if (device[1] > c.params->channelMaxima[1])
                continue;
            double target[3];
            syntheticLab(device.data(), 4, target);
            NxoColorValues start = record({50, 50, 50, 50}), goal = record({target[0], target[1], target[2]});
            double cost = -1;
            // The solution is written back into start, and its cost into cost.
            ASSERT_EQ(context.solveNode(&start, &goal, &cost, nullptr, 0, 0, 0), nxoNoErr);
            NxoColorValues printed{};
            // The solution is checked with the same forward model the solve used.
            ASSERT_EQ(f.forward.evaluate(start, &printed, nullptr, 0.0, nullptr, 0), nxoNoErr);
            worst = std::max(worst, deltaE2000(printed.v, target));
            // Total ink may exceed the 300 limit by 0.5 at most.
            EXPECT_LE(sum(start, 4), 300.0 + 0.5);
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(start.v[i], 0.0);
                EXPECT_LE(start.v[i], c.params->channelMaxima[i] + 1e-9);
            }
            EXPECT_GE(cost, 0.0);
        }
        // The worst in-gamut target in each case must still be met within 0.5 ΔE2000.
        EXPECT_LT(worst, 0.5);
    }
}

TEST(NxoSeparationContext, DarkWeightingTradesColourForInk)
{
    Fixture f;
    const NxoSeparationParams params = limitedParams(300.0);
    // A dark CMYK colour with 295 percent ink, just under the 300 limit. The assertion below makes
    // sure its L is under 25.
    const double device[4] = {70, 65, 60, 100};
    double target[3];
    syntheticLab(device, 4, target);
    ASSERT_LT(target[0], 25.0);
    double ink[2], error[2];
    // Index 0 holds the unweighted solve and index 1 the dark-weighted one.
    for (int dark : {0, 1}) {
        NxoSeparationOptions options;
        options.darkWeighting = dark;
        NxoSeparationContext context(&params, nxoSigCMYK, &options, &f.forward);
        NxoColorValues start = record({50, 50, 50, 50}), goal = record({target[0], target[1], target[2]});
        ASSERT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);
        double printed[3];
        syntheticLab(start.v, 4, printed);
        ink[dark] = sum(start, 4);
        error[dark] = deltaE2000(printed, target);
    }
    // Without dark weighting the colour is met. With it the solve uses less ink and misses by
    // more, but by under 5.
    EXPECT_LT(error[0], 0.5);
    EXPECT_LT(ink[1], ink[0]);
    EXPECT_GT(error[1], error[0]);
    EXPECT_LT(error[1], 5.0);
}

TEST(NxoSeparationContext, EveryMinimiserReachesAnEasyTarget)
{
    Fixture f(3);
    // Each of the four minimiser choices must reach the same in-gamut CMY target within 1 ΔE2000.
    for (int method : {0, 1, 2, 3}) {
        SCOPED_TRACE(method);
        NxoSeparationOptions options;
        options.method = method;
        // No separation parameters are given, and the solve still runs.
        NxoSeparationContext context(nullptr, nxoSigCMY, &options, &f.forward);
        const double device[3] = {30, 60, 20};
        double target[3];
        syntheticLab(device, 3, target);
        NxoColorValues start = record({50, 50, 50}), goal = record({target[0], target[1], target[2]});
        ASSERT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);
        double printed[3];
        syntheticLab(start.v, 3, printed);
        EXPECT_LT(deltaE2000(printed, target), 1.0);
    }
}

TEST(NxoSeparationContext, FailuresAndBadInput)
{
    Fixture f;
    NxoSeparationContext context(nullptr, nxoSigCMYK, nullptr, &f.forward);
    NxoColorValues start = record({20, 20, 20, 20}), goal = record({50, 10, 10});
    // A printer that fails in the middle of the solve: its code, and the
    // start values stay as they were.
    f.printer.failAfter = 12;
    // The callback's own code 31 comes back as the result of the solve.
    EXPECT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), 31);
    EXPECT_EQ(start.v[0], 20.0);
    // Failures are turned off again so the remaining calls reach their own checks.
    f.printer.failAfter = -1;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    NxoColorValues nanGoal = record({nan, 0, 0});
    // A NaN in the target is rejected.
    EXPECT_EQ(context.solveNode(&start, &nanGoal, nullptr, nullptr, 0, 0, 0), nxoErrBadArgument);
    // A null start is accepted as nothing to solve.
    EXPECT_EQ(context.solveNode(nullptr, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);

    NxoSeparationParams broken = limitedParams(300);
    // A negative channel maximum makes the parameters unusable.
    broken.channelMaxima[2] = -5.0;
    NxoSeparationContext unprintable(&broken, nxoSigCMYK, nullptr, &f.forward);
    EXPECT_EQ(unprintable.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoErrBadArgument);

    // Without a forward model the solve is refused.
    NxoSeparationContext noModel(nullptr, nxoSigCMYK, nullptr, nullptr);
    EXPECT_EQ(noModel.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoErrBadArgument);

    // Steps out of order.
    B2ASolver solver(4, 12, nxoSigCMYK, nullptr, nullptr, -1, nullptr, nullptr, &f.forward);
    EXPECT_EQ(solver.setTargets(0, 40, nullptr), nxoErrBadArgument);
    EXPECT_EQ(solver.setWeights(nullptr, 0, 0, 1), nxoErrBadArgument);
    EXPECT_EQ(solver.run(&start, nullptr, 5), nxoErrBadArgument);
}

TEST(NxoSeparationContext, ModelFlagsAreClearedForTheSolveOnly)
{
    Fixture f(3);
    NxoNeugebauerModel model(f.chart.device.get(), f.chart.spectra.get(), 0);
    // Attaches a Neugebauer model built from the chart's spectra to the forward model.
    f.forward.neugebauer = &model;
    NxoSeparationOptions options;
    // With the callback and node data disallowed, the solve may rely only on the Neugebauer model.
    options.allowCallback = 0;
    options.allowDataInNodes = 0;
    NxoSeparationContext context(nullptr, nxoSigCMY, &options, &f.forward);
    NxoColorValues start = record({40, 40, 40}), goal = record({60, 5, -5});
    ASSERT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);
    // The printer is never asked, so the solve really used the model.
    EXPECT_EQ(f.printer.calls, 0);
    // After the solve both flags read 1 again.
    EXPECT_EQ(f.forward.useCallback, 1);
    EXPECT_EQ(f.forward.useData, 1);
    // The model's own colour of the solution is the target.
    NxoColorValues predicted{};
    model.predictColour(start, &predicted, nullptr);
    EXPECT_LT(deltaE2000(predicted.v, goal.v), 0.5);
}

TEST(B2ASolver, WeightsFollowDarknessAndSettings)
{
    Fixture f;
    NxoSolverSettings settings{};
    nxoSolverSettingsInit(&settings);
    settings.weightedInkSum = 1;
    settings.preferredOffset = 1;
    settings.preferredOffsets[0] = 0.5;
    NxoSeparationOptions options; // soft ink limit, dark weighting, strength 3
    struct Case {
        double L;
        int coarse;
        double d;
    };
    // Each case gives a target L, the coarse flag and the expected darkness divisor d. At L 60 d
    // is 1; at L 5 and L 2 it is 0.8·6 + 1 = 5.8; at L 15 in coarse mode it is 0.4·3 + 1 = 2.2.
    for (const Case& c :
         {Case{60, 0, 1.0}, Case{5, 0, 0.8 * 6 + 1}, Case{2, 0, 0.8 * 6 + 1}, Case{15, 1, 0.4 * 3 + 1}}) {
        SCOPED_TRACE(c.L);
        options.coarse = c.coarse;
        B2ASolver solver(4, 12, nxoSigCMYK, &options, &settings, 300, nullptr, nullptr, &f.forward);
        NxoColorValues start = record({10, 10, 10, 10}), target = record({c.L, 0, 0}), reference = record({5, 0, 0, 0});
        // The reference record has only cyan at 5, which the offset check below starts from.
        ASSERT_EQ(solver.setStart(&start, 0, &target, &reference), nxoNoErr);
        solver.initBounds(settings.inkWeights); // all 1: upper bounds of 1
        EXPECT_EQ(solver.upperBounds()[3], 1.0);
        // Turns on the preferred-offset target with a scale of 40, using the offsets set above.
        ASSERT_EQ(solver.setTargets(1, 40, settings.preferredOffsets), nxoNoErr);
        ASSERT_EQ(solver.setWeights(&settings, 0, 0, 1), nxoNoErr);
        const auto& w = solver.weights();
        // For example, at L 5 the colour weight is 1/5.8, about 0.172. The weight at index 3 is
        // 5·5.8 = 29 and the one at index 5 is 3·5.8/100 = 0.174. In coarse mode those two drop to
        // 5 and 0.03, while the colour weight is 1/2.2.
        EXPECT_NEAR(w[0], 1.0 / c.d, 1e-12);
        EXPECT_NEAR(w[3], 5.0 * (c.coarse ? 1.0 : c.d), 1e-12);
        EXPECT_EQ(w[4], 0.0);
        EXPECT_NEAR(w[5], 3.0 * (c.coarse ? 1.0 : c.d) / 100.0, 1e-12);
        EXPECT_EQ(w[9], 3.0);  // weighted ink sum
        EXPECT_EQ(w[10], 0.0); // no sensitivity
        EXPECT_EQ(w[11], 0.0); // no metamerism
        // The preferred offset moves the reference, clamped to -10..110.
        EXPECT_NEAR(solver.targets()[5], std::clamp(5.0 + 40 * 0.5, -10.0, 110.0), 1e-12);
        EXPECT_EQ(solver.targets()[6], 0.0);
    }
}

TEST(B2ASolver, GeneratedBlackCapsTheExtraInksByChroma)
{
    // A five-ink printer whose black the separation generates: the
    // variables are C, M, Y and the fifth ink.
    Fixture f;
    const SettingsPtr owned(nxoSeparationSettingsNew());
    const NxoSeparationSettings& separation = *owned;
    struct Case {
        double chroma, cap;
    };
    // Each case pairs a target chroma with the expected cap on the extra ink. Chroma 0 gives 0, 10
    // gives 2.5, 20 gives 5 and 60 gives 100.
    for (const Case& c : {Case{0, 0}, Case{10, 2.5}, Case{20, 5}, Case{60, 100}}) {
        SCOPED_TRACE(c.chroma);
        // A five-ink signature, with the separation settings generating the black.
        B2ASolver solver(4, 12, nxoFourCC("5CLR"), nullptr, nullptr, -1, &separation, nullptr, &f.forward);
        NxoColorValues start = record({10, 10, 10, 40, 80}), target = record({50, c.chroma, 0});
        ASSERT_EQ(solver.setStart(&start, 0, &target, nullptr), nxoNoErr);
        // With black out of the variables, the fifth ink's 80 moves to index 3.
        EXPECT_EQ(solver.solution()[3], 80.0); // the black left the variables
        solver.initBounds(nullptr);
        ASSERT_EQ(solver.setTargets(0, 40, nullptr), nxoNoErr);
        EXPECT_NEAR(solver.extraInkCap(), c.cap, 1e-9);
        // The extra ink starts at 0.9 of its cap, unless it is already lower. At chroma 10 it
        // becomes 2.25; at chroma 60 the cap of 100 leaves 80 unchanged.
        EXPECT_NEAR(solver.solution()[3], std::min(80.0, 0.9 * c.cap), 1e-9);
        ASSERT_EQ(solver.setWeights(nullptr, 0, 0, 1), nxoNoErr);
        // The weight at index 4 is 1000 here.
        EXPECT_EQ(solver.weights()[4], 1000.0);
    }
}

TEST(B2ASolver, RecordHelpers)
{
    const SettingsPtr owned(nxoSeparationSettingsNew());
    const NxoSeparationSettings& separation = *owned;
    NxoColorValues r = record({40, 40, 40, 7, 8});
    // Generates black from the first three values with the separation settings and inserts it at
    // index 3, so 7 and 8 move up one place.
    nxoInsertGeneratedBlack(&r, &separation);
    double cmyk[4];
    // The expected black is the one the separation gives for CMY 40, 40, 40.
    nxoSeparate(&separation, 40, 40, 40, cmyk);
    EXPECT_EQ(std::vector<double>(r.v, r.v + 6), (std::vector<double>{40, 40, 40, cmyk[3], 7, 8}));

    NxoColorValues folded = record({20, 40, 60, 50, 9});
    // Each of C, M and Y takes the share of K that its own headroom allows: c + k·(100 − c)/100.
    // Here K is 50, so 20 becomes 60, 40 becomes 70 and 60 becomes 80. The 9 moves down into index
    // 3 and the freed last entry becomes 0.
    nxoFoldBlackIntoCMY(&folded);
    EXPECT_EQ(std::vector<double>(folded.v, folded.v + 5), (std::vector<double>{60, 70, 80, 9, 0}));

    struct Case {
        std::vector<double> values;
        double limit;
        std::vector<double> expected;
    };
    // Limits of 0 and -1 leave the values alone, and so does a sum of 150 that equals the limit. A
    // sum of 180 over a limit of 90 scales every channel by 0.5, giving 30 each.
    for (const Case& c : {Case{{50, 50, 50}, 0, {50, 50, 50}}, Case{{50, 50, 50}, -1, {50, 50, 50}},
                          Case{{50, 50, 50}, 150, {50, 50, 50}}, Case{{60, 60, 60}, 90, {30, 30, 30}}}) {
        std::vector<double> v = c.values;
        EXPECT_EQ(nxoScaleToInkLimit(v.data(), 3, c.limit), nxoNoErr);
        EXPECT_EQ(v, c.expected);
    }
}

} // namespace
