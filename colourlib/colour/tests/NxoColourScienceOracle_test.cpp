// LittleCMS as the oracle of the second colour-science layer: Bradford
// adaptation, CIE daylight chromaticities and colour temperature, delta E*ab
// and CMC on random input.
#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoIlluminantSpectra.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

TEST(NxoColourScienceOracle, BradfordAdaptation)
{
    // Fixed seed, so the 2000 cases repeat on every run.
    std::mt19937 random(33);
    std::uniform_real_distribution<double> chromaticity(-0.03, 0.03), unit(0.0, 1.0);
    std::uniform_int_distribution<int> kelvin(2500, 15000);
    for (int i = 0; i < 2000; ++i) {
        double whites[2][3];
        for (auto& white : whites) {
            nxoIlluminantWhiteForCCT(white, kelvin(random));
            // X and Z are scaled by up to ±3 %, moving the whites off the daylight locus.
            white[0] *= 1 + chromaticity(random);
            white[2] *= 1 + chromaticity(random);
        }
        // The sample is the source white scaled channel by channel by factors in [0, 1).
        const double xyz[3] = {whites[0][0] * unit(random), whites[0][1] * unit(random), whites[0][2] * unit(random)};
        double ours[3];
        ASSERT_EQ(nxoAdaptBetweenWhites(nxoSigXYZ, nxoSigXYZ, whites[0], whites[1], xyz, ours, nxoAdaptBradford), 0);
        // LittleCMS works on a 0 to 1 scale: the values are divided by 100 with the whites' Y set
        // to 1, and its results are multiplied by 100 for the comparison.
        const cmsCIEXYZ s = {whites[0][0] / 100, 1, whites[0][2] / 100};
        const cmsCIEXYZ d = {whites[1][0] / 100, 1, whites[1][2] / 100};
        const cmsCIEXYZ v = {xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
        cmsCIEXYZ theirs;
        ASSERT_TRUE(cmsAdaptToIlluminant(&theirs, &s, &d, &v));
        EXPECT_NEAR(ours[0], 100 * theirs.X, 1e-10);
        EXPECT_NEAR(ours[1], 100 * theirs.Y, 1e-10);
        EXPECT_NEAR(ours[2], 100 * theirs.Z, 1e-10);
    }
}

TEST(NxoColourScienceOracle, DaylightAndTemperature)
{
    // Daylight whites from 4000 to 25000 K in steps of 250 K.
    for (int kelvin = 4000; kelvin <= 25000; kelvin += 250) {
        double white[3];
        ASSERT_EQ(nxoIlluminantWhiteForCCT(white, kelvin), 0);
        // x and y are taken as X and Y over X + Y + Z.
        const double sum = white[0] + white[1] + white[2];
        cmsCIExyY theirs;
        ASSERT_TRUE(cmsWhitePointFromTemp(&theirs, kelvin));
        // The 10 nm bands and the three-decimal factors keep the two within 3e-4.
        EXPECT_NEAR(white[0] / sum, theirs.x, 3e-4) << kelvin;
        EXPECT_NEAR(white[1] / sum, theirs.y, 3e-4) << kelvin;
        // Temperature is checked only up to 10000 K, to within 100 K.
        if (kelvin <= 10000) {
            NxoColorValues colour{};
            // The LittleCMS chromaticity at Y = 100: X = 100·x/y and Z = 100·(1 − x − y)/y.
            colour.v[0] = 100 * theirs.x / theirs.y;
            colour.v[1] = 100;
            colour.v[2] = 100 * (1 - theirs.x - theirs.y) / theirs.y;
            EXPECT_NEAR(nxoCorrelatedColorTemperature(nxoSigXYZ, colour), kelvin, 100) << kelvin;
        }
    }
    // Below 4000 K the black-body locus, against the Robertson method.
    for (int kelvin = 1700; kelvin < 4000; kelvin += 100) {
        double white[3];
        ASSERT_EQ(nxoPlanckWhitePoint(white, kelvin), 0);
        const double sum = white[0] + white[1] + white[2];
        // Only x and y are used for the temperature; Y is given as 1.
        const cmsCIExyY xyY = {white[0] / sum, white[1] / sum, 1};
        double theirs = 0;
        ASSERT_TRUE(cmsTempFromWhitePoint(&theirs, &xyY));
        NxoColorValues colour{};
        std::copy(white, white + 3, colour.v);
        // Within 80 K of the LittleCMS estimate from the same chromaticity.
        EXPECT_NEAR(nxoCorrelatedColorTemperature(nxoSigXYZ, colour), theirs, 80) << kelvin;
    }
}

TEST(NxoColourScienceOracle, DeltaEAndCMC)
{
    std::mt19937 random(94);
    // Steps of at most ±8 keep each pair close, and the sample's lightness is clamped to [0, 100].
    std::uniform_real_distribution<double> lightness(1, 100), opponent(-100, 100), step(-8, 8);
    for (int i = 0; i < 5000; ++i) {
        const double a[3] = {lightness(random), opponent(random), opponent(random)};
        const double b[3] = {std::fmin(std::fmax(a[0] + step(random), 0.0), 100.0), a[1] + step(random),
                             a[2] + step(random)};
        const cmsCIELab la = {a[0], a[1], a[2]}, lb = {b[0], b[1], b[2]};
        EXPECT_NEAR(nxoColorDifference(nxoDifferenceCIE76, nxoSigLab, a, b), cmsDeltaE(&la, &lb), 1e-12);
        EXPECT_NEAR(nxoColorDifference(nxoDifferenceCMC11, nxoSigLab, a, b), cmsCMCdeltaE(&la, &lb, 1, 1), 1e-12);
        EXPECT_NEAR(nxoColorDifference(nxoDifferenceCMC21, nxoSigLab, a, b), cmsCMCdeltaE(&la, &lb, 2, 1), 1e-12);
    }
}

} // namespace
