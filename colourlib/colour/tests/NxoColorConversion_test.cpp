// The general converter: device spaces, folding, the display model and the
// black model.
#include "colour/NxoColorConversion.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "print/NxoBlackModel.h"
#include "round_trip_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Channels not listed stay zero because values is value-initialised before the copy.
NxoColorValues colour(std::initializer_list<double> channels)
{
    NxoColorValues values = {};
    int i = 0;
    for (double c : channels)
        values.v[i++] = c;
    return values;
}

// Expects the first channels of values to be expected, within tolerance.
void expectChannels(const NxoColorValues& values, std::initializer_list<double> expected, double tolerance)
{
    int k = 0;
    for (double e : expected) {
        EXPECT_NEAR(values.v[k], e, tolerance) << "channel " << k;
        ++k;
    }
}

TEST(NxoColorConversion, DisplayModelAndGrey)
{
    NxoColorValues out;
    ASSERT_EQ(nxoConvertColor(nxoSigRGB, colour({255, 255, 255}), nxoSigXYZ, &out), 0);
    // RGB white maps to the same white {96.42, 100, 82.49} that the CIECAM02 tests use.
    expectChannels(out, {96.42, 100, 82.49}, 1e-9);
    ASSERT_EQ(nxoConvertColor(nxoSigRGB, colour({255, 255, 255}), nxoSigLab, &out), 0);
    EXPECT_NEAR(out.v[0], 100, 1e-9);
    EXPECT_NEAR(out.v[1], 0, 1e-6);
    EXPECT_NEAR(out.v[2], 0, 1e-6);

    ASSERT_EQ(nxoConvertColor(nxoSigGray, colour({30}), nxoSigLab, &out), 0);
    // Grey is an ink amount: grey 30 gives L = 100 - 30 = 70 with a = 0. The reverse direction
    // ignores a and b and gives grey 30 from L 70.
    expectChannels(out, {70, 0}, 1e-12);
    ASSERT_EQ(nxoConvertColor(nxoSigLab, colour({70, 5, 5}), nxoSigGray, &out), 0);
    EXPECT_NEAR(out.v[0], 30, 1e-12);

    // RGB -> XYZ -> RGB through the printed inverse matrix.
    ASSERT_EQ(nxoConvertColor(nxoSigRGB, colour({200, 30, 90}), nxoSigXYZ, &out), 0);
    NxoColorValues back;
    ASSERT_EQ(nxoConvertColor(nxoSigXYZ, out, nxoSigRGB, &back), 0);
    expectChannels(back, {200, 30, 90}, 1e-4);
}

TEST(NxoColorConversion, BlackAndNColours)
{
    NxoColorValues out;
    ASSERT_EQ(nxoConvertColor(nxoSigCMYK, colour({10, 20, 30, 40}), nxoSigLabK, &out), 0);
    // A CMYK black value is carried unchanged into the fourth channel of LabK.
    EXPECT_EQ(out.v[3], 40);
    ASSERT_EQ(nxoConvertColor(nxoSigGray, colour({25}), nxoSigLabK, &out), 0);
    EXPECT_EQ(out.v[3], 25);
    // Grey 25 becomes K 25 and L 75, whereas an RGB grey gets K 0.
    EXPECT_NEAR(out.v[0], 75, 1e-12);
    ASSERT_EQ(nxoConvertColor(nxoSigRGB, colour({25, 25, 25}), nxoSigLabK, &out), 0);
    EXPECT_EQ(out.v[3], 0);

    ASSERT_EQ(nxoConvertColor(nxoFourCC("3CLR"), colour({10, 20, 30}), nxoSigCMY, &out), 0);
    // 3CLR to CMY copies the channels directly. 6CLR to 3CLR copies all six, and Lab to 4CLR keeps
    // the three values and sets the fourth to 0, dropping the 99.
    EXPECT_EQ(out.v[0], 10);
    EXPECT_EQ(out.v[2], 30);
    const NxoColorValues six = colour({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(nxoConvertColor(nxoFourCC("6CLR"), six, nxoFourCC("3CLR"), &out), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out.v[i], six.v[i]);
    ASSERT_EQ(nxoConvertColor(nxoSigLab, colour({50, 10, -20, 99}), nxoFourCC("4CLR"), &out), 0);
    EXPECT_EQ(out.v[0], 50);
    EXPECT_EQ(out.v[2], -20);
    EXPECT_EQ(out.v[3], 0);

    // Fifteen channels travel whole, and their mean is the grey.
    NxoColorValues fifteen = {};
    for (int i = 0; i < 15; ++i)
        fifteen.v[i] = 2 * i;
    ASSERT_EQ(nxoConvertColor(nxoFourCC("FCLR"), fifteen, nxoSigGray, &out), 0);
    // The inputs are 0, 2, ..., 28, whose mean is 14.
    EXPECT_NEAR(out.v[0], 14, 1e-9);
    ASSERT_EQ(nxoConvertColor(nxoSigGray, colour({5}), nxoFourCC("FCLR"), &out), 0);
    EXPECT_EQ(out.v[0], 5);
    // Grey 5 lands in channel 0 only, and channel 14 stays 0.
    EXPECT_EQ(out.v[14], 0);

    // Folding: ink 4 of a 5-colour into channels 1 and 2, then the black model.
    ASSERT_EQ(nxoConvertColor(nxoFourCC("5CLR"), colour({10, 20, 30, 0, 50}), nxoSigCMY, &out), 0);
    double expected[3];
    // Folding multiplies the uncovered fractions. Magenta 20 leaves 80, and the folded ink at 50
    // halves it to 40, giving 60; yellow 30 gives 100 - 70 * 0.5 = 65. The folded CMY then passes
    // through the black model with K 0.
    nxoCMYKToCMY(10, 100 - 80 * 0.5, 100 - 70 * 0.5, 0, expected);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out.v[k], expected[k], 1e-12);
    NxoColorValues mch;
    ASSERT_EQ(nxoConvertColor(nxoFourCC("MCH5"), colour({10, 20, 30, 0, 50}), nxoSigCMY, &mch), 0);
    // MCH5 folds the same way as 5CLR, at least for channel 1.
    EXPECT_EQ(mch.v[1], out.v[1]);
    ASSERT_EQ(nxoConvertColor(nxoFourCC("7CLR"), colour({0, 0, 0, 0, 0, 0, 100}), nxoSigCMY, &out), 0);
    // Ink 7 at 100 on its own yields cyan and magenta at 100 and yellow at 0.
    expectChannels(out, {100, 100, 0}, 1e-12);
}

TEST(NxoColorConversion, DeviceSpaceChains)
{
    NxoColorValues out;
    ASSERT_EQ(nxoConvertColor(nxoSigCMY, colour({0, 100, 100}), nxoSigHSV, &out), 0);
    // CMY {0, 100, 100} is pure red: hue 0, with saturation and value on a 0..100 scale.
    expectChannels(out, {0, 100, 100}, 1e-12);
    ASSERT_EQ(nxoConvertColor(nxoSigHLS, colour({120, 50, 100}), nxoSigRGB, &out), 0);
    // HLS {120, 50, 100} is pure green: R 0 and G 255.
    expectChannels(out, {0, 255}, 1e-12);
    ASSERT_EQ(nxoConvertColor(nxoSigRGB, colour({255, 0, 0}), nxoSigCMYK, &out), 0);
    EXPECT_NEAR(out.v[0], 0, 1e-12);
    EXPECT_NEAR(out.v[1], 100, 1e-12);
    // A saturated red gets no black.
    EXPECT_NEAR(out.v[3], 0, 1e-12);
    ASSERT_EQ(nxoConvertColor(nxoSigLab, colour({50, 0, 0}), nxoSigCMYK, &out), 0);
    EXPECT_NEAR(out.v[0], out.v[1], 1e-3);
    // A neutral mid-grey gets equal cyan and magenta and some black.
    EXPECT_GT(out.v[3], 0);
    // A device colour reaches the density space through XYZ.
    ASSERT_EQ(nxoConvertColor(nxoSigRGB, colour({255, 255, 255}), nxoSigDensity, &out), 0);
    // (the reconstructed spectrum of white is smooth but not flat)
    expectChannels(out, {0, 0, 0, 0}, 0.05);
    ASSERT_EQ(nxoConvertColor(nxoSigDensity, colour({0, 0, 0, 0}), nxoSigLab, &out), 0);
    EXPECT_NEAR(out.v[0], 100, 0.1);

    // A spectrum destination, a YCbr source and an unknown FourCC each fail with
    // nxoErrUnknownSignature. A null output pointer gives nxoErrBadArgument.
    EXPECT_EQ(nxoConvertColor(nxoSigRGB, colour({1, 2, 3}), nxoSigSpectrum, &out), nxoErrUnknownSignature);
    EXPECT_EQ(nxoConvertColor(nxoSigYCbr, colour({1, 2, 3}), nxoSigLab, &out), nxoErrUnknownSignature);
    EXPECT_EQ(nxoConvertColor(nxoSigLab, colour({1, 2, 3}), nxoFourCC("what"), &out), nxoErrUnknownSignature);
    EXPECT_EQ(nxoConvertColor(nxoSigLab, colour({1, 2, 3}), nxoSigXYZ, nullptr), nxoErrBadArgument);
    // Identical source and destination signatures succeed even when the signature is unknown, and
    // the values pass through unchanged.
    ASSERT_EQ(nxoConvertColor(0x12345678, colour({1, 2, 3}), 0x12345678, &out), 0);
    EXPECT_EQ(out.v[2], 3);
}

TEST(NxoColorConversion, HsvAndHls)
{
    double out[3];
    const double red[3] = {255, 0, 0};
    // The 01 variants give saturation and value in 0..1 with hue in degrees, as red's {0, 1, 1}
    // and blue's hue of 240 show.
    nxoRGBToHSV01(red, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 1);
    const double blue[3] = {0, 0, 255};
    nxoRGBToHSV01(blue, out);
    EXPECT_EQ(out[0], 240);
    const double grey[3] = {128, 128, 128};
    nxoRGBToHSV01(grey, out);
    // A grey has no hue: both hue and saturation are 0.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    const double hue360[3] = {360, 1, 1};
    // Hue 360 wraps to red.
    nxoHSV01ToRGB(hue360, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 0);

    // r and g take 0, 51, ..., 255 and b takes 0, 85, 170, 255, giving 6 * 6 * 4 = 144 colours
    // through both round trips.
    for (double r = 0; r <= 255; r += 51)
        for (double g = 0; g <= 255; g += 51)
            for (double b = 0; b <= 255; b += 85) {
                const double rgb[3] = {r, g, b};
                expectRoundTrip(nxoRGBToHSV, nxoHSVToRGB, rgb, 1e-9);
                expectRoundTrip(nxoRGBToHLS, nxoHLSToRGB, rgb, 1e-9);
            }
}

TEST(NxoColorConversion, BlackModel)
{
    double cmyk[4];
    // Black 50 takes 30 off each of cyan, magenta and yellow at 50, leaving 20; nxoCMYKToCMY adds
    // it back.
    EXPECT_EQ(nxoCMYToCMYK(50, 50, 50, 50, cmyk), 0);
    EXPECT_NEAR(cmyk[0], 20, 1e-12);
    EXPECT_NEAR(cmyk[2], 20, 1e-12);
    EXPECT_EQ(cmyk[3], 50);
    double cmy[3];
    nxoCMYKToCMY(20, 20, 20, 50, cmy);
    EXPECT_NEAR(cmy[0], 50, 1e-12);
    nxoCMYKToCMY(0, 0, 0, 100, cmy);
    // Black 100 on its own gives 80 in each CMY channel, not 100.
    EXPECT_NEAR(cmy[1], 80, 1e-12);
    nxoCMYKToCMY(150, -20, 50, 0, cmy);
    EXPECT_EQ(cmy[0], 100);
    // Inputs outside 0..100 are clamped: 150 becomes 100 and -20 becomes 0.
    EXPECT_EQ(cmy[1], 0);
    // Exact inverse wherever the result needs no limiting.
    for (double k : {0.0, 20.0, 45.0}) {
        const double c[3] = {40, 50, 60};
        nxoCMYToCMYK(c[0], c[1], c[2], k, cmyk);
        nxoCMYKToCMY(cmyk[0], cmyk[1], cmyk[2], cmyk[3], cmy);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cmy[i], c[i], 1e-9);
    }
    nxoCMYToCMYK(10, 10, 10, 150, cmyk);
    // A black above 100 is clamped to 100.
    EXPECT_EQ(cmyk[3], 100);
}

TEST(NxoColorConversion, WhiteOfASignature)
{
    NxoColorValues out;
    EXPECT_EQ(nxoWhiteColor(nxoSigCMYK, &out), 0);
    // CMYK white means no ink, so every entry of v is 0, not just the four channels.
    for (double v : out.v)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(nxoWhiteColor(nxoSigLCh, &out), 0);
    // LCh white is L 100 with C 0, and RGB white is 255 in each channel.
    EXPECT_NEAR(out.v[0], 100, 1e-12);
    EXPECT_NEAR(out.v[1], 0, 1e-12);
    EXPECT_EQ(nxoWhiteColor(nxoSigRGB, &out), 0);
    EXPECT_EQ(out.v[1], 255);
    EXPECT_EQ(nxoWhiteColor(nxoSigXYZ, &out), 0);
    EXPECT_NEAR(out.v[2], 82.49, 1e-9);
}

TEST(NxoColorConversion, DisplayModelBuildingBlocks)
{
    double out[3];
    nxoXYZToRGBGammas(96.42, 100, 82.49, 96.42, 100, 82.49, nxoDisplayXYZToRGB, nullptr, out);
    // With null gammas the display white maps to 255.
    EXPECT_NEAR(out[0], 255, 1e-4);
    // A white with X = 0 must still not produce NaN.
    nxoXYZToRGB(10, 10, 10, 0, 100, 100, nxoDisplayXYZToRGB, 2.0, out);
    for (double v : out)
        EXPECT_FALSE(std::isnan(v));
    nxoRGBToXYZGamma(nxoDisplayRGBToXYZ, nullptr, 127.5, 127.5, 127.5, out, 96.42, 100, 82.49);
    // Null gammas make the conversion linear, so half of 255 gives Y 50. Gamma 2.0 gives 0.5^2 *
    // 100 = 25.
    EXPECT_NEAR(out[1], 50, 1e-9);
    nxoRGBToXYZ(nxoDisplayRGBToXYZ, 2.0, 127.5, 127.5, 127.5, out, 96.42, 100, 82.49);
    EXPECT_NEAR(out[1], 25, 1e-9);
    // CMY is 100 * (1 - value / 255), so 127.5 gives 50.
    nxoRGBToCMY(255, 0, 127.5, out);
    EXPECT_NEAR(out[0], 0, 1e-12);
    EXPECT_NEAR(out[1], 100, 1e-12);
    EXPECT_NEAR(out[2], 50, 1e-12);
    nxoCMYToRGB(0, 100, 50, out);
    EXPECT_NEAR(out[2], 127.5, 1e-12);
}

} // namespace
