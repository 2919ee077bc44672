// The engine's display model fit: the tone curves' derivatives, the noise the
// readings show of themselves, and the choice of model the residuals make.
#include "build/model_fit.h"
#include "build/residual_correction.h"
#include "build/target_selection.h"
#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using vireon::build::Patch;
using vireon::build::ToneCurve;
using vireon::build::Vec3;
using vireon::colour::operator+;
using vireon::colour::operator*;

// Readings of `targets` on the display, with its noise.
std::vector<Patch> readingsOf(const huemaro::sim::Simulation& sim, const std::vector<Vec3>& targets)
{
    const huemaro::sim::Ramp identity = huemaro::sim::identityRamp();
    std::vector<Patch> patches;
    for (const Vec3& rgb : targets) {
        const auto xyz = sim.xyzForPixel(0, int(rgb[0]), int(rgb[1]), int(rgb[2]), identity, true);
        patches.push_back({rgb, {xyz.X, xyz.Y, xyz.Z}});
    }
    return patches;
}

// Readings of the engine's first-round patches and `whites` more whites.
std::vector<Patch> readingsOf(const huemaro::sim::Simulation& sim, int whites)
{
    std::vector<Vec3> targets = vireon::build::firstRoundTargets(vireon::build::TargetPlan{});
    targets.insert(targets.end(), static_cast<std::size_t>(whites), Vec3{255, 255, 255});
    return readingsOf(sim, targets);
}

std::shared_ptr<const huemaro::sim::Simulation> display(const std::string& extra, const std::string& noise,
                                                        int seed = 5)
{
    return huemaro::sim::Simulation::parse(R"({"seed": )" + std::to_string(seed)
                                               + R"(, "displays": [{"rect": {"width": 10, "height": 10},
        "model": {"whiteLuminance": 200, "blackLuminance": 0.2,
                  "tone": {"red": {"gamma": 2.1}, "green": {"gamma": 2.3, "offset": 0.02}, "blue": {"gamma": 2.2}},
                  "noise": )" + noise + extra + "}}]}",
                                           "fit.json");
}

// Readings of black, white and `count` colours of a foreign patch set: no
// repeats and no single-channel ramps, so nothing in them tells their noise.
std::vector<Patch> foreignReadingsOf(const huemaro::sim::Simulation& sim, int count)
{
    std::vector<Vec3> targets{{0, 0, 0}, {255, 255, 255}};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> level(1, 255);
    while (static_cast<int>(targets.size()) < count + 2)
        targets.push_back({double(level(random)), double(level(random)), double(level(random))});
    return readingsOf(sim, targets);
}

Vec3 whiteOf(const std::vector<Patch>& patches)
{
    Vec3 sum{};
    int n = 0;
    for (const Patch& p : patches)
        if (p.rgb == Vec3{255, 255, 255}) {
            sum = sum + p.xyz;
            ++n;
        }
    return (1.0 / n) * sum;
}

TEST(ToneCurveDerivatives, MatchDifferencesEverywhereAlongTheCurve)
{
    ToneCurve curve(2.2);
    std::vector<double> values = curve.logValues();
    // Bends of both signs, so no Fritsch-Carlson slope is a plain power law's.
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] += 0.08 * std::sin(1.7 * static_cast<double>(k));
    curve.setLogValues(values);
    for (double x : {0.004, 0.011, 0.03, 0.1, 0.37, 0.52, 0.8, 0.93, 0.999}) {
        SCOPED_TRACE(x);
        const ToneCurve::Point p = curve.evaluate(x);
        EXPECT_NEAR(p.value, curve(x), 1e-12);
        const double h = 1e-7;
        EXPECT_NEAR(p.slope, (curve(x + h) - curve(x - h)) / (2 * h), 1e-5 * std::max(1.0, p.slope));
        for (int k = 0; k < static_cast<int>(values.size()); ++k) {
            std::vector<double> up = values, down = values;
            up[k] += h;
            down[k] -= h;
            ToneCurve cu, cd;
            cu.setLogValues(up);
            cd.setLogValues(down);
            const double numeric = (cu(x) - cd(x)) / (2 * h);
            const double analytic = k >= p.first && k < p.first + p.count ? p.gradient[k - p.first] : 0.0;
            EXPECT_NEAR(analytic, numeric, 1e-6) << "log value " << k;
        }
    }
}

// Instruments of a fine and a coarse floor, and a noisier one.
struct NoiseCase {
    const char* noise;
    double relative, absolute;
};
constexpr NoiseCase kNoiseCases[] = {
    {R"({"relative": 0.002, "absolute": 0.002})", 0.002, 0.002},
    {R"({"relative": 0.002, "absolute": 0.02})", 0.002, 0.02},
    {R"({"relative": 0.005, "absolute": 0.004})", 0.005, 0.004},
};

TEST(ReadingNoise, IsEstimatedFromRepeatsAndRampsAlone)
{
    for (const NoiseCase& c : kNoiseCases) {
        SCOPED_TRACE(c.noise);
        const auto sim = display("", c.noise);
        const std::vector<Patch> patches = readingsOf(*sim, 40);
        const auto noise = vireon::build::estimateNoise(patches, whiteOf(patches));
        EXPECT_TRUE(noise.measured);
        EXPECT_NEAR(noise.relative, c.relative, 0.35 * c.relative);
        EXPECT_NEAR(noise.absolute, c.absolute, 0.45 * c.absolute);
    }
}

// Single-channel ramps alone, without a repeat: `steps` levels of each channel
// above black, and black and white once.
std::vector<Vec3> rampsOnly(int steps)
{
    std::vector<Vec3> targets{{0, 0, 0}, {255, 255, 255}};
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= steps; ++k) {
            Vec3 rgb{};
            rgb[c] = std::round(255.0 * k / steps);
            targets.push_back(rgb);
        }
    return targets;
}

// What a ramp reading strays from its primary's direction by carries the noise
// that set the direction and black's as well as its own, and each XYZ
// component's by its own value: over many draws the estimate from ramps alone
// must come out true (it read the relative part some 40% high). A coarse grid's
// few ramp steps tell too little to judge a fit by, yet their estimate stays
// near the truth rather than collapsing to a bound.
TEST(ReadingNoise, FromRampsAloneIsUnbiased)
{
    constexpr int kDraws = 12;
    for (const NoiseCase& c : kNoiseCases) {
        SCOPED_TRACE(c.noise);
        double relative = 0.0, absolute = 0.0;
        for (int seed = 1; seed <= kDraws; ++seed) {
            const auto sim = display("", c.noise, seed);
            std::vector<Patch> patches = readingsOf(*sim, rampsOnly(32));
            auto noise = vireon::build::estimateNoise(patches, whiteOf(patches));
            EXPECT_TRUE(noise.measured);
            relative += noise.relative / kDraws;
            absolute += noise.absolute / kDraws;

            patches = readingsOf(*sim, rampsOnly(5));
            noise = vireon::build::estimateNoise(patches, whiteOf(patches));
            EXPECT_FALSE(noise.measured);
            EXPECT_GT(noise.relative, 0.3 * c.relative);
            EXPECT_LT(noise.relative, 3.0 * c.relative);
        }
        EXPECT_NEAR(relative, c.relative, 0.12 * c.relative);
        EXPECT_NEAR(absolute, c.absolute, 0.15 * c.absolute);
    }
}

// A display the additive model describes stays additive and its residuals are
// the noise; one whose channels' light meets in a product term gets that term.
TEST(ModelChoice, FollowsWhatTheResidualsLeaveAboveTheNoise)
{
    const char* noise = R"({"relative": 0.002, "absolute": 0.003})";
    const auto plain = display("", noise);
    const auto product =
        display(R"(, "products": [{"first": "red", "second": "green", "xyz": [-3.0, -4.5, -0.4]}])", noise);
    const auto crosstalk = display(R"(, "interaction": [[1, 0.04, 0.01], [0.03, 1, 0.03], [0.01, 0.04, 1]])", noise);

    vireon::build::FitResult fit;
    std::vector<Patch> patches = readingsOf(*plain, 30);
    ASSERT_TRUE(vireon::build::fitDisplayModel(patches, whiteOf(patches), fit));
    EXPECT_TRUE(fit.model.additive());
    EXPECT_LT(fit.misfit, 1.3);

    patches = readingsOf(*product, 30);
    ASSERT_TRUE(vireon::build::fitDisplayModel(patches, whiteOf(patches), fit));
    EXPECT_TRUE(fit.model.lightProducts);
    EXPECT_FALSE(fit.model.interacting);
    EXPECT_NEAR(fit.model.products[0][1], -4.5, 1.0);
    EXPECT_LT(fit.misfit, 1.5);

    patches = readingsOf(*crosstalk, 30);
    ASSERT_TRUE(vireon::build::fitDisplayModel(patches, whiteOf(patches), fit));
    EXPECT_TRUE(fit.model.interacting);
    EXPECT_LT(fit.misfit, 1.5);
}

// Readings that cannot tell their own noise are no verdict on the additive
// model: the product term is still tried, and kept where the display has one.
TEST(ModelChoice, TriesTheRicherModelsWhenTheNoiseIsAGuess)
{
    const char* noise = R"({"relative": 0.002, "absolute": 0.003})";
    const auto plain = display("", noise);
    const auto product =
        display(R"(, "products": [{"first": "red", "second": "green", "xyz": [-3.0, -4.5, -0.4]}])", noise);

    vireon::build::FitResult fit;
    std::vector<Patch> patches = foreignReadingsOf(*product, 171);
    ASSERT_FALSE(vireon::build::estimateNoise(patches, whiteOf(patches)).measured);
    ASSERT_TRUE(vireon::build::fitDisplayModel(patches, whiteOf(patches), fit));
    EXPECT_TRUE(fit.model.lightProducts);
    EXPECT_NEAR(fit.model.products[0][1], -4.5, 1.0);

    patches = foreignReadingsOf(*plain, 171);
    ASSERT_TRUE(vireon::build::fitDisplayModel(patches, whiteOf(patches), fit));
    EXPECT_FALSE(fit.model.lightProducts);
    EXPECT_FALSE(fit.model.interacting);
}

// Readings of a uniform 6-level grid (nothing between drive 0 and 51).
std::vector<Patch> gridReadingsOf(const huemaro::sim::Simulation& sim)
{
    std::vector<Vec3> targets;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                targets.push_back({51.0 * r, 51.0 * g, 51.0 * b});
    return readingsOf(sim, targets);
}

// A grid holds no reading in the toe: there the red curve follows the offset its
// readings above show, raised or cut off (held as a power law, it was a quarter and
// a half off), and stays a power law where they show none. Bound: the largest
// share the red light is off by between drive 12 and 40.
TEST(ToneCurveToe, FollowsTheOffsetTheInformedKnotsShow)
{
    struct Case {
        double gamma, offset, bound;
    };
    for (const Case c : {Case{2.2, 0.02, 0.12}, Case{2.2, 0.0, 0.03}, Case{2.35, -0.012, 0.35}}) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        const auto sim = huemaro::sim::Simulation::parse(
            R"({"seed": 11, "displays": [{"rect": {"width": 10, "height": 10},
            "model": {"whiteLuminance": 200, "blackLuminance": 0.2,
                      "tone": {"red": {"gamma": )"
                + std::to_string(c.gamma) + R"(, "offset": )" + std::to_string(c.offset)
                + R"(}, "green": {"gamma": 2.2}, "blue": {"gamma": 2.25}},
                      "noise": {"relative": 0.002, "absolute": 0.002}}}]})",
            "toe.json");
        const std::vector<Patch> patches = gridReadingsOf(*sim);
        vireon::build::FitResult fit;
        ASSERT_TRUE(vireon::build::fitDisplayModel(patches, whiteOf(patches), fit));
        auto truth = [&c](double x) {
            auto raw = [&c](double v) {
                const double base = (v + c.offset) / (1.0 + c.offset);
                return base <= 0.0 ? 0.0 : std::pow(base, c.gamma);
            };
            return (raw(x) - raw(0.0)) / (1.0 - raw(0.0));
        };
        double worst = 0.0;
        for (int level = 12; level <= 40; level += 4)
            worst = std::max(worst, std::fabs(fit.model.curves[0](level / 255.0) / truth(level / 255.0) - 1.0));
        EXPECT_LT(worst, c.bound);
    }
}

} // namespace

namespace {

// The correction follows readings that are many and precise, fades where they are
// few or noisy, and judged on a reading it leaves that reading out.
TEST(ResidualCorrection, FollowsManyPreciseReadingsAndFadesElsewhere)
{
    std::vector<Vec3> drives, predicted, measured, noise;
    for (int i = 0; i < 30; ++i) { // many readings of white, 2% above the model
        drives.push_back({1, 1, 1});
        predicted.push_back({95, 100, 108});
        measured.push_back({96.9, 102, 110.16});
        noise.push_back({0.2, 0.2, 0.2});
    }
    drives.push_back({0.02, 0.02, 0.02}); // one noisy reading near black, far above the model
    predicted.push_back({0.3, 0.3, 0.3});
    measured.push_back({0.5, 0.5, 0.5});
    noise.push_back({0.02, 0.02, 0.02});
    const vireon::build::ResidualCorrection correction(drives, predicted, measured, noise, 0.01, 0.02, 0.08);

    const Vec3 white = correction.apply({1, 1, 1}, {95, 100, 108});
    EXPECT_NEAR(white[1], 102.0, 0.1);
    const Vec3 dark = correction.apply({0.02, 0.02, 0.02}, {0.3, 0.3, 0.3});
    EXPECT_LT(dark[1] - 0.3, 0.2 * (0.5 - 0.3));
    const Vec3 between = correction.apply({0.5, 0.5, 0.5}, {20, 21, 22});
    EXPECT_NEAR(between[1], 21.0, 1e-6);
    // Left out, the lone dark reading has no neighbour to correct it.
    EXPECT_NEAR(correction.applyLeavingOut(30, {0.3, 0.3, 0.3})[1], 0.3, 1e-9);
}

} // namespace
