// The separation parameters and the ink-limit helpers for up to ten inks.
#include "colour/NxoSpectralData.h"
#include "colour/NxoStandardIlluminants.h"
#include "print/NxoSeparation.h"
#include "print/NxoSeparationParams.h"
#include "separation_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

double sum(const double* v, int n)
{
    return std::accumulate(v, v + n, 0.0);
}

TEST(NxoSeparationParams, Initialisation)
{
    NxoSeparationParams params;
    std::memset(&params, 0x5a, sizeof params);
    nxoSeparationParamsInit(&params);
    EXPECT_EQ(params.useSeparation, 0);
    EXPECT_EQ(params.settings, nullptr);
    EXPECT_EQ(params.totalInkLimit, 1000);
    for (int i = 0; i < nxoSeparationChannels; ++i) {
        EXPECT_EQ(params.channelMaxima[i], 100);
        EXPECT_EQ(params.solver.inkWeights[i], 1.0);
        EXPECT_EQ(params.solver.preferredOffsets[i], 0.0);
    }
    EXPECT_EQ(params.solver.weightedInkSum, 0);
    EXPECT_TRUE(std::equal(nxoD50Spectrum, nxoD50Spectrum + nxoSpectrumBands, params.solver.firstIlluminant));
    const double* f11 = nxoStandardIlluminantSpectra[6];
    EXPECT_TRUE(std::equal(f11, f11 + nxoSpectrumBands, params.solver.secondIlluminant));
}

TEST(NxoSeparationParams, ApplyLimitsEachInkAndTheTotal)
{
    Settings s = newSettings();
    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 0), 0);
    NxoSeparationParams params;
    nxoSeparationParamsInit(&params);
    params.useSeparation = 1;
    params.settings = s.get();
    params.channelMaxima[0] = 70;
    params.channelMaxima[5] = 40;
    params.totalInkLimit = 250;

    double values[6] = {90, 60, 50, 0, 30, 55};
    double separated[4];
    nxoSeparate(s.get(), 90, 60, 50, separated);
    nxoApplySeparationParams(&params, values, 2);
    double expected[6] = {std::min(separated[0], 70.0), separated[1], separated[2], separated[3], 30, 40};
    const double scale = std::min(1.0, 250 / sum(expected, 6));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(values[i], expected[i] * scale, 1e-9) << i;
    EXPECT_LE(sum(values, 6), 250 + 1e-9);

    // Without separation only the limits apply; a negative total is none.
    params.useSeparation = 0;
    params.totalInkLimit = -1;
    double plain[4] = {90, 80, 70, 60};
    nxoApplySeparationParams(&params, plain, 0);
    EXPECT_EQ(plain[0], 70);
    EXPECT_EQ(sum(plain, 4), 280);

    // Counts the record cannot hold and null parameters change nothing.
    double untouched[10] = {90, 90, 90, 90, 90, 90, 90, 90, 90, 90};
    nxoApplySeparationParams(&params, untouched, 7);
    nxoApplySeparationParams(&params, untouched, -1);
    nxoApplySeparationParams(nullptr, untouched, 2);
    EXPECT_EQ(sum(untouched, 10), 900);
}

TEST(NxoSeparationParams, ExtraInksShareTheTotal)
{
    const double maxima[4] = {80, 80, 80, 60}; // total 300
    Settings s = settingsOf(nxoSepGCR2, 20, 1, maxima);
    ASSERT_TRUE(s);

    // With the flag: CMY maxima lowered by a third of the extra inks for the
    // separation, then only the extra inks give way to the total.
    double values[6] = {90, 85, 80, 0, 60, 45};
    double lowered[4];
    NxoSeparationSettings copy = *s;
    for (int i = 0; i < 3; ++i)
        copy.maxima[i] = std::max(0.0, maxima[i] - 35.0);
    nxoSeparate(&copy, 90, 85, 80, lowered);
    nxoSeparateWithExtraInks(s.get(), values, 2, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(values[i], lowered[i], 1e-9) << i;
    EXPECT_EQ(s->maxima[0], 80); // restored
    const double a = sum(lowered, 4) + 105;
    if (a > 300) {
        const double e = std::max(0.0, 1 - (a - 300) / 105);
        EXPECT_NEAR(values[4], 60 * e, 1e-9);
        EXPECT_NEAR(values[5], 45 * e, 1e-9);
    }
    EXPECT_LE(sum(values, 6), 300 + 1e-9);

    // Without the flag nothing is separated, all inks give way.
    double plain[5] = {100, 100, 100, 50, 50}; // 400 over a total of 300
    nxoSeparateWithExtraInks(s.get(), plain, 1, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(plain[i], (i < 3 ? 100 : 50) * 0.75, 1e-12);
    nxoSeparateWithExtraInks(nullptr, plain, 1, 0);
    EXPECT_NEAR(plain[0], 75, 1e-12);
}

TEST(NxoSeparationParams, ReplacingAChannel)
{
    Settings s = newSettings();
    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 4), 0);
    double values[10] = {40, 70, 30, 0, 0, 0, 0, 0, 0, 0};
    nxoSeparateReplacingChannel(s.get(), values, 2, 1, 10);
    EXPECT_EQ(values[6], 70); // the old magenta moved to the extra slot
    NxoSeparationSettings lowered = *s;
    for (int i = 0; i < 3; ++i)
        lowered.maxima[i] = 100 - 70.0 / 3;
    double expected[4];
    nxoSeparate(&lowered, 40, 10, 30, expected);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-12) << i;
    EXPECT_EQ(s->maxima[0], 100);

    // A negative new value keeps the channel; bad slots change nothing.
    double keep[10] = {40, 70, 30, 0, 0, 0, 0, 0, 0, 0};
    nxoSeparateReplacingChannel(s.get(), keep, 0, 2, -1);
    EXPECT_EQ(keep[4], 30);
    double same[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    nxoSeparateReplacingChannel(s.get(), same, 6, 0, 5);
    nxoSeparateReplacingChannel(s.get(), same, 0, 4, 5);
    nxoSeparateReplacingChannel(nullptr, same, 0, 0, 5);
    EXPECT_EQ(sum(same, 10), 55);
}

} // namespace
