// The surface-colour region, its clips, the compression towards the grey
// axis and the XYZ utilities.
#include "print/NxoGamutRegion.h"
#include "print/NxoGamut.h"
#include "print/NxoXYZUtilities.h"

#include "colour/NxoColorimetricHub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

namespace {

const double W[3] = {96.42, 100.0, 82.49};

double hueOf(const double* lab)
{
    double h = std::atan2(lab[2], lab[1]) * 180 / M_PI;
    return h < 0 ? h + 360 : h;
}

TEST(GamutRegion, RegionTestCases)
{
    const double grey[3] = {50, 0, 0};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigLab, grey, 0.0, true), 1);
    // Chromaticity (0.8, 0.13) lies beyond the red end of the locus: outside
    // unless the mix moves it onto the white.
    const double beyondRed[3] = {60, 10, 5};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, beyondRed, 0.0, false), 0);
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, beyondRed, 1.0, true), 1);
    // 1.5 W fits the loose box; the strict box clamps it to W.
    const double bright[3] = {1.5 * W[0], 1.5 * W[1], 1.5 * W[2]};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, bright, 0.0, false), 1);
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, bright, 0.0, true), 0);
    // A saturated colour passes alone but its complement (W minus it) does
    // not lie inside the locus: a surface cannot be both.
    const double saturatedRed[3] = {40, 20, 1};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, saturatedRed, 0.0, false), 1);
    // Device values are not judged; nor is a colour that is not finite
    // accepted.
    const double rgb[3] = {400, -5, 0};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigRGB, rgb, 0.0, true), 1);
    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigLab, nan, 0.0, true), 0);
}

TEST(GamutRegion, ClipLeavesColoursInsideAlone)
{
    double colour[3] = {50, 0, 0};
    EXPECT_EQ(nxoClipToGamut(nxoSigLab, colour, colour, 0.0), 0);
    EXPECT_EQ(colour[0], 50);
    EXPECT_EQ(colour[1], 0);
    EXPECT_EQ(colour[2], 0);
    // Bit for bit, with no round trip through CIELAB.
    const double xyz[3] = {20.123456789, 21.987654321, 15.5};
    double out[3];
    EXPECT_EQ(nxoClipToGamut(nxoSigXYZ, xyz, out, 0.0), 0);
    EXPECT_EQ(out[0], xyz[0]);
    EXPECT_EQ(out[1], xyz[1]);
    EXPECT_EQ(out[2], xyz[2]);
}

TEST(GamutRegion, ClipPullsTowardsTheAnchorKeepingHue)
{
    struct Case {
        double lab[3];
        bool strict;
    };
    const Case cases[] = {
        {{50, 160, 0}, true},     {{50, -20, -140}, true}, {{90, -150, 130}, true},
        {{30, 150, -150}, false}, {{110, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lab[0] << " " << c.lab[1] << " " << c.lab[2]);
        ASSERT_EQ(nxoInValidColourRegion(nxoSigLab, c.lab, 0.0, c.strict), 0);
        double out[3];
        ASSERT_EQ(nxoClipToGamutEx(nxoSigLab, c.lab, out, 0.0, c.strict, true), 0);
        const double anchor = 0.7 * c.lab[0] + 10 + 0.03 * c.lab[1] - 0.03 * c.lab[2];
        // One factor f scales a and b and moves L to the anchor.
        const double f = std::hypot(c.lab[1], c.lab[2]) > 0
                             ? std::hypot(out[1], out[2]) / std::hypot(c.lab[1], c.lab[2])
                             : (out[0] - anchor) / (c.lab[0] - anchor);
        EXPECT_GT(f, 0.0);
        EXPECT_LT(f, 1.0);
        EXPECT_NEAR(out[0], f * c.lab[0] + (1 - f) * anchor, 1e-9);
        if (std::hypot(c.lab[1], c.lab[2]) > 0) {
            EXPECT_NEAR(hueOf(out), hueOf(c.lab), 1e-9);
        }
        // The tenth halving lands within 1/1024 of the boundary: a step
        // further in passes.
        const double g = f - 1.0 / 512;
        const double inner[3] = {g * c.lab[0] + (1 - g) * anchor, g * c.lab[1], g * c.lab[2]};
        EXPECT_EQ(nxoInValidColourRegion(nxoSigLab, inner, 0.0, c.strict), 1);
    }
}

TEST(GamutRegion, ClipBadInput)
{
    const double nan[3] = {1, std::numeric_limits<double>::quiet_NaN(), 0};
    double out[3] = {7, 7, 7};
    EXPECT_EQ(nxoClipToGamut(nxoSigLab, nan, out, 0.0), nxoErrBadArgument);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(nxoClipToLocusByCompression(nxoSigLab, nan, out), nxoErrBadArgument);
    // Null arrays do nothing; device colours cannot be judged in CIELAB.
    EXPECT_EQ(nxoClipToGamut(nxoSigLab, nullptr, out, 0.0), 0);
    const double rgb[3] = {10, 20, 30};
    EXPECT_EQ(nxoClipToGamut(nxoSigRGB, rgb, out, 0.0), 20704);
}

TEST(GamutRegion, HueShiftAndCompression)
{
    EXPECT_DOUBLE_EQ(nxoHueShift(60, 0), 43);
    EXPECT_DOUBLE_EQ(nxoHueShift(295, 0.5), 272.5);
    EXPECT_DOUBLE_EQ(nxoHueShift(123.4, 1), 123.4);
    EXPECT_DOUBLE_EQ(nxoHueShift(180, 0), 180);

    const double lab[3] = {80, 30, 40};
    double out[3];
    ASSERT_EQ(nxoCompressColour(nxoSigLab, 0, 100, 1, lab, 1.0, out), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out[k], lab[k], 1e-9);
    ASSERT_EQ(nxoCompressColour(nxoSigLab, 0, 100, 1, lab, 0.0, out), 0);
    EXPECT_NEAR(out[0], 50, 1e-9);
    EXPECT_NEAR(std::hypot(out[1], out[2]), 0, 1e-9);
    // Half way with s = 1: x = 1 - 0.5^2.5, chroma halved, the hue turned
    // by half the table's shift at 53.13 degrees.
    ASSERT_EQ(nxoCompressColour(nxoSigLab, 0, 100, 1, lab, 0.5, out), 0);
    const double x = 1 - std::pow(0.5, 2.5);
    EXPECT_NEAR(out[0], x * 80 + (1 - x) * 50, 1e-9);
    EXPECT_NEAR(std::hypot(out[1], out[2]), 25, 1e-9);
    EXPECT_NEAR(hueOf(out), nxoHueShift(hueOf(lab), 0.5), 1e-9);
    EXPECT_LT(hueOf(out), hueOf(lab));
    // Other signatures: first channel moved, the other two scaled.
    const double xyz[3] = {80, 30, 40};
    ASSERT_EQ(nxoCompressColour(nxoSigXYZ, 20, 40, 0, xyz, 0.5, out), 0);
    EXPECT_NEAR(out[0], 0.5 * 80 + 0.5 * 30, 1e-12);
    EXPECT_NEAR(out[1], 15, 1e-12);
    EXPECT_NEAR(out[2], 20, 1e-12);
}

// A hue that is not a number once read the hue-shift table past its end:
// every compression refuses a colour that is not finite and leaves out alone.
TEST(GamutRegion, CompressionRefusesColoursThatAreNotFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    NxoGamut* raw = nullptr;
    ASSERT_EQ(nxoGamutNew(&raw), 0);
    const std::unique_ptr<NxoGamut, void (*)(NxoGamut*)> gamut(raw, [](NxoGamut* g) { nxoGamutFree(g); });
    const std::function<NxoErr(const double*, double*)> compressions[] = {
        [](const double* c, double* out) { return nxoCompressColour(nxoSigLab, 0, 100, 1, c, 0.5, out); },
        [](const double* c, double* out) { return nxoCompressColourEx(nxoSigLab, 0, 100, 0, c, 0.5, 0.2, out); },
        [](const double* c, double* out) { return nxoCompressColour(nxoSigXYZ, 0, 100, 1, c, 0.5, out); },
        [&gamut](const double* c, double* out) { return nxoGamutCompress(gamut.get(), c, 0.5, out); },
    };
    const double colours[][3] = {{50, nan, 10}, {nan, 0, 0}, {50, 10, nan}, {50, inf, 0}, {-inf, 0, 0}};
    for (std::size_t k = 0; k < std::size(compressions); ++k) {
        for (const auto& colour : colours) {
            double out[3] = {7, 7, 7};
            EXPECT_EQ(compressions[k](colour, out), nxoErrBadArgument) << k;
            EXPECT_TRUE(out[0] == 7 && out[1] == 7 && out[2] == 7) << k;
        }
        const double fine[3] = {50, 20, 10};
        double out[3];
        EXPECT_EQ(compressions[k](fine, out), 0) << k;
    }
}

TEST(GamutRegion, LocusClipByCompressionEntersTheBox)
{
    const double inside[3] = {60, 20, -30};
    double out[3];
    ASSERT_EQ(nxoClipToLocusByCompression(nxoSigLab, inside, out), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out[k], inside[k]);
    // Too bright and too saturated for any surface under the white.
    double colour[3] = {105, -60, 90};
    ASSERT_EQ(nxoInValidColourRegionStrict(nxoSigLab, colour, 1.0), 0);
    ASSERT_EQ(nxoClipToLocusByCompression(nxoSigLab, colour, colour), 0);
    EXPECT_LT(colour[0], 105);
    double xyz[3];
    ASSERT_EQ(nxoConvertColorimetric(nxoSigLab, colour, nxoSigXYZ, xyz), 0);
    EXPECT_LE(xyz[1], 100.5);
}

TEST(GamutRegion, XYZUtilities)
{
    NxoColorValues a{{30, 40, 50}}, b{{10, 50, 20}};
    ASSERT_EQ(nxoSubtractXYZ(nxoSigXYZ, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a.v[0], 20);
    EXPECT_DOUBLE_EQ(a.v[1], 0);
    EXPECT_DOUBLE_EQ(a.v[2], 30);
    EXPECT_EQ(nxoSubtractXYZ(nxoSigXYZ, nullptr, &b), 0);
    EXPECT_EQ(nxoSubtractXYZ(nxoSigXYZ, &a, nullptr), nxoErrBadArgument);

    // From D65 to W and back, in CIELAB: the white itself lands on W.
    const NxoColorValues d65{{95.047, 100, 108.883}};
    NxoColorValues d65Lab{}, lab{}, white{};
    ASSERT_EQ(nxoConvertColor(nxoSigXYZ, d65, nxoSigLab, &d65Lab), 0);
    lab = d65Lab;
    const NxoColorValues original = lab;
    ASSERT_EQ(nxoScaleXYZToWhite(nxoSigLab, &lab, &d65Lab), 0);
    ASSERT_EQ(nxoConvertColor(nxoSigLab, lab, nxoSigXYZ, &white), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(white.v[k], W[k], 1e-9);
    ASSERT_EQ(nxoScaleXYZFromWhite(nxoSigLab, &lab, &d65Lab), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(lab.v[k], original.v[k], 1e-9);
}

TEST(GamutRegion, ClipToDisplayRGB)
{
    // The library's display model: a colour it shows is kept, a colour
    // beyond its red is brought to device values within 0..255.
    const NxoColorValues shown{{50, 10, 20}};
    NxoColorValues rgb{}, xyz{}, out{};
    ASSERT_EQ(nxoClipToDisplayRGB(nxoDisplayXYZToRGB, nxoDisplayRGBToXYZ, nxoDisplayGamma, nxoSigLab, &shown, &out), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out.v[k], shown.v[k], 1e-4);

    const NxoColorValues beyond{{50, 120, 20}};
    ASSERT_EQ(nxoClipToDisplayRGB(nxoDisplayXYZToRGB, nxoDisplayRGBToXYZ, nxoDisplayGamma, nxoSigLab, &beyond, &out),
              0);
    ASSERT_EQ(nxoConvertColor(nxoSigLab, out, nxoSigXYZ, &xyz), 0);
    nxoXYZToRGB(xyz.v[0], xyz.v[1], xyz.v[2], W[0], W[1], W[2], nxoDisplayXYZToRGB, nxoDisplayGamma, rgb.v);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(rgb.v[k], -1e-4);
        EXPECT_LE(rgb.v[k], 255 + 1e-4);
    }
    EXPECT_LT(out.v[1], 120);
    EXPECT_EQ(nxoClipToDisplayRGB(nullptr, nxoDisplayRGBToXYZ, 2.0, nxoSigLab, &beyond, &out), nxoErrBadArgument);
}

} // namespace
