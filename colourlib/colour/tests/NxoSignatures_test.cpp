// Colour-space signatures: counts, names, ranges and clamping.
#include "colour/NxoColourErrors.h"
#include "colour/NxoSignatures.h"
// The file-type table spells its codes with the same helper: both headers
// compile together.
#include "foundation/NxoFileTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checked at compile time: nxoFourCC packs four characters with the first in the top byte, and the
// signature header and the file-type header both rely on it.
static_assert(nxoSigLab == 0x4C616220u && nxoFourCC("TEXT") == 0x54455854u);

TEST(NxoSignatures, ChannelCounts)
{
    // Known families give their own counts: a spectrum has 36, a digit-or-letter followed by CLR
    // gives that hex value (A is 10, F is 15), and MCH3 to MCH8 give their digit. Small plain
    // integers such as 1 and 7 count as themselves. Everything else falls back to 3, including 0,
    // "what", 1CLR, GCLR and MCH9.
    const struct {
        NxoSignature signature;
        int count;
    } cases[] = {
        {nxoSigSpectrum, 36},
        {nxoSigDensity, 4},
        {nxoSigStatistics, 4},
        {nxoFourCC("MCH3"), 3},
        {nxoFourCC("3CLR"), 3},
        {7, 7},
        {1, 1},
        {nxoFourCC("what"), 3},
        {nxoFourCC("FCLR"), 15},
        {nxoFourCC("ACLR"), 10},
        {nxoSigGray, 1},
        {nxoSigCMYK, 4},
        {nxoSigLabK, 4},
        {nxoFourCC("MCH8"), 8},
        {nxoSigNorm1, 1},
        {nxoSigNorm4, 4},
        {nxoFourCC("1CLR"), 3},
        {nxoFourCC("GCLR"), 3},
        {nxoFourCC("MCH9"), 3},
        {0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nxoChannelCount(c.signature), c.count) << std::hex << c.signature;
}

TEST(NxoSignatures, TextForms)
{
    // Five chars hold the four code characters plus the terminator. The narrow form drops one
    // trailing space, so XYZ plus a space gives "XYZ" and A plus three spaces gives A plus two.
    // The wide form keeps "Lab " with its space, and a null buffer gives null.
    char buffer[5];
    EXPECT_STREQ(nxoSignatureToString(nxoSigXYZ, buffer), "XYZ");
    EXPECT_STREQ(nxoSignatureToString(nxoSigJab2, buffer), "Jab2");
    EXPECT_STREQ(nxoSignatureToString(nxoFourCC("A  "
                                                " "),
                                      buffer),
                 "A  ");
    EXPECT_EQ(nxoSignatureToString(nxoSigLab, nullptr), nullptr);
    char16_t wide[5];
    ASSERT_EQ(nxoSignatureToWideString(nxoSigLab, wide), wide);
    EXPECT_EQ(std::u16string(wide), u"Lab ");
    // Short strings are padded with spaces, so "Lab" matches the Lab signature, and both empty and
    // null give four spaces. The spelling "spktrum" also maps to the spectrum signature.
    EXPECT_EQ(nxoStringToSignature("CMYK"), 0x434D594Bu);
    EXPECT_EQ(nxoStringToSignature("Lab"), nxoSigLab);
    EXPECT_EQ(nxoStringToSignature(""), 0x20202020u);
    EXPECT_EQ(nxoStringToSignature(nullptr), 0x20202020u);
    EXPECT_EQ(nxoStringToSignature("spktrum"), nxoSigSpectrum);
}

TEST(NxoSignatures, NColorCodes)
{
    // N-colour codes cover only 2 to 15 channels: 1 and 16 give 0, and 10 gives ACLR. The
    // many-colour test accepts 5CLR but rejects 4CLR and every MCH code.
    EXPECT_EQ(nxoNColorSignature(1), 0u);
    EXPECT_EQ(nxoNColorSignature(16), 0u);
    EXPECT_EQ(nxoNColorSignature(10), nxoFourCC("ACLR"));
    EXPECT_EQ(nxoNColorSignature(2), nxoFourCC("2CLR"));
    EXPECT_TRUE(nxoIsNColorSignature(nxoFourCC("FCLR")));
    EXPECT_FALSE(nxoIsNColorSignature(nxoFourCC("MCH4")));
    EXPECT_FALSE(nxoIsManyColorSignature(nxoFourCC("4CLR")));
    EXPECT_TRUE(nxoIsManyColorSignature(nxoFourCC("5CLR")));
    EXPECT_FALSE(nxoIsManyColorSignature(nxoFourCC("MCH6")));
    int colorimetric = 0;
    for (NxoSignature s : {nxoSigXYZ, nxoSigLab, nxoSigLCh, nxoSigLuv, nxoSigLChu, nxoSigYxy, nxoSigJab2, nxoSigJMh2,
                           nxoSigLMSh, nxoSigLMSj, nxoSigLabm, nxoSigLChm, nxoSigNxo, nxoSigNxox, nxoSigRGB2,
                           nxoSigCie1, nxoSigRGB, nxoSigLabK, nxoSigSpectrum})
        colorimetric += nxoIsColorimetricSignature(s);
    // Three of the nineteen listed signatures are not counted as colorimetric.
    EXPECT_EQ(colorimetric, 16);
}

TEST(NxoSignatures, NamesAndLetters)
{
    char buffer[nxoChannelNameBufferSize];
    // Channel indices start at zero. One past the last CMYK channel gives the one-based number
    // "5", while Lab's index 3 gives "K". With a null buffer, MCH5 still returns "1" but the
    // spectrum signature returns null.
    EXPECT_STREQ(nxoChannelName(nxoSigCMYK, 4, buffer), "5");
    EXPECT_STREQ(nxoChannelName(nxoSigCMYK, 3, buffer), "Black");
    EXPECT_STREQ(nxoChannelName(nxoSigLab, 3, buffer), "K");
    EXPECT_STREQ(nxoChannelName(nxoSigGray, 1, buffer), "2");
    EXPECT_STREQ(nxoChannelName(nxoFourCC("FCLR"), 14, buffer), "15");
    EXPECT_STREQ(nxoChannelName(nxoFourCC("FCLR"), 15, buffer), "16");
    EXPECT_STREQ(nxoChannelName(nxoFourCC("MCH5"), 0, nullptr), "1");
    EXPECT_STREQ(nxoChannelName(nxoSigYCbr, 1, buffer), "Cb");
    EXPECT_EQ(nxoChannelName(nxoSigSpectrum, 0, nullptr), nullptr);
    EXPECT_STREQ(nxoChannelName(nxoSigSpectrum, 35, buffer), "36");

    // For spectrum channels, indices 9 to 15 give the letters A to G, and index 16 gives '1'.
    EXPECT_EQ(nxoChannelLetter(nxoSigSpectrum, 9), 'A');
    EXPECT_EQ(nxoChannelLetter(nxoSigSpectrum, 15), 'G');
    EXPECT_EQ(nxoChannelLetter(nxoSigSpectrum, 16), '1');
    EXPECT_EQ(nxoChannelLetter(nxoSigYCbr, 2), 'r');
    EXPECT_EQ(nxoChannelLetter(nxoSigXYZ, 3), '4');
    EXPECT_EQ(nxoChannelLetter(nxoSigHLS, 1), 'l');

    char shortName[nxoChannelNameBufferSize];
    EXPECT_STREQ(nxoChannelShortName(nxoSigCMYK, 1, shortName), "M");
    EXPECT_STREQ(nxoChannelShortName(nxoSigJMh2, 0, shortName), "J");
    // Short names keep at most three characters: channel 123 gives "123", and channel 1234 is cut
    // to "123" as well.
    EXPECT_STREQ(nxoChannelShortName(nxoSigSpectrum, 122, shortName), "123");
    EXPECT_STREQ(nxoChannelShortName(nxoSigSpectrum, 1233, shortName), "123");
    EXPECT_EQ(nxoChannelShortName(nxoSigLab, 0, nullptr), nullptr);
}

TEST(NxoSignatures, Ranges)
{
    // Yxy's Y runs to 199.997 while x and y stop at 1. An unknown signature such as 3 reports
    // minimum 3.4e38 and maximum -3.4e38, an empty range. Lab's L encodes to 65280 while a and b
    // encode to 65535.
    EXPECT_EQ(nxoChannelMaximum(nxoSigYxy, 1), 1.0);
    EXPECT_EQ(nxoChannelMaximum(nxoSigYxy, 0), 199.997);
    EXPECT_EQ(nxoChannelMaximum(nxoFourCC("nrm2"), 0), 100.0);
    EXPECT_EQ(nxoChannelMinimum(nxoSigLuv, 2), -128.0);
    EXPECT_EQ(nxoChannelMaximum(nxoSigLChm, 0), 112.22);
    EXPECT_EQ(nxoChannelMaximum(nxoSigLChm, 3), 100.0);
    EXPECT_EQ(nxoChannelMaximum(nxoSigJMh2, 5), 128.0);
    EXPECT_EQ(nxoChannelMaximum(nxoSigLabK, 3), 100.0);
    EXPECT_EQ(nxoChannelMaximum(nxoSigSpectrum, 20), 200.0);
    EXPECT_EQ(nxoChannelMinimum(3, 0), 3.4e38);
    EXPECT_EQ(nxoChannelMaximum(3, 0), -3.4e38);
    EXPECT_EQ(nxoChannelEncodingMaximum(nxoSigLab, 0), 65280.0);
    EXPECT_EQ(nxoChannelEncodingMaximum(nxoSigLab, 1), 65535.0);
}

TEST(NxoSignatures, PolarPartners)
{
    NxoSignature out = 0;
    EXPECT_EQ(nxoPolarSignature(nxoSigJab2, &out), nxoNoErr);
    EXPECT_EQ(out, nxoSigJMh2);
    EXPECT_EQ(nxoCartesianSignature(nxoSigLCh, &out), nxoNoErr);
    EXPECT_EQ(out, nxoSigLab);
    EXPECT_EQ(nxoPolarSignature(nxoSigLuv, &out), nxoNoErr);
    EXPECT_EQ(out, nxoSigLChu);
    // When a signature has no polar partner, the call returns an error and leaves out untouched,
    // so the 7 stays.
    out = 7;
    EXPECT_EQ(nxoPolarSignature(nxoSigXYZ, &out), nxoErrUnknownSignature);
    EXPECT_EQ(out, 7u);
}

TEST(NxoSignatures, Clamping)
{
    // RGB clamps into 0 to 255 per channel. The value returned is compared as shown and is not the
    // number of channels changed.
    double rgb[3] = {300, -5, 10};
    EXPECT_EQ(nxoClampColor(nxoSigRGB, rgb), 3);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 10);

    // A NaN channel passes through unchanged while its neighbours are still clamped, so Y at 500
    // becomes 199.997.
    double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 500, 1};
    nxoClampColor(nxoSigXYZ, nan);
    EXPECT_TRUE(std::isnan(nan[0]));
    EXPECT_EQ(nan[1], 199.997);

    // Colours of unknown meaning have no range to clamp into.
    double plain[3] = {-7, 1e6, 3};
    EXPECT_EQ(nxoClampColor(3, plain), 3);
    EXPECT_EQ(plain[0], -7);
    EXPECT_EQ(plain[1], 1e6);
    EXPECT_FALSE(nxoIsColorOutOfRange(3, plain));

    // At hue 0, chroma 170 is cut to 128. A hue of 370 wraps to 10, but 740 ends at 380, so one
    // turn is removed and not two. An L of -5 rises to 0, and a hue of -30 becomes 330.
    double lch[3] = {50, 170, 0};
    EXPECT_EQ(nxoClampColor(nxoSigLCh, lch), 0);
    EXPECT_NEAR(lch[1], 128, 1e-9);
    double wrapped[3] = {50, 100, 370};
    nxoClampLCh(wrapped);
    EXPECT_NEAR(wrapped[2], 10, 1e-12);
    double twice[3] = {50, 100, 740};
    nxoClampLCh(twice);
    EXPECT_NEAR(twice[2], 380, 1e-12);
    double negative[3] = {-5, 10, -30};
    nxoClampLCh(negative);
    EXPECT_EQ(negative[0], 0);
    EXPECT_EQ(negative[2], 330);
    // Blue-ish hue: b is the dominant component and reaches -128.
    const double blue[3] = {50, 150, 270};
    // The largest chroma is where the larger of a and b reaches 128. At 270, b alone reaches -128,
    // giving 128. At 40, a gets there first, giving 128/cos 40 ≈ 167.1. At 45 the value would be
    // 128√2 ≈ 181.02, so it is capped at 181. The input array is not modified.
    EXPECT_NEAR(nxoMaximumLChChroma(blue), 128, 1e-9);
    const double reddish[3] = {50, 0, 40};
    EXPECT_NEAR(nxoMaximumLChChroma(reddish), 128 / std::cos(40 * 3.141592653589793 / 180), 1e-9);
    const double diagonal[3] = {50, 0, 45};
    EXPECT_EQ(nxoMaximumLChChroma(diagonal), 181); // 128 x sqrt(2) lies above the chroma range
    EXPECT_EQ(blue[1], 150);
}

TEST(NxoSignatures, OutOfRangeAndEquality)
{
    const double inside[4] = {10, 20, 30, 40};
    const double outside[4] = {10, 20, 30, 101};
    // A CMYK channel at 101 is out of range. The spectrum check reads all 36 bands, so raising
    // only the last band from 0.5 to 250 is still caught.
    EXPECT_FALSE(nxoIsColorOutOfRange(nxoSigCMYK, inside));
    EXPECT_TRUE(nxoIsColorOutOfRange(nxoSigCMYK, outside));
    // A spectrum has 36 channels; the check reads all of them.
    double spectrum[36];
    for (double& band : spectrum)
        band = 0.5;
    EXPECT_FALSE(nxoIsColorOutOfRange(nxoSigSpectrum, spectrum));
    spectrum[35] = 250;
    EXPECT_TRUE(nxoIsColorOutOfRange(nxoSigSpectrum, spectrum));

    const double a[3] = {1, 2, 3};
    const double b[3] = {1, 2, 3 + 5e-7};
    const double c[3] = {1, 2, 3 + 2e-6};
    // The Lab equality tolerance lies between 5e-7 and 2e-6. Grey compares only its one channel,
    // so a difference in the third value is ignored.
    EXPECT_EQ(nxoColorsEqual(nxoSigLab, a, b), 1);
    EXPECT_EQ(nxoColorsEqual(nxoSigLab, a, c), 0);
    EXPECT_EQ(nxoColorsEqual(nxoSigGray, a, c), 1);
}

} // namespace
