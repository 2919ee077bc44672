// The older appearance models: CIECAM97s and its viewing record, RLAB and
// LLAB: whites, blacks, round trips, the helpers and bad input.
#include "colour/NxoCiecam97s.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoRlabLlab.h"
#include "colour/NxoWhitePoints.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double d65[3] = {95.05, 100, 108.88};

NxoViewingConditions viewing(const double* white, double luminance, double background, int medium, int surround)
{
    NxoViewingConditions v;
    nxoSetViewingConditions(&v, white, luminance, background, medium, surround);
    return v;
}

TEST(NxoCiecam97s, Helpers)
{
    struct Case {
        double h, e;
    };
    for (const Case& c :
         {Case{20.14, 0.8}, Case{90, 0.7}, Case{164.25, 1.0}, Case{237.53, 1.2}, Case{0, 0.8565}, Case{360, 0.8565}})
        EXPECT_NEAR(nxoCiecam97sEccentricity(c.h), c.e, 1e-12) << c.h;

    const double zero[3] = {0, 0, 0};
    double out[3];
    nxoCiecam97sCompress(zero, 0.8, out);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(nxoCiecam97sExpand(1.0, 0.8), 0.0);
    const double responses[3] = {-35, 0.5, 80};
    nxoCiecam97sCompress(responses, 0.8, out);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(nxoCiecam97sExpand(out[i], 0.8), responses[i], 1e-9) << i;
    EXPECT_EQ(nxoSignOf(-0.0), 1.0);
    EXPECT_EQ(nxoSignOf(-2), -1.0);

    const double in[3] = {10, 20, 30}, white[3] = {50, 100, 200};
    nxoCiecam97sGains(in, white, 1.0, out);
    EXPECT_DOUBLE_EQ(out[0], 20);
    EXPECT_DOUBLE_EQ(out[2], 15);
    nxoCiecam97sGains(in, white, 0.0, out);
    EXPECT_DOUBLE_EQ(out[1], 20);

    NxoViewingConditions v = viewing(d65, 200, 20, 1, 2);
    double parameters[5], surround[3];
    nxoViewingToCiecam97s(&v, nxoWhiteD50, parameters, surround);
    EXPECT_EQ(parameters[0], 200);
    EXPECT_EQ(parameters[1], 96.42); // the given white, not the record's
    EXPECT_EQ(parameters[4], 20);
    EXPECT_EQ(surround[0], 0.59);
    EXPECT_EQ(surround[1], 0.95);
    EXPECT_EQ(surround[2], 0.9);
    v.surround = 1;
    nxoViewingToCiecam97s(&v, d65, parameters, surround);
    EXPECT_EQ(surround[0], 0.69);
    v.surround = 3;
    nxoViewingToCiecam97s(&v, d65, parameters, surround);
    EXPECT_EQ(surround[1], 0.8);
}

TEST(NxoCiecam97s, WhiteBlackAndRoundTrips)
{
    const NxoTriple white = nxoCiecam97sForward(95.05, 100, 108.88, 318.31, 95.05, 100, 108.88, 20, 0.69, 1, 1);
    EXPECT_NEAR(white[0], 100, 1e-9);
    EXPECT_LT(white[1], 0.1);
    const NxoTriple black = nxoCiecam97sForward(0, 0, 0, 318.31, 95.05, 100, 108.88, 20, 0.69, 1, 1);
    EXPECT_EQ(black[0], 0.0);
    EXPECT_NEAR(black[1], 0.0, 1e-9);

    const double samples[][3] = {{19.31, 23.93, 10.14}, {19.01, 20, 21.78}, {57.06, 43.06, 31.96}, {3.53, 6.56, 2.14},
                                 {41.2, 21.3, 1.9},     {35.8, 71.5, 11.9}, {18.0, 7.2, 95.0}};
    for (const auto& xyz : samples) {
        for (double La : {31.83, 318.31, 1000.0}) {
            const NxoTriple jch = nxoCiecam97sForward(xyz[0], xyz[1], xyz[2], La, 95.05, 100, 108.88, 20, 0.69, 1, 1);
            const NxoTriple back = nxoCiecam97sInverse(jch[0], jch[1], jch[2], La, 95.05, 100, 108.88, 20, 0.69, 1, 1);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[i], xyz[i], 2e-3 * xyz[1]) << xyz[0] << " " << La << " " << i;
        }
    }
}

TEST(NxoCiecam97s, Wrappers)
{
    const NxoViewingConditions v = viewing(nxoWhiteD50, 200, 20, 1, 1);
    double jch[3];
    const double labWhite[3] = {100, 0, 0};
    ASSERT_EQ(nxoAppearance97FromSignature(nxoSigLab, d65, labWhite, &v, jch), 0);
    EXPECT_NEAR(jch[0], 100, 1e-9); // CIELAB white is the given white
    const double lab[3] = {45, 30, -20};
    ASSERT_EQ(nxoAppearance97FromSignature(nxoSigLab, d65, lab, &v, jch), 0);
    double back[3];
    ASSERT_EQ(nxoAppearance97ToSignature(jch[0], jch[1], jch[2], &v, nxoSigLab, d65, back), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], lab[i], 0.05) << i;
    // XYZ is taken as it is, under the given white.
    const double xyz[3] = {95.05, 100, 108.88};
    ASSERT_EQ(nxoAppearance97FromSignature(nxoSigXYZ, d65, xyz, &v, jch), 0);
    EXPECT_NEAR(jch[0], 100, 1e-9);
}

TEST(NxoCiecam97s, BadInput)
{
    const NxoTriple dark = nxoCiecam97sForward(20, 20, 20, 31.83, 95, 0, 108, 20, 0.69, 1, 1);
    EXPECT_EQ(dark[0], 0.0);
    const NxoTriple nan = nxoCiecam97sForward(NAN, 20, 20, 31.83, 95, 100, 108, 20, 0.69, 1, 1);
    EXPECT_EQ(nan[2], 0.0);
    const NxoTriple noLight = nxoCiecam97sForward(20, 20, 20, 0, 95, 100, 108, 20, 0.69, 1, 1);
    EXPECT_TRUE(std::isfinite(noLight[0]) && std::isfinite(noLight[1]));
    // Darker than black: J = 0, nothing undefined.
    const NxoTriple negative = nxoCiecam97sForward(-5, -5, -5, 31.83, 95, 100, 108, 20, 0.69, 1, 1);
    EXPECT_EQ(negative[0], 0.0);
    EXPECT_TRUE(std::isfinite(negative[1]));
    const NxoTriple wild = nxoCiecam97sInverse(400, 900, 10, 31.83, 95, 100, 108, 20, 0.69, 1, 1);
    EXPECT_TRUE(std::isfinite(wild[0]) && std::isfinite(wild[1]) && std::isfinite(wild[2]));

    const NxoViewingConditions v = viewing(nxoWhiteD50, 200, 20, 1, 1);
    const double zeroY[3] = {95, 0, 100};
    const double lab[3] = {50, 10, 10};
    const double nanLab[3] = {50, NAN, 10};
    double out[3] = {7, 7, 7};
    EXPECT_EQ(nxoAppearance97FromSignature(nxoSigLab, zeroY, lab, &v, out), nxoErrAdaptation);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(nxoAppearance97FromSignature(nxoSigLab, d65, nanLab, &v, out), nxoErrBadArgument);
    EXPECT_EQ(nxoAppearance97ToSignature(50, NAN, 10, &v, nxoSigLab, d65, out), nxoErrBadArgument);
    EXPECT_EQ(nxoAppearance97ToSignature(50, 10, 10, nullptr, nxoSigLab, d65, out), nxoErrBadArgument);
}

TEST(NxoRlab, WhiteAndRoundTrips)
{
    // The record's white itself under D = 1: L = 100, a = b = 0 (the R
    // matrix's first row sums to 1.0001, hence the small a). Values are
    // relative to the connection white, whatever the signature.
    const NxoViewingConditions reflection = viewing(d65, 318.31, 20, 1, 1);
    double lab[3];
    ASSERT_EQ(nxoRlabForward(nxoSigXYZ, d65, nxoWhiteD50, &reflection, lab), 0);
    EXPECT_NEAR(lab[0], 100, 1e-9);
    EXPECT_NEAR(lab[1], 0, 0.02);
    EXPECT_NEAR(lab[2], 0, 1e-9);

    double sigma, factors[3];
    ASSERT_EQ(nxoRlabAdaptation(&reflection, d65, &sigma, factors), 0);
    EXPECT_DOUBLE_EQ(sigma, 1 / 2.3);

    const double samples[][3] = {{40, 30, -20}, {70, -40, 50}, {20, 5, 5}, {90, 0, 60}};
    for (int medium : {1, 2, 3})
        for (int surround : {1, 2, 3}) {
            const NxoViewingConditions v = viewing(d65, 100, 20, medium, surround);
            for (const auto& in : samples) {
                ASSERT_EQ(nxoRlabForward(nxoSigLab, nxoWhiteA, in, &v, lab), 0);
                double back[3];
                ASSERT_EQ(nxoRlabInverse(lab[0], lab[1], lab[2], &v, nxoSigLab, nxoWhiteA, back), 0);
                // The published inverse matrices carry four or five digits.
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(back[i], in[i], 0.01) << medium << surround << i;
            }
        }
}

TEST(NxoRlab, BadInput)
{
    const NxoViewingConditions v = viewing(d65, 318.31, 20, 1, 1);
    // Reference values below 0 count as 0: a saturated blue far outside.
    const double outside[3] = {-20, -10, 300};
    double lab[3];
    ASSERT_EQ(nxoRlabForward(nxoSigXYZ, d65, outside, &v, lab), 0);
    EXPECT_TRUE(std::isfinite(lab[0]) && std::isfinite(lab[1]) && std::isfinite(lab[2]));
    const double zeroY[3] = {95, 0, 100};
    const double cones0[3] = {0, 0, 0};
    const double nan[3] = {NAN, 1, 1};
    EXPECT_EQ(nxoRlabForward(nxoSigXYZ, zeroY, outside, &v, lab), nxoErrAdaptation);
    EXPECT_EQ(lab[0], 0.0);
    EXPECT_EQ(nxoRlabForward(nxoSigXYZ, d65, nan, &v, lab), nxoErrBadArgument);
    EXPECT_EQ(nxoRlabInverse(50, NAN, 0, &v, nxoSigXYZ, d65, lab), nxoErrBadArgument);
    const NxoViewingConditions dark = viewing(d65, 0, 20, 1, 1);
    EXPECT_EQ(nxoRlabForward(nxoSigXYZ, d65, outside, &dark, lab), nxoErrBadArgument);
    const NxoViewingConditions degenerate = viewing(cones0, 318.31, 20, 1, 1);
    EXPECT_EQ(nxoRlabForward(nxoSigXYZ, d65, outside, &degenerate, lab), nxoErrAdaptation);
}

TEST(NxoLlab, LightnessEndsAndSurrounds)
{
    for (int medium : {1, 2, 3})
        for (int surround : {1, 2, 3})
            for (double background : {0.0, 20.0, 100.0}) {
                const NxoViewingConditions v = viewing(d65, 318.31, background, medium, surround);
                double lch[3];
                const double black[3] = {0, 0, 0};
                ASSERT_EQ(nxoLlabForward(nxoSigXYZ, d65, black, &v, lch), 0);
                EXPECT_NEAR(lch[0], 0, 1e-9);
                // The white (values relative to the connection white) has
                // Yr = 100 up to the four-digit inverse matrix.
                ASSERT_EQ(nxoLlabForward(nxoSigXYZ, d65, nxoWhiteD50, &v, lch), 0);
                EXPECT_NEAR(lch[0], 100, 0.01);
            }
    double D, FS, FL, FC;
    const NxoViewingConditions transparency = viewing(d65, 100, 20, 2, 1);
    nxoLlabSurround(&transparency, &D, &FS, &FL, &FC);
    EXPECT_EQ(D, 1.0);
    EXPECT_EQ(FS, 5.0);
    EXPECT_EQ(FL, 1.0);
    EXPECT_EQ(FC, 1.1);
    const NxoViewingConditions darkTransparency = viewing(d65, 100, 20, 2, 3);
    nxoLlabSurround(&darkTransparency, &D, &FS, &FL, &FC);
    EXPECT_EQ(D, 0.7);
    EXPECT_EQ(FS, 4.0);
    const NxoViewingConditions display = viewing(d65, 100, 20, 3, 3);
    nxoLlabSurround(&display, &D, &FS, &FL, &FC);
    EXPECT_EQ(FS, 3.5);

    EXPECT_NEAR(nxoLlabLightnessFunction(0, 1 / 3.0), 4.0 / 29, 1e-15);
    EXPECT_NEAR(nxoLlabLightnessFunction(-1, 1 / 3.0), 4.0 / 29, 1e-15);
    EXPECT_NEAR(nxoLlabLightnessFunction(0.008856, 1 / 3.0), std::cbrt(0.008856), 1e-12);
    EXPECT_NEAR(nxoLlabLightnessFunction(0.5, 0.2), std::pow(0.5, 0.2), 1e-15);
}

TEST(NxoLlab, RoundTrips)
{
    const double samples[][3] = {{40, 30, -20}, {70, -40, 50}, {20, 5, 5}, {90, 0, 60}, {55, 60, 40}, {60, 20, -70}};
    for (const double* white : {d65, nxoWhiteD50, nxoWhiteA, nxoWhiteC}) {
        const NxoViewingConditions v = viewing(d65, 318.31, 20, 1, 1);
        for (const auto& in : samples) {
            double lch[3], back[3];
            ASSERT_EQ(nxoLlabForward(nxoSigLab, white, in, &v, lch), 0);
            ASSERT_EQ(nxoLlabInverse(lch[0], lch[1], lch[2], &v, nxoSigLab, white, back), 0);
            // The published inverse matrix carries four digits and the
            // nonlinear blue adaptation is undone approximately.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[i], in[i], 0.1) << white[0] << " " << in[0] << " " << i;
        }
    }
}

TEST(NxoLlab, BadInput)
{
    const NxoViewingConditions v = viewing(d65, 318.31, 20, 1, 1);
    double lch[3];
    const double zeroY[3] = {95, 0, 100};
    const double lab[3] = {50, 10, 10};
    EXPECT_EQ(nxoLlabForward(nxoSigLab, zeroY, lab, &v, lch), nxoErrAdaptation);
    const double nan[3] = {50, NAN, 10};
    EXPECT_EQ(nxoLlabForward(nxoSigLab, d65, nan, &v, lch), nxoErrBadArgument);
    EXPECT_EQ(lch[1], 0.0);
    const NxoViewingConditions dark = viewing(d65, 0, 20, 1, 1);
    EXPECT_EQ(nxoLlabForward(nxoSigLab, d65, lab, &dark, lch), nxoErrBadArgument);
    // Far outside the gamut: finite.
    const double far[3] = {100, 500, -500};
    ASSERT_EQ(nxoLlabForward(nxoSigLab, d65, far, &v, lch), 0);
    EXPECT_TRUE(std::isfinite(lch[1]));
    double back[3];
    EXPECT_EQ(nxoLlabInverse(-20, 10, 10, &v, nxoSigLab, d65, back), 0);
    EXPECT_TRUE(std::isfinite(back[0]));
}

} // namespace
