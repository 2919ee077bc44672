// Black generation by separation type, the limited black model, the grey
// reduction and the user black curve.
#include "print/NxoSeparation.h"
#include "separation_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double full[4] = {100, 100, 100, 100};

void expectCMYK(const double* out, std::vector<double> expected, double tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], tolerance) << what << ", channel " << i;
}

TEST(NxoSeparation, WorkedValues)
{
    double out[4];
    nxoSeparateSimple(100, 100, 100, out);
    expectCMYK(out, {100, 100, 100, 100}, 1e-12, "Simple of full grey");
    nxoCMYToCMYK(50, 50, 50, 50, out);
    expectCMYK(out, {20, 20, 20, 50}, 1e-12, "black model inverse");
    nxoCMYKToCMY(20, 20, 20, 50, out);
    EXPECT_NEAR(out[0], 50, 1e-12);

    // TC40 at full grey: all the grey becomes black, nothing is removed.
    nxoSeparateTC40(100, 100, 100, out);
    expectCMYK(out, {100, 100, 100, 100}, 1e-12, "TC40");
    nxoSeparateTC40(50, 60, 70, out);
    // d = 0.5: e = 0.5 (0.7 + 0.45 - 0.15) = 0.5, nothing removed.
    expectCMYK(out, {50, 60, 70, 50}, 1e-12, "TC40 at half");

    nxoSetBlackGenerationHooks(nullptr, nullptr);
    nxoSeparateWithHooks(60, 40, 20, out);
    expectCMYK(out, {40, 20, 0, 20}, 1e-12, "hooks unset");
    nxoSetBlackGenerationHooks([](double g) { return g / 2; }, [](double g) { return g / 4; });
    nxoSeparateWithHooks(60, 40, 20, out);
    expectCMYK(out, {55, 35, 15, 10}, 1e-12, "hooks set");
    nxoSetBlackGenerationHooks(nullptr, nullptr);

    nxoSeparateDuplexTriplex(60, 40, 20, nxoSepDuplexCK, 100, 400, out);
    expectCMYK(out, {60, 0, 0, 20}, 1e-12, "DuplexCK, black from Y");
    nxoSeparateDuplexTriplex(60, 40, 20, nxoSepTriplexCYK, 50, 400, out);
    expectCMYK(out, {60, 0, 20, 20}, 1e-12, "TriplexCYK, half the black from M");
    nxoSeparateDuplexTriplex(60, 40, 20, nxoSepTriplexMYK, 100, 90, out);
    // Black 60 from C; M and Y share the 30 the total leaves.
    expectCMYK(out, {0, 20, 10, 60}, 1e-12, "TriplexMYK over the total");

    nxoSeparateMinMaxK(40, 80, 60, full, nullptr, out);
    EXPECT_NEAR(out[3], 32, 1e-12);
    // Without black the model's grey removal is put back: 0.25 of the grey.
    nxoSeparateNoK(40, 80, 60, full, nullptr, out);
    expectCMYK(out, {50, 90, 70, 0}, 1e-12, "NoK with full maxima");
}

TEST(NxoSeparation, EveryTypeLeavesWhiteWhite)
{
    const double maxima[4] = {90, 80, 80, 95};
    for (int type = -1; type <= nxoSeparationTypeCount; ++type) {
        Settings s = settingsOf(std::clamp(type, 0, nxoSeparationTypeCount - 1), 30, 0.7, maxima);
        ASSERT_TRUE(s);
        s->type = std::int16_t(type); // unknown types separate as Simple
        double out[4] = {1, 1, 1, 1};
        nxoSeparate(s.get(), 0, 0, 0, out);
        expectCMYK(out, {0, 0, 0, 0}, 1e-12, "white");
        nxoSeparateNeutralAware(s.get(), 0, 0, 0, out);
        expectCMYK(out, {0, 0, 0, 0}, 1e-12, "white, neutral aware");
    }
    double out[4];
    nxoSeparate(nullptr, 60, 40, 20, out);
    double simple[4];
    nxoSeparateSimple(60, 40, 20, simple);
    expectCMYK(out, {simple[0], simple[1], simple[2], simple[3]}, 0, "null settings");
}

TEST(NxoSeparation, GreyComponentReplacement)
{
    // Start grey: the level whose limited CMY without black is nearest the
    // target; with full maxima a grey gl gives 1.25 gl without black.
    EXPECT_EQ(nxoFindStartGrey(20, full, nullptr), 16);
    EXPECT_EQ(nxoFindStartGrey(0, full, nullptr), 0);
    // From grey 80 on the CMY are held at 100: equally near, the walk goes on.
    EXPECT_EQ(nxoFindStartGrey(100, full, nullptr), 90);

    double out[4];
    // Below the start grey no black; GCR4 (exponent 1) with WidthK 1 at grey
    // 60 from start grey 16: a = 44/84, K = 100 (a 0.6 + 0.1 (a - a^2)).
    nxoSeparateGCR(10, 10, 10, 1, 20, 1, full, nullptr, out);
    EXPECT_EQ(out[3], 0);
    nxoSeparateGCR(60, 60, 60, 1, 20, 1, full, nullptr, out);
    const double a = 44.0 / 84.0;
    EXPECT_NEAR(out[3], 100 * (a * 0.6 + 0.1 * (a - a * a)), 1e-9);
    double back[3];
    nxoCMYKToCMY(out[0], out[1], out[2], out[3], back);
    EXPECT_NEAR(back[0], 60, 1e-9); // prints as the grey it came from

    // More exponent, less black (UCR below GCR4) at the same grey.
    double ucr[4];
    nxoSeparateGCR(60, 60, 60, 5, 20, 1, full, nullptr, ucr);
    EXPECT_LT(ucr[3], out[3]);

    // MaxK: a ramp from the start grey to full black.
    nxoSeparateMaxK(55, 70, 90, 10, full, nullptr, out);
    EXPECT_NEAR(out[3], 100 * (55 - 8) / 92.0, 1e-9);
}

TEST(NxoSeparation, LimitedInverseAndGreyReduction)
{
    // The darkest grey of the maxima comes out as the maxima themselves.
    const double maxima[4] = {90, 80, 80, 95};
    double out[4];
    nxoCMYToCMYKLimited(100, 100, 100, 95, maxima, out, nullptr);
    expectCMYK(out, {90, 80, 80, 95}, 1e-9, "darkest grey");
    nxoCMYToCMYKLimited(50, 50, 50, 120, maxima, out, nullptr);
    EXPECT_EQ(out[3], 95); // black held to its maximum
    nxoCMYToCMYKLimited(50, 50, 50, -5, maxima, out, nullptr);
    EXPECT_EQ(out[3], 0);

    // An enabled reduction damps at its peak and scales into the total.
    const double tight[4] = {60, 60, 60, 100};
    double plain[4];
    nxoCMYToCMYKLimited(80, 80, 80, 70, tight, plain, nullptr);
    NxoGreyReduction reduction{1, 0.5, 80};
    nxoCMYToCMYKLimited(80, 80, 80, 70, tight, out, &reduction);
    const double f = 1 - nxoGreyTentWeight(80, 80, 80, 80) * 0.5;
    EXPECT_NEAR(f, 0.5, 1e-12); // the tent is 1 at its peak
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += plain[i] * f;
    const double scale = std::min(1.0, 280 / sum);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], plain[i] * f * scale, 1e-9);
    reduction.enabled = 0;
    nxoCMYToCMYKLimited(80, 80, 80, 70, tight, out, &reduction);
    expectCMYK(out, {plain[0], plain[1], plain[2], plain[3]}, 0, "reduction off");

    // The tent: 0 at white and full ink, peak clamped into 0.5..0.95.
    EXPECT_EQ(nxoGreyTentWeight(0, 0, 0, 70), 0);
    EXPECT_NEAR(nxoGreyTentWeight(100, 100, 100, 70), 0, 1e-12);
    EXPECT_NEAR(nxoGreyTentWeight(90, 90, 90, 0), 1, 1e-12);
    EXPECT_NEAR(nxoGreyTentWeight(50, 50, 50, 20), 1, 1e-12);
    EXPECT_NEAR(nxoGreyTentWeight(25, 100, 100, 50), 0, 1e-12);
}

TEST(NxoSeparation, AdditiveAndReseparation)
{
    double out[4] = {};
    nxoCMYKToCMYAdditive(20, 50, 0, 50, out);
    expectCMYK(out, {60, 75, 50, 0}, 1e-12, "additive");

    // With a full budget re-separation keeps the colour.
    nxoReseparateCMYK(30, 40, 50, 20, 100, 300, 400, out);
    expectCMYK(out, {30, 40, 50, 20}, 1e-9, "full budget");
    // Black scaled to its maximum; the CMY budget is what the total leaves.
    nxoReseparateCMYK(30, 40, 50, 20, 50, 300, 200, out);
    EXPECT_NEAR(out[3], 10, 1e-12);
}

TEST(NxoSeparation, NeutralAwareGcr)
{
    double out[4];
    nxoSeparateNeutralGCR(50, 50, 50, out);
    expectCMYK(out, {0, 0, 0, 50}, 1e-12, "neutral");
    // 20 units from neutral: black is 0.7 of the grey component.
    const double d = 20 / std::sqrt(2.0);
    nxoSeparateNeutralGCR(50 - d, 50 + d, 50, out);
    EXPECT_NEAR(out[3], 0.7 * (50 - d), 1e-9);
    // A strong channel of a clearly coloured tone keeps its ink.
    nxoSeparateNeutralGCR(95, 20, 30, out);
    EXPECT_EQ(out[0], 95);
    EXPECT_NEAR(out[1], 0, 1e-12);
    EXPECT_NEAR(out[2], 30 - 400.0 / 30, 1e-12);

    // Only GCR1..GCR4 follow it; UCR keeps the plain GCR.
    const double maxima[4] = {100, 100, 100, 100};
    for (int type : {nxoSepUCR, nxoSepGCR1, nxoSepGCR4, nxoSepMaxK}) {
        Settings s = settingsOf(type, 10, 1, maxima);
        double aware[4], plain[4];
        nxoSeparateNeutralAware(s.get(), 50, 50, 50, aware);
        nxoSeparate(s.get(), 50, 50, 50, plain);
        const bool neutralGcr = type == nxoSepGCR1 || type == nxoSepGCR4;
        EXPECT_EQ(aware[3] == 50.0, neutralGcr) << type;
        if (!neutralGcr)
            expectCMYK(aware, {plain[0], plain[1], plain[2], plain[3]}, 0, "not neutral aware");
    }
}

TEST(NxoSeparation, BlackCurveReshapesBlack)
{
    const double maxima[4] = {100, 100, 100, 100};
    Settings s = settingsOf(nxoSepGCR3, 20, 1, maxima);
    double before[4];
    nxoSeparate(s.get(), 70, 60, 65, before);

    // Points on the black the settings already give: nothing changes.
    std::vector<double> x = {0, 25, 50, 75, 100}, y;
    for (double g : x) {
        double out[4];
        nxoSeparate(s.get(), g, g, g, out);
        y.push_back(out[3]);
    }
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), 5, x.data(), y.data()), 0);
    ASSERT_NE(s->blackCurve, nullptr);
    double same[4];
    nxoSeparate(s.get(), 70, 60, 65, same);
    expectCMYK(same, {before[0], before[1], before[2], before[3]}, 0.05, "curve on the base");

    // A curve asking for more black gives more black.
    std::vector<double> more = {0, 30, 60, 85, 100};
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), 5, x.data(), more.data()), 0);
    double out[4];
    nxoSeparate(s.get(), 70, 60, 65, out);
    EXPECT_GT(out[3], before[3] + 10);
    // At a grey the curve's own black comes out.
    nxoSeparate(s.get(), 50, 50, 50, out);
    EXPECT_NEAR(out[3], 60, 0.01);

    // Below the start grey the type gives no black at all: a grey there takes
    // the curve's black at itself, and white stays white.
    const std::vector<double> early = {0, 10, 40, 70, 100};
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), 5, x.data(), early.data()), 0);
    nxoSeparate(s.get(), 0, 0, 0, out);
    expectCMYK(out, {0, 0, 0, 0}, 1e-9, "white under a curve");
    for (double g : {5.0, 12.0}) {
        nxoSeparate(s.get(), g, g, g, out);
        EXPECT_NEAR(out[3], s->blackCurve->evaluate(g, 0), 1e-6) << g;
    }

    // Types that never use the curve ignore it.
    for (int type = 0; type < nxoSeparationTypeCount; ++type)
        EXPECT_EQ(nxoSeparationUsesBlackCurve(type), (type >= 3 && type <= 8) || type == 16) << type;
    s->type = nxoSepTest1;
    double test1[4], maxK[4];
    nxoSeparate(s.get(), 50, 50, 50, test1);
    s->type = nxoSepMaxK;
    nxoSeparate(s.get(), 50, 50, 50, maxK);
    EXPECT_NE(test1[3], maxK[3]);
}

} // namespace
