// A million seeded random CMY colours through every separation type and every
// preset: the ink limits each type keeps, black along the grey axis, the
// black model's round trip, and the ink-limit helper's per-ink maxima.
#include "print/NxoSeparation.h"
#include "print/NxoSeparationParams.h"
#include "separation_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

constexpr int colours = 1000000;
constexpr double slack = 1e-9;

// The limits a type keeps: Simple, the hooks and TC40 have none but the
// 0..100 range of every ink; duplex and triplex keep the total; the types on
// the limited black model keep black to MaxK and the total to the maxima.
bool keepsTotal(int type)
{
    return type != nxoSepSimple && type != nxoSepHooks && type != nxoSepTC40 && type != nxoSepVarnholt;
}

struct Worst {
    double overRange = 0, overTotal = 0, overBlack = 0, blackDrop = 0, overInk = 0, overParamsTotal = 0;
};

Worst check(const NxoSeparationSettings& s, std::mt19937_64& random)
{
    Worst w;
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    const double total = keepsTotal(s.type) ? nxoSeparationTotalMaxima(&s) : 400.0;
    const double maxK = keepsTotal(s.type) ? s.maxima[3] : 100.0;
    NxoSeparationParams params;
    nxoSeparationParamsInit(&params);
    params.useSeparation = 1;
    params.settings = const_cast<NxoSeparationSettings*>(&s);
    std::copy_n(s.maxima, 4, params.channelMaxima);
    params.totalInkLimit = nxoSeparationTotalMaxima(&s) - 20.0;
    for (int i = 0; i < colours; ++i) {
        const double c = percent(random), m = percent(random), y = percent(random);
        double out[4];
        nxoSeparate(&s, c, m, y, out);
        double sum = 0;
        for (double v : out) {
            w.overRange = std::max({w.overRange, v - 100.0, -v});
            sum += v;
        }
        w.overTotal = std::max(w.overTotal, sum - total);
        w.overBlack = std::max(w.overBlack, out[3] - maxK);
        if (i % 10 == 0) {
            double values[4] = {c, m, y, 0};
            nxoApplySeparationParams(&params, values, 0);
            for (int k = 0; k < 4; ++k)
                w.overInk = std::max(w.overInk, values[k] - params.channelMaxima[k]);
            w.overParamsTotal =
                std::max(w.overParamsTotal, values[0] + values[1] + values[2] + values[3] - params.totalInkLimit);
        }
    }
    double previous = 0;
    for (int g = 0; g <= 10000; ++g) {
        double out[4];
        nxoSeparate(&s, g / 100.0, g / 100.0, g / 100.0, out);
        w.blackDrop = std::max(w.blackDrop, previous - out[3]);
        previous = out[3];
    }
    return w;
}

void expectWithinLimits(const NxoSeparationSettings& s, std::mt19937_64& random, double blackDropTolerance = slack)
{
    std::string name;
    nxoSeparationName(&s, &name, 1);
    const Worst w = check(s, random);
    EXPECT_LE(w.overRange, slack) << name;
    EXPECT_LE(w.overTotal, slack) << name;
    EXPECT_LE(w.overBlack, slack) << name;
    EXPECT_LE(w.blackDrop, blackDropTolerance) << name;
    EXPECT_LE(w.overInk, slack) << name;
    EXPECT_LE(w.overParamsTotal, slack) << name;
}

TEST(NxoSeparationLimits, EveryType)
{
    nxoSetBlackGenerationHooks(nullptr, nullptr);
    std::mt19937_64 random(20261211);
    const double maxima[4] = {90, 80, 80, 95};
    for (int type = 0; type < nxoSeparationTypeCount; ++type) {
        Settings s = settingsOf(type, 30, 0.7, maxima);
        ASSERT_TRUE(s);
        expectWithinLimits(*s, random);
    }
}

TEST(NxoSeparationLimits, EveryPresetAndABlackCurve)
{
    std::mt19937_64 random(51);
    Settings s = newSettings();
    for (int index = 0; index < nxoSeparationPresetCount; ++index) {
        ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), index), 0);
        expectWithinLimits(*s, random);
    }
    // A rising black curve over preset 8's tight maxima, which asks for black
    // below the start grey too. Where black starts, the 100 samples of the
    // base black and the grey reduction fading in let black dip by a few
    // thousandths.
    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 8), 0);
    const double x[5] = {0, 25, 50, 75, 100}, y[5] = {0, 15, 45, 80, 100};
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), 5, x, y), 0);
    expectWithinLimits(*s, random, 0.01);
}

TEST(NxoSeparationLimits, BlackModelRoundTrip)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    double worst = 0;
    for (int i = 0; i < colours; ++i) {
        const double cmyk[4] = {percent(random), percent(random), percent(random), percent(random)};
        double cmy[3], back[4];
        nxoCMYKToCMY(cmyk[0], cmyk[1], cmyk[2], cmyk[3], cmy);
        nxoCMYToCMYK(cmy[0], cmy[1], cmy[2], cmyk[3], back);
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(back[k] - cmyk[k]));
    }
    EXPECT_LE(worst, 1e-9);
}

} // namespace
