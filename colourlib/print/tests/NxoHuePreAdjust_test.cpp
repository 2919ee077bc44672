#include "print/NxoHuePreAdjust.h"

#include "colour/NxoColorimetricHub.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A record with the primaries of an ordinary press: the red primary (M+Y)
// outside the strong-red window, a rich black darker than black ink.
TestChartDataParameters pressRecord()
{
    TestChartDataParameters r;
    r.reset(0, 0, 0, 0);
    const double primaries[7][3] = {{25, 20, -45}, {48, 74, -5},   {47, 70, 50}, {89, -5, 92},
                                    {50, -65, 25}, {55, -35, -50}, {50, -65, 25}};
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 3; ++j)
            r.primaryColorValues[3 * i + j] = primaries[i][j];
    r.primaryColorValues[21] = 8;  // rich black
    r.primaryColorValues[24] = 16; // black ink
    r.primaryColorValues[27] = 22; // C100 K60
    return r;
}

NxoColorValues lab(double l, double a, double b)
{
    NxoColorValues c{};
    c.v[0] = l, c.v[1] = a, c.v[2] = b;
    return c;
}

double hueOf(const NxoColorValues& c)
{
    double lch[3];
    nxoConvertColorimetric(nxoSigLab, c.v, nxoSigLCh, lch);
    return lch[2];
}

double chromaOf(const NxoColorValues& c)
{
    return std::hypot(c.v[1], c.v[2]);
}

TEST(HuePreAdjust, DarkColoursLoseChromaInProportionAndAreMarked)
{
    const TestChartDataParameters record = pressRecord();
    // Four inks, kind 3: dark limit 7.5 above the black reference's L 0;
    // factor 0.3 + 0.7 L / 7.5. The tone curve is the identity for four inks.
    const struct {
        double l, factor;
        bool marked;
    } cases[] = {{0, 0.3, true}, {5, 0.3 + 0.7 * 5 / 7.5, true}, {7.4, 0.3 + 0.7 * 7.4 / 7.5, true}, {8, 1, false}};
    for (const auto& c : cases) {
        NxoColorValues colour = lab(c.l, 20, -10);
        NxoHuePreAdjustResult result;
        ASSERT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 4, 3.0, &result), nxoNoErr);
        EXPECT_NEAR(colour.v[0], c.l, 1e-6) << c.l;
        EXPECT_NEAR(colour.v[1], 20 * c.factor, 1e-6) << c.l;
        EXPECT_NEAR(colour.v[2], -10 * c.factor, 1e-6) << c.l;
        EXPECT_EQ(colour.v[9], c.marked ? -2.0 : 0.0) << c.l;
        EXPECT_EQ(colour.v[8], 0.0);
        // What is reported is the colour as it came in.
        EXPECT_NEAR(result.chroma, std::hypot(20, 10), 1e-9);
        EXPECT_NEAR(result.hue, hueOf(lab(c.l, 20, -10)), 1e-9);
    }
}

TEST(HuePreAdjust, EmphasisBoostsChromaByTheHueTable)
{
    TestChartDataParameters record = pressRecord();
    record.firstBlockOn = 1; // lower 50, upper 80, exponent 1 from reset
    record.first[0] = 50, record.first[1] = 80, record.first[2] = 1;
    // Hue 87: boost 0.4 for four inks; chroma 85 lies above the upper limit.
    const double h = 87 * M_PI / 180;
    NxoColorValues colour = lab(70, 85 * std::cos(h), 85 * std::sin(h));
    NxoHuePreAdjustResult result;
    ASSERT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 4, 3.0, &result), nxoNoErr);
    EXPECT_TRUE(result.emphasis);
    EXPECT_NEAR(chromaOf(colour), 85 * 1.4, 1e-6);
    EXPECT_NEAR(hueOf(colour), 87, 1e-6);
    EXPECT_NEAR(colour.v[0], 70, 1e-6);
    EXPECT_NEAR(result.lch[1], 85 * 1.4, 1e-6);
}

TEST(HuePreAdjust, ClippingBKeepsTheHue)
{
    TestChartDataParameters record = pressRecord();
    record.firstBlockOn = 1;
    record.first[0] = 50, record.first[1] = 80, record.first[2] = 1;
    // A strong yellow boosted past b = 128: a must shrink with b, not grow.
    NxoColorValues colour = lab(90, -5, 110);
    const double hueBefore = hueOf(colour);
    NxoHuePreAdjustResult result;
    ASSERT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 4, 3.0, &result), nxoNoErr);
    EXPECT_NEAR(colour.v[2], 128, 1e-6);
    EXPECT_NEAR(colour.v[1], -5 * 128 / 110.0, 1e-6);
    EXPECT_NEAR(hueOf(colour), hueBefore, 1e-6);
}

TEST(HuePreAdjust, KindFourWithALightBlackOnlyRotatesHueWithinItsChromaRamp)
{
    TestChartDataParameters record = pressRecord();
    const double lightBlack[3] = {30, 0, 0}; // Lr 30 above the dark limit 25
    record.referenceColor1.setValues(lightBlack);
    double redLch[3];
    nxoConvertColorimetric(nxoSigLab, record.primaryColorValues + 6, nxoSigLCh, redLch);
    // Cref = the largest primary chroma (the yellow's); the rotation grows
    // from Cref + 5 to Cref + 25 and is -3 at the red's hue.
    const double cref = std::hypot(-5, 92);
    const struct {
        double l, chroma, rotation;
    } cases[] = {
        {60, cref + 15, -1.5}, // half way up the ramp
        {60, cref + 30, -3},   // above it
        {60, cref, 0},         // below it
        {10, 40, 0},           // dark, but the black reference is darker still
    };
    for (const auto& c : cases) {
        const double h = redLch[2] * M_PI / 180;
        NxoColorValues colour = lab(c.l, c.chroma * std::cos(h), c.chroma * std::sin(h));
        NxoHuePreAdjustResult result;
        ASSERT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 4, 4.0, &result), nxoNoErr);
        EXPECT_NEAR(colour.v[0], c.l, 1e-6) << c.chroma;
        EXPECT_NEAR(chromaOf(colour), c.chroma, 1e-6) << c.chroma;
        EXPECT_NEAR(hueOf(colour), redLch[2] + c.rotation, 1e-6) << c.chroma;
        EXPECT_EQ(colour.v[9], 0.0);
        EXPECT_EQ(colour.v[8], 0.0);
    }
}

TEST(HuePreAdjust, LightnessShiftsBySegmentAndChroma)
{
    // Three inks with the three-channel variant: at hue 280 the shift is +5
    // for colours near the tent centred on L 5, in full above chroma 17.
    const struct {
        double hue, chroma;
        double lo, hi; // the rise of L against the same colour without the shift
    } cases[] = {{280, 20, 4.0, 5.0}, {150, 20, 0, 0}, {280, 6, 0, 0}, {280, 12.5, 1.5, 2.5}};
    for (const auto& c : cases) {
        double lightness[2] = {};
        for (int shift = 0; shift < 2; ++shift) {
            TestChartDataParameters record = pressRecord();
            record.secondBlockOn = shift;
            record.secondInt = 1;
            const double h = c.hue * M_PI / 180;
            NxoColorValues colour = lab(5.2, c.chroma * std::cos(h), c.chroma * std::sin(h));
            NxoHuePreAdjustResult result;
            ASSERT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 3, 3.0, &result), nxoNoErr);
            lightness[shift] = colour.v[0];
        }
        const double rise = lightness[1] - lightness[0];
        EXPECT_GE(rise, c.lo - 1e-9) << c.hue << " " << c.chroma;
        EXPECT_LE(rise, c.hi + 1e-9) << c.hue << " " << c.chroma;
    }
}

TEST(HuePreAdjust, PrimariesSetTheMarkers)
{
    struct Case {
        const char* what;
        double red[3];
        double richBlack, blackInk, cyanBlack;
        int inks;
        double kind;
        double marker8;
    };
    const Case cases[] = {
        {"ordinary press", {47, 70, 50}, 8, 16, 22, 4, 3, 0},
        {"strong red, four inks", {50, 60, 20}, 8, 16, 30, 4, 3, -7},
        {"strong red, C+K60 too dark", {50, 60, 20}, 8, 16, 22, 4, 3, 0},
        {"strong red, three inks", {50, 70, 20}, 8, 16, 0, 3, 3, -7},
        {"weak black", {47, 70, 50}, 15, 14, 22, 4, 3, -6},
        {"weak black, kind 4", {47, 70, 50}, 15, 14, 22, 4, 4, 0},
        {"strong red, kind 4", {50, 60, 20}, 8, 16, 30, 4, 4, 0},
    };
    for (const Case& c : cases) {
        TestChartDataParameters record = pressRecord();
        for (int j = 0; j < 3; ++j)
            record.primaryColorValues[6 + j] = c.red[j];
        record.primaryColorValues[21] = c.richBlack;
        record.primaryColorValues[24] = c.blackInk;
        record.primaryColorValues[27] = c.cyanBlack;
        NxoColorValues colour = lab(60, 10, 10);
        NxoHuePreAdjustResult result;
        ASSERT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, c.inks, c.kind, &result), nxoNoErr) << c.what;
        EXPECT_EQ(colour.v[8], c.marker8) << c.what;
    }
}

TEST(HuePreAdjust, ConvertsAnotherColorimetricSignatureAndBack)
{
    const TestChartDataParameters record = pressRecord();
    NxoColorValues inLab = lab(50, 30, 20);
    NxoColorValues inXYZ{};
    nxoConvertColorimetric(nxoSigLab, inLab.v, nxoSigXYZ, inXYZ.v);
    NxoHuePreAdjustResult a, b;
    ASSERT_EQ(nxoHuePreAdjust(&inLab, nxoSigLab, &record, 3, 3.0, &a), nxoNoErr);
    ASSERT_EQ(nxoHuePreAdjust(&inXYZ, nxoSigXYZ, &record, 3, 3.0, &b), nxoNoErr);
    double back[3];
    nxoConvertColorimetric(nxoSigXYZ, inXYZ.v, nxoSigLab, back);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], inLab.v[c], 1e-6);
}

TEST(HuePreAdjust, RefusesBadInputAndLeavesTheColour)
{
    const TestChartDataParameters record = pressRecord();
    NxoHuePreAdjustResult result;
    NxoColorValues colour = lab(50, NAN, 0);
    EXPECT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 4, 3.0, &result), nxoErrBadArgument);
    colour = lab(50, 10, 0);
    EXPECT_EQ(nxoHuePreAdjust(&colour, nxoSigCMYK, &record, 4, 3.0, &result), 20704);
    EXPECT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, &record, 5, 3.0, &result), nxoErrBadArgument);
    EXPECT_EQ(nxoHuePreAdjust(&colour, nxoSigLab, nullptr, 4, 3.0, &result), nxoErrBadArgument);
    EXPECT_EQ(colour.v[1], 10.0);
}

} // namespace
