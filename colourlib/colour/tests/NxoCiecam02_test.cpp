// CIECAM02 under the library's default viewing conditions.
#include "colour/NxoCiecam02.h"
#include "round_trip_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The display model's primaries (rows sum to 1 against the white).
const double displayPrimaries[9] = {0.40130692, 0.33720568, 0.2614874,  0.2073,    0.6805,
                                    0.1122,     0.01515519, 0.10160039, 0.88324442};
const double white[3] = {96.42, 100, 82.49};

// Expected numbers follow the CIECAM02 formulas with n = 0.2: z = 1.48 + sqrt(0.2) = 1.92721 and
// Nbb = 0.725 * (1/0.2)^0.2 = 1.00030. D is exactly 1 and both scales are 1, so the scaled and
// unscaled entry points must agree in the later tests.
TEST(NxoCiecam02, DefaultModelConstants)
{
    const NxoCiecam02 model;
    EXPECT_NEAR(model.FL, 0.54192, 5e-6);
    EXPECT_NEAR(model.n, 0.2, 1e-15);
    EXPECT_NEAR(model.Nbb, 1.00030, 5e-6);
    EXPECT_EQ(model.Ncb, model.Nbb);
    EXPECT_NEAR(model.z, 1.92721, 5e-6);
    EXPECT_NEAR(model.Aw, 33.8136, 5e-5);
    EXPECT_EQ(model.D, 1.0);
    EXPECT_EQ(model.spare, 141.7);
    EXPECT_EQ(model.inputScale, 1.0);
    EXPECT_EQ(model.outputScale, 1.0);
    // FL4 and inverseFL4 are checked only as a reciprocal pair, to 1e-15.
    EXPECT_NEAR(model.inverseFL4 * model.FL4, 1.0, 1e-15);
    // The process-wide models carry the same conditions.
    EXPECT_EQ(nxoDefaultCiecam02().Aw, model.Aw);
    EXPECT_EQ(nxoGreyCiecam02().FL, model.FL);
}

TEST(NxoCiecam02, Correlates)
{
    const NxoCiecam02& model = nxoDefaultCiecam02();
    // The white used as input must come out with lightness 100 and colourfulness near 0.
    const NxoTriple w = model.forwardValue(white);
    EXPECT_NEAR(w[0], 100, 1e-9);
    EXPECT_NEAR(w[1], 0, 1e-3);

    // The low-response bend lifts black's responses to 0.75.
    const double black[3] = {0, 0, 0};
    const NxoTriple b = model.forwardValue(black);
    EXPECT_NEAR(b[0], 6.7194, 5e-5);
    EXPECT_NEAR(b[1], 0, 1e-3);
    // greyLightness(0) must reproduce the black's lightness, so the grey shortcut sees the same
    // lifted responses as the full forward path.
    EXPECT_NEAR(model.greyLightness(0), b[0], 1e-12);

    const double grey[3] = {19.284, 20, 16.498};
    EXPECT_NEAR(model.forwardValue(grey)[0], 41.451, 5e-4);
    // With inputScale at 1, the scaled grey shortcut for Y = 20 must equal, to 1e-12, the
    // lightness the full forward pass gives for the triple {20, 20, 20}.
    EXPECT_NEAR(model.greyLightnessScaled(20), model.forwardValue(std::array<double, 3>{20, 20, 20}.data())[0], 1e-12);
}

TEST(NxoCiecam02, InverseReturnsTheStimulus)
{
    const NxoCiecam02& model = nxoDefaultCiecam02();
    // Seed 7 keeps the 2000 samples the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        // Surface colours: mixtures of the display model's primaries.
        const double rgb[3] = {unit(random), unit(random), unit(random)};
        double xyz[3];
        // Each row of displayPrimaries sums to 1 (row 0: 0.40130692 + 0.33720568 + 0.2614874 = 1),
        // so rgb {1, 1, 1} yields the white exactly and every sample is a mixture inside the
        // display gamut.
        for (int k = 0; k < 3; ++k)
            xyz[k] = white[k]
                     * (displayPrimaries[3 * k] * rgb[0] + displayPrimaries[3 * k + 1] * rgb[1]
                        + displayPrimaries[3 * k + 2] * rgb[2]);
        const NxoTriple jmh = model.forwardScaledValue(xyz);
        const NxoTriple back = model.inverseScaledValue(jmh.data());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], xyz[k], 1e-9 * std::max(1.0, xyz[k])) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 2000);

    // Neutrals through the grey shortcuts.
    for (double Y : {0.5, 5.0, 20.0, 60.0, 100.0}) {
        const double J = model.greyLightness(Y);
        const double xyzGrey[3] = {Y, Y, Y};
        const NxoTriple back = model.inverseValue(model.forwardValue(xyzGrey).data());
        EXPECT_NEAR(back[1], Y, 1e-9);
        // Even Y = 0.5 must give a positive lightness.
        EXPECT_GT(J, 0);
    }
    // The model's neutral has the white's chromaticity.
    for (double J : {10.0, 50.0, 100.0}) {
        const double Y = model.greyLuminance(J);
        const double neutral[3] = {white[0] * Y / 100, Y, white[2] * Y / 100};
        EXPECT_NEAR(model.forwardValue(neutral)[0], J, 1e-9);
    }
    // A negative J is treated as 0.01, the same floor the inverse applies.
    EXPECT_EQ(model.greyLuminanceScaled(-5), model.greyLuminance(0.01));
}

TEST(NxoCiecam02, InverseEdges)
{
    const NxoCiecam02& model = nxoDefaultCiecam02();
    // J at or below 0 counts as 0.01; M of 0 gives a neutral.
    const double zero[3] = {0, 0, 120};
    const double tiny[3] = {0.01, 0, 0};
    const NxoTriple a = model.inverseValue(zero);
    const NxoTriple b = model.inverseValue(tiny);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a[k], b[k]);
    const double neutral[3] = {50, 0, 33};
    const NxoTriple n = model.inverseValue(neutral);
    const NxoTriple jmh = model.forwardValue(n.data());
    EXPECT_NEAR(jmh[0], 50, 1e-9);
    EXPECT_NEAR(jmh[1], 0, 1e-3);

    // Colourfulness far beyond any surface, NaN and infinity: no crash,
    // finite results for the finite inputs.
    const double wild[3] = {50, 1e6, 200};
    for (double v : model.inverseValue(wild))
        EXPECT_TRUE(std::isfinite(v));
    const double huge[3] = {1e30, -1e30, 1e30};
    for (double v : model.forwardValue(huge))
        EXPECT_TRUE(std::isfinite(v));
    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 1, 1};
    // A NaN input is expected to propagate into J rather than be replaced.
    EXPECT_TRUE(std::isnan(model.forwardValue(nan)[0]));
}

TEST(NxoCiecam02, HueQuadrature)
{
    // Anchors of the quadrature: hue 90 gives 100, 164.25 gives 200, and 20.14 gives 400. Hue 10
    // lies below 20.14, so it is taken as 370, between blue (237.53, eccentricity 1.2, H 300) and
    // red at 380.14 (eccentricity 0.8): 300 + 100 * 110.39 / (110.39 + 12.675) = 389.70.
    EXPECT_NEAR(nxoHueQuadrature(90), 100, 1e-12);
    EXPECT_NEAR(nxoHueQuadrature(20.14), 400, 1e-12);
    EXPECT_NEAR(nxoHueQuadrature(359), 379.30, 5e-3);
    EXPECT_NEAR(nxoHueQuadrature(10), 389.70, 5e-3);
    EXPECT_NEAR(nxoHueQuadrature(164.25), 200, 1e-12);
    EXPECT_NEAR(nxoHueFromQuadrature(0), 20.14, 1e-12);
    EXPECT_NEAR(nxoHueFromQuadrature(400), 380.14, 1e-12);
    // The inverse returns hues in 20.14..380.14, not 0..360, so hue 10 comes back as 370. The loop
    // stays inside that range, so each hue must round-trip to itself.
    EXPECT_NEAR(nxoHueFromQuadrature(nxoHueQuadrature(10)), 370.0, 1e-9);
    for (double h = 20.5; h < 380; h += 7.3)
        EXPECT_NEAR(nxoHueFromQuadrature(nxoHueQuadrature(h)), h, 1e-9) << h;
}

TEST(NxoCiecam02, Helpers)
{
    double magnitude = 0, sign = 0;
    nxoSignSplit(-2.5, &magnitude, &sign);
    EXPECT_EQ(magnitude, 2.5);
    EXPECT_EQ(sign, -1);
    nxoSignSplit(0, &magnitude, &sign);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(nxoAtLeastTiny(-3), 1e-17);
    EXPECT_EQ(nxoAtLeastTiny(2), 2);

    // Negative responses are compressed symmetrically.
    const double in[3] = {-50, 50, 0};
    double out[3];
    nxoCiecam02Compress(in, 0.54192, out);
    EXPECT_EQ(out[0], -out[1]);
    EXPECT_NEAR(out[2], 0.1, 1e-15);

    const double cone[3] = {10, 20, 30};
    double adapted[3];
    nxoCiecam02VonKries(cone, 100, 50, 100, 200, 1.0, adapted);
    EXPECT_NEAR(adapted[0], 20, 1e-12);
    EXPECT_NEAR(adapted[1], 20, 1e-12);
    EXPECT_NEAR(adapted[2], 15, 1e-12);

    // The matrix pairs are inverses of each other.
    const double v[3] = {12.5, -3, 70};
    expectRoundTrip(nxoCat02FromXYZ, nxoXYZFromCat02, v, 1e-12);
    expectRoundTrip(nxoHpeFromCat02, nxoCat02FromHpe, v, 1e-12);
}

TEST(NxoCiecam02, OtherViewingConditions)
{
    NxoCiecam02 model;
    const double viewing[6] = {200, 95.04, 100, 108.89, 20, 0};
    const double dim[3] = {0.59, 0.9, 0.9};
    // A return of 0 means the viewing conditions and the surround triple were accepted.
    EXPECT_EQ(model.setViewingConditions(viewing, dim, false), 0);
    // With F = 0.9 and an adapting luminance of 200, D = 0.9 * (1 - exp(-242/92) / 3.6), about
    // 0.882, so adaptation here is incomplete, unlike the default D of 1.
    EXPECT_NEAR(model.D, 0.9 * (1 - std::exp((-200 - 42) / 92.0) / 3.6), 1e-15);
    const double white[3] = {95.04, 100, 108.89};
    // The new white, taken from entries 1 to 3 of viewing, must still give lightness 100 under
    // these conditions.
    EXPECT_NEAR(model.forwardValue(white)[0], 100, 1e-9);
    const double colour[3] = {30, 20, 10};
    const NxoTriple back = model.inverseValue(model.forwardValue(colour).data());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], colour[k], 1e-9);
}

} // namespace
