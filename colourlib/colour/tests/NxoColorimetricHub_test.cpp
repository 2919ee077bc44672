// The colorimetric hub: worked values, round trips between every pair of
// colorimetric signatures, and hostile input.
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The white as XYZ scaled to Y = 100; converting it to Lab gives exactly 100, 0, 0, so it matches
// the hub's own reference white.
const double W[3] = {96.42, 100, 82.49};

// The spaces the hub converts from, and the two it only converts into.
const NxoSignature sources[] = {nxoSigXYZ,  nxoSigLab,  nxoSigLCh,  nxoSigLuv, nxoSigLChu, nxoSigYxy,  nxoSigJab2,
                                nxoSigJMh2, nxoSigLMSh, nxoSigLMSj, nxoSigNxo, nxoSigNxox, nxoSigRGB2, nxoSigCie1};
// These two spaces cannot be converted from, so they are checked against a direct conversion from
// XYZ rather than by a round trip.
const NxoSignature targetsOnly[] = {nxoSigLabm, nxoSigLChm};

bool isHueChannel(NxoSignature s, int channel)
{
    // Only channel 2 of the three polar spaces is a hue angle in degrees, so round-trip errors in
    // it are measured around the circle.
    return channel == 2 && (s == nxoSigLCh || s == nxoSigLChu || s == nxoSigJMh2);
}

// Surface colours of the display model, clear of the achromatic axis (where
// hue has no meaning) and of black.
std::vector<std::array<double, 3>> sampleXYZ(int count)
{
    // Row-major matrix whose rows each sum to 1 (for example 0.2073 + 0.6805 + 0.1122), so rgb (1,
    // 1, 1) lands exactly on W.
    const double m[9] = {0.40130692, 0.33720568, 0.2614874, 0.2073, 0.6805, 0.1122, 0.01515519, 0.10160039, 0.88324442};
    // Fixed seed, so every run draws the same colours and a failure can be reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 3>> colours;
    while (int(colours.size()) < count) {
        const double rgb[3] = {unit(random), unit(random), unit(random)};
        const double spread = std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]});
        // Draws that are nearly grey (spread below 0.01) or nearly black are thrown away and
        // redrawn, so the loop always returns exactly count colours.
        if (spread < 0.01 || std::max({rgb[0], rgb[1], rgb[2]}) < 0.02)
            continue;
        std::array<double, 3> xyz;
        // Each rgb value is squared before the matrix, and row k is scaled by W[k]; rgb (0.5, 0.5,
        // 0.5) therefore gives 0.25 W.
        for (int k = 0; k < 3; ++k)
            xyz[k] =
                W[k] * (m[3 * k] * rgb[0] * rgb[0] + m[3 * k + 1] * rgb[1] * rgb[1] + m[3 * k + 2] * rgb[2] * rgb[2]);
        colours.push_back(xyz);
    }
    return colours;
}

TEST(NxoColorimetricHub, WorkedValues)
{
    double out[3];
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, W, nxoSigLab, out), 0);
    EXPECT_NEAR(out[0], 100, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);
    EXPECT_NEAR(out[2], 0, 1e-12);
    // Chromaticity of the white: x = 96.42 / 278.91 ≈ 0.3457 and y = 100 / 278.91 ≈ 0.3585.
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, W, nxoSigYxy, out), 0);
    EXPECT_NEAR(out[0], 100, 1e-12);
    EXPECT_NEAR(out[1], 0.3457, 5e-5);
    EXPECT_NEAR(out[2], 0.3585, 5e-5);
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, W, nxoSigCie1, out), 0);
    EXPECT_NEAR(out[0], 100, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);
    EXPECT_NEAR(out[2], 0, 1e-12);

    const double black[3] = {0, 0, 0};
    // Black has no chromaticity of its own; the hub gives the white's x and y instead, so the Yxy
    // value stays convertible back.
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, black, nxoSigYxy, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 96.42 / (96.42 + 100 + 82.49), 1e-15);
    EXPECT_NEAR(out[2], 100 / (96.42 + 100 + 82.49), 1e-15);
    // Luv of black is all zeros, with no division by the X + 15Y + 3Z sum of 0.
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, black, nxoSigLuv, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);

    ASSERT_EQ(nxoConvertColorimetric(nxoSigLab, black, nxoSigLCh, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    const double bluish[3] = {50, 0, -10};
    // For (a, b) = (0, −10) the angle is −90°, reported as 270, so hue is kept in [0, 360).
    ASSERT_EQ(nxoConvertColorimetric(nxoSigLab, bluish, nxoSigLCh, out), 0);
    EXPECT_NEAR(out[1], 10, 1e-12);
    EXPECT_NEAR(out[2], 270, 1e-12);

    const double yxy[3] = {50, 0.3, 0};
    // With y = 0, X = Y·x/y has no bound; the expected X and Z are both 200, four times Y.
    ASSERT_EQ(nxoConvertColorimetric(nxoSigYxy, yxy, nxoSigXYZ, out), 0);
    EXPECT_EQ(out[0], 200); // 1500 limited
    EXPECT_EQ(out[1], 50);
    EXPECT_EQ(out[2], 200);

    EXPECT_NEAR(nxoLogCompress(1), 1, 1e-9);
    EXPECT_NEAR(nxoLogExpand(1), 1, 1e-9);
    // Below zero both log functions are linear with a factor of 10, while 1 maps to 1 in both
    // directions.
    EXPECT_EQ(nxoLogCompress(-0.5), -5);
    EXPECT_EQ(nxoLogExpand(-5), -0.5);
    // Negative Y clamps to lightness 0; the next two checks show that nxoYToL and nxoLToY invert
    // each other at L = 50.
    EXPECT_EQ(nxoYToL(-3), 0);
    EXPECT_NEAR(nxoYToL(18.418651851244416), 50, 1e-9);
    EXPECT_NEAR(nxoLToY(50), 18.418651851244416, 1e-9);

    // CIECAM02 correlates of the white and of black.
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, W, nxoSigJMh2, out), 0);
    EXPECT_NEAR(out[0], 100, 1e-9);
    ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, black, nxoSigJab2, out), 0);
    // The CIECAM02 lightness of black is about 6.7194, not 0, and nxoAppearanceGreyLightness(0)
    // gives the same value.
    EXPECT_NEAR(out[0], 6.7194, 5e-5);
    EXPECT_NEAR(nxoAppearanceGreyLightness(0), 6.7194, 5e-5);

    // 'LChm' lightness: the two pieces meet at 16; chroma 0 stays 0.
    double below[3], above[3];
    nxoLChToLChm(16 - 1e-9, 0, 0, below);
    nxoLChToLChm(16, 0, 0, above);
    EXPECT_NEAR(below[0], above[0], 5e-3);
    EXPECT_EQ(above[1], 0);
    // A negative chroma also comes out as 0.
    nxoLChToLChm(50, -20, 0, above);
    EXPECT_EQ(above[1], 0);
}

TEST(NxoColorimetricHub, RoundTripsBetweenEveryPair)
{
    // 400 colours, each taken through every ordered pair of the 14 source spaces (a space paired
    // with itself included), with 1e-9 allowed on every channel.
    const auto colours = sampleXYZ(400);
    double worst = 0;
    for (NxoSignature from : sources) {
        for (const auto& xyz : colours) {
            double start[3];
            // The starting value is produced by the hub from XYZ, so each round trip begins from a
            // point inside the source space.
            ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, xyz.data(), from, start), 0);
            for (NxoSignature to : sources) {
                double there[3], back[3];
                ASSERT_EQ(nxoConvertColorimetric(from, start, to, there), 0);
                ASSERT_EQ(nxoConvertColorimetric(to, there, from, back), 0);
                for (int k = 0; k < 3; ++k) {
                    double d = std::fabs(back[k] - start[k]);
                    // A hue of 359.9999999 coming back as 0 counts as an error of 1e-7, not
                    // 359.9999999.
                    if (isHueChannel(from, k))
                        d = std::min(d, 360 - d);
                    worst = std::max(worst, d);
                    ASSERT_LE(d, 1e-9) << std::hex << from << " -> " << to << " channel " << k << std::dec << " "
                                       << start[0] << " " << start[1] << " " << start[2] << " / " << there[0] << " "
                                       << there[1] << " " << there[2];
                }
            }
            for (NxoSignature to : targetsOnly) {
                double there[3], direct[3];
                // Reaching a target-only space from any source must match going there straight
                // from XYZ, which checks that every source returns to the same XYZ.
                ASSERT_EQ(nxoConvertColorimetric(from, start, to, there), 0);
                ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, xyz.data(), to, direct), 0);
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(there[k], direct[k], 1e-9);
            }
        }
    }
    // The largest round-trip error is recorded as a test property and shows up in gtest's XML
    // report.
    RecordProperty("worst", std::to_string(worst));
}

TEST(NxoColorimetricHub, InversesOfTheConeAndOpponentSpacesMatchTheRoundedOnes)
{
    // Column j of an inverse matrix, seen through the white scaling.
    const auto column = [](void (*inverse)(const double*, double*), int j, double* out) {
        // Putting W[j] in channel j and dividing output k by W[k] removes the white scaling,
        // leaving column j of the unscaled inverse matrix.
        double in[3] = {0, 0, 0};
        in[j] = W[j];
        inverse(in, out);
        for (int k = 0; k < 3; ++k)
            out[k] /= W[k];
    };
    // Expected matrices in row-major order; the tolerances, 1e-4 and 1e-5, follow the number of
    // decimals given.
    const double lmsh[9] = {1.9102, -1.1122, 0.2019, 0.3709, 0.6291, 0, 0, 0, 1};
    const double lmsj[9] = {2.95435, -2.17391, 0.219565, 1, 0, 0, 0, 0, 1};
    for (int j = 0; j < 3; ++j) {
        double c[3];
        column(nxoLMShToXYZ, j, c);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[k], lmsh[3 * k + j], 1e-4);
        column(nxoLMSjToXYZ, j, c);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[k], lmsj[3 * k + j], 1e-5);
    }
    // cie1: fx = 0.01 L + 0.0015002 a - 0.0001012 b, fz = 0.01 L - 0.0039216 b.
    const double cie1[3] = {50, 20, -30};
    double xyz[3];
    nxoCie1ToXYZ(cie1, xyz);
    // For L 50, a 20, b −30: fx = 0.5 + 0.030004 + 0.003036 = 0.53304 and fz = 0.5 + 0.117648 =
    // 0.617648.
    EXPECT_NEAR(std::cbrt(xyz[0] / W[0]), 0.5 + 0.0015002 * 20 + 0.0001012 * 30, 5e-6);
    EXPECT_NEAR(std::cbrt(xyz[2] / W[2]), 0.5 + 0.0039216 * 30, 5e-6);
}

TEST(NxoColorimetricHub, BuildingBlocks)
{
    double out[3];
    // The white is passed explicitly here rather than taken from W; the Lab and Luv round trips
    // recover X and Z to 1e-12.
    nxoXYZToLab(50, 40, 30, out, 95.04, 100, 108.89);
    double back[3];
    nxoLabToXYZ(out[0], out[1], out[2], back, 95.04, 100, 108.89);
    EXPECT_NEAR(back[0], 50, 1e-12);
    EXPECT_NEAR(back[2], 30, 1e-12);
    nxoXYZToLuv(50, 40, 30, out, 95.04, 100, 108.89);
    nxoLuvToXYZ(out[0], out[1], out[2], back, 95.04, 100, 108.89);
    EXPECT_NEAR(back[0], 50, 1e-12);
    EXPECT_NEAR(back[2], 30, 1e-12);

    double chroma = -1;
    // A null hue pointer is accepted, and only the chroma, |(0, −3)| = 3, is written.
    nxoCartesianToPolar(0, -3, &chroma, nullptr);
    EXPECT_EQ(chroma, 3);
    // Zero chroma gives hue 0 rather than an undefined angle.
    nxoJabToJMh(40, 0, 0, out);
    EXPECT_EQ(out[2], 0);
    // Hue 90 puts all of M = 10 into b, with a = 0.
    nxoJMhToJab(40, 10, 90, out);
    EXPECT_NEAR(out[1], 0, 1e-12);
    EXPECT_NEAR(out[2], 10, 1e-12);

    const double from[3] = {100, 100, 100};
    const double value[3] = {50, 20, 10};
    // The function returns its first argument; each channel becomes value · W / from, so 50 ·
    // 96.42 / 100 = 48.21 and 10 · 82.49 / 100 = 8.249.
    EXPECT_EQ(nxoScaleByWhites(from, value, W, out), from);
    EXPECT_NEAR(out[0], 48.21, 1e-12);
    EXPECT_NEAR(out[2], 8.249, 1e-12);
    const double lab[3] = {50, 10, 10};
    // Adapting between identical whites leaves Lab unchanged, while 'Labm', a target-only space,
    // is refused as input.
    ASSERT_EQ(nxoAdaptByWhites(nxoSigLab, W, lab, W, out), 0);
    EXPECT_NEAR(out[1], 10, 1e-9);
    EXPECT_EQ(nxoAdaptByWhites(nxoSigLabm, W, lab, W, out), nxoErrUnknownSignature);

    double xyz[3] = {10, 50, 90};
    const double fromBlack[3] = {10, 0, 0}, fromWhite[3] = {90, 100, 1e-8};
    const double toBlack[3] = {0, 0, 5}, toWhite[3] = {100, 50, 6};
    // Each channel is mapped linearly from [fromBlack, fromWhite] to [toBlack, toWhite]: X (10 −
    // 10) / 80 → 0, and Y 50 / 100 · 50 → 25.
    EXPECT_EQ(nxoMapBlackWhite(xyz, fromBlack, fromWhite, toBlack, toWhite), 0);
    EXPECT_NEAR(xyz[0], 0, 1e-12);
    EXPECT_NEAR(xyz[1], 25, 1e-12);
    EXPECT_EQ(xyz[2], 90); // from-black and from-white too close: unchanged
}

TEST(NxoColorimetricHub, UnknownSignatures)
{
    const double lab[3] = {50, 10, 20};
    double out[3] = {-1, -1, -1};
    // Even on failure the output array is written.
    EXPECT_EQ(nxoConvertColorimetric(nxoSigLabm, lab, nxoSigXYZ, out), nxoErrUnknownSignature);
    EXPECT_EQ(out[0], 50); // the copied input
    EXPECT_EQ(nxoConvertColorimetric(nxoSigRGB, lab, nxoSigLab, out), nxoErrUnknownSignature);
    EXPECT_EQ(nxoConvertColorimetric(nxoSigLab, lab, nxoSigRGB, out), nxoErrUnknownSignature);
    // The same Lab converted to XYZ on its own, to compare with what the failed call left behind.
    double xyz[3];
    nxoConvertColorimetric(nxoSigLab, lab, nxoSigXYZ, xyz);
    EXPECT_EQ(out[1], xyz[1]); // the XYZ reached before the target failed
    const double odd[3] = {1, 2, 3};
    // With the same signature on both sides the call succeeds even for a signature the hub does
    // not know, and the values pass through.
    EXPECT_EQ(nxoConvertColorimetric(0x12345678, odd, 0x12345678, out), 0);
    EXPECT_EQ(out[2], 3);
}

TEST(NxoColorimetricHub, HostileInputGivesFiniteResults)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Black, all negative, mixed signs, values near the smallest doubles, an extreme x and very
    // large values.
    const double cases[][3] = {{0, 0, 0},           {-5, -5, -5},   {-1, 2, -3},
                               {1e-300, 0, 1e-300}, {500, 1e-9, 0}, {1e6, 1e6, 1e6}};
    for (const auto& xyz : cases) {
        for (NxoSignature to : sources) {
            double out[3];
            ASSERT_EQ(nxoConvertColorimetric(nxoSigXYZ, xyz, to, out), 0);
            for (double v : out)
                EXPECT_TRUE(std::isfinite(v)) << std::hex << to << " " << xyz[0];
            // And back, from whatever came out.
            double back[3];
            // Whatever the forward conversion produced has to convert back without error and stay
            // finite.
            ASSERT_EQ(nxoConvertColorimetric(to, out, nxoSigXYZ, back), 0);
            for (double v : back)
                EXPECT_TRUE(std::isfinite(v)) << std::hex << to << " " << xyz[0];
        }
    }
    // Values far outside each space's range, on the way to XYZ.
    const double wild[][3] = {{-50, 300, -300}, {150, -200, 200}, {0.05, 1e3, 1e3}, {100, 0, 0}};
    // These conversions are checked for infinities only.
    for (const auto& v : wild)
        for (NxoSignature from : sources) {
            double out[3];
            ASSERT_EQ(nxoConvertColorimetric(from, v, nxoSigXYZ, out), 0);
            for (double c : out)
                EXPECT_FALSE(c == inf || c == -inf) << std::hex << from;
        }
    // NaN stays NaN; nothing crashes.
    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 1, 1};
    double out[3];
    // A NaN X still returns 0, and the NaN reaches a rather than being replaced.
    EXPECT_EQ(nxoConvertColorimetric(nxoSigXYZ, nan, nxoSigLab, out), 0);
    EXPECT_TRUE(std::isnan(out[1]));
}

} // namespace
