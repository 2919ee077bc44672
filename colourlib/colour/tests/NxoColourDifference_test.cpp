// Colour differences: CIE 1976, CIE94 and CMC with their asymmetry, the
// conversions before them, bad values, and the colour-inconstancy index.
#include "colour/NxoColourDifference.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectralData.h"
#include "colour/NxoStandardIlluminants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A pair with equal lightness that differs only in a and b, so the lightness weight has no effect
// on it.
const double labA[3] = {50, 2.6772, -79.7751};
const double labB[3] = {50, 0, -82.7485};

TEST(NxoColourDifference, EqualColoursAndUnknownTypes)
{
    const double lab[3] = {61.3, 3.7, -5.4};
    // Each of types 0 to 3 gives exactly 0 for identical colours, both as a plain and as a squared
    // difference.
    for (int type = 0; type <= 3; ++type) {
        EXPECT_EQ(nxoColorDifference(type, nxoSigLab, lab, lab), 0.0) << type;
        EXPECT_EQ(nxoColorDifferenceSquared(type, nxoSigLab, lab, lab), 0.0) << type;
    }
    // Types outside 0 to 3 give 0 rather than an error, even for colours that differ.
    for (int type : {-1, 4, 99}) {
        EXPECT_EQ(nxoColorDifference(type, nxoSigLab, labA, labB), 0.0) << type;
        EXPECT_EQ(nxoColorDifferenceSquared(type, nxoSigLab, labA, labB), 0.0) << type;
    }
}

TEST(NxoColourDifference, WorkedValues)
{
    const double grey[3] = {50, 0, 0};
    const double coloured[3] = {50, 3, 4};
    // From grey to (50, 3, 4) the distance is √(9 + 16) = 5.
    EXPECT_DOUBLE_EQ(nxoColorDifference(0, nxoSigLab, grey, coloured), 5.0);
    EXPECT_DOUBLE_EQ(nxoColorDifferenceSquared(0, nxoSigLab, grey, coloured), 25.0);
    // The grey reference has chroma 0, which is why its weights reduce to 1 and CIE94 equals the
    // plain distance.
    EXPECT_DOUBLE_EQ(nxoColorDifference(1, nxoSigLab, grey, coloured), 5.0); // SC = SH = 1
    EXPECT_DOUBLE_EQ(nxoDistance3(grey, coloured), 5.0);

    // A pair written out by hand from the formulas (CIE94 1.3950, CMC 1.7387).
    EXPECT_NEAR(nxoCIE94(nxoSigLab, labA, labB), 1.3950388678587375, 1e-12);
    EXPECT_NEAR(nxoCMC11(nxoSigLab, labA, labB), 1.738736105726153, 1e-12);
    // The lightness difference of labA and labB is 0, so CMC 2:1 equals CMC 1:1.
    EXPECT_NEAR(nxoCMC21(nxoSigLab, labA, labB), 1.738736105726153, 1e-12); // no lightness difference
    // Type 2 gives the CMC 1:1 value.
    EXPECT_NEAR(nxoColorDifference(2, nxoSigLab, labA, labB), 1.738736105726153, 1e-12);
    const double c[3] = {61.2901, 3.7196, -5.3901};
    const double d[3] = {61.4292, 2.248, -4.962};
    EXPECT_NEAR(nxoCIE94(nxoSigLab, c, d), 1.297957868663789, 1e-12);
    EXPECT_NEAR(nxoCMC11(nxoSigLab, c, d), 1.7683806077396211, 1e-12);
    EXPECT_NEAR(nxoColorDifference(3, nxoSigLab, c, d), 1.7655589559175304, 1e-12);
    // kL = 2 quarters the lightness term (SL = 1).
    const double dL2 = (c[0] - d[0]) * (c[0] - d[0]);
    // SL = 1, so kL = 2 turns the lightness term dL² into dL²/4, taking 0.75·dL² off the default.
    EXPECT_NEAR(nxoCIE94Squared(nxoSigLab, c, d, 2, 1, 1), nxoCIE94SquaredDefault(nxoSigLab, c, d) - 0.75 * dL2, 1e-12);
    // Weights of 1, 1, 1 reproduce the default CIE94.
    EXPECT_NEAR(nxoCIE94Weighted(nxoSigLab, c, d, 1, 1, 1), nxoCIE94(nxoSigLab, c, d), 1e-15);
}

TEST(NxoColourDifference, ReferenceIsTheFirstColour)
{
    // The reference's chroma sets the weights: swapping changes CIE94 and CMC.
    EXPECT_NEAR(nxoCIE94(nxoSigLab, labB, labA), 1.3652852213587945, 1e-12);
    // With labB as reference, its chroma of 82.7485 instead of labA's ≈ 79.82 enlarges the chroma
    // and hue weights, and the difference shrinks (CIE94 1.3950 → 1.3653).
    EXPECT_NEAR(nxoCMC11(nxoSigLab, labB, labA), 1.701405870833542, 1e-12);
    EXPECT_NE(nxoCMC21(nxoSigLab, labA, labB), nxoCMC21(nxoSigLab, labB, labA));
    // CIE 1976 has no reference weights, so it is symmetric.
    EXPECT_EQ(nxoColorDifference(0, nxoSigLab, labA, labB), nxoColorDifference(0, nxoSigLab, labB, labA));
}

TEST(NxoColourDifference, OtherSignaturesGoThroughCIELAB)
{
    // Measuring the XYZ forms must match measuring in Lab for every type, which shows that other
    // signatures are converted to Lab first.
    double xyzA[3], xyzB[3];
    nxoConvertColorimetric(nxoSigLab, labA, nxoSigXYZ, xyzA);
    nxoConvertColorimetric(nxoSigLab, labB, nxoSigXYZ, xyzB);
    for (int type = 0; type <= 3; ++type)
        EXPECT_NEAR(nxoColorDifference(type, nxoSigXYZ, xyzA, xyzB), nxoColorDifference(type, nxoSigLab, labA, labB),
                    1e-9)
            << type;
    // Euclidean in another space: XYZ itself.
    EXPECT_NEAR(nxoDifferenceIn(nxoSigLab, labA, labB, nxoSigXYZ), nxoDistance3(xyzA, xyzB), 1e-12);
    // The last argument names the space the Euclidean distance is taken in, here XYZ and then Lab.
    EXPECT_NEAR(nxoDifferenceSquaredIn(nxoSigXYZ, xyzA, xyzB, nxoSigLab), std::pow(nxoDistance3(labA, labB), 2), 1e-9);
    // A signature the hub does not know is taken as it is.
    const double rgbA[3] = {50, 0, 0}, rgbB[3] = {50, 3, 4};
    // The three values are used as Lab directly, giving 5 for the (0, 3, 4) offset.
    EXPECT_DOUBLE_EQ(nxoColorDifference(0, nxoSigRGB, rgbA, rgbB), 5.0);
}

TEST(NxoColourDifference, BadValues)
{
    // Far outside the gamut: finite.
    const double far[3] = {1e6, -4e5, 9e5};
    // Finite in both orders, so neither the reference nor the sample may push the weights to
    // infinity.
    for (int type = 0; type <= 3; ++type) {
        EXPECT_TRUE(std::isfinite(nxoColorDifference(type, nxoSigLab, far, labA))) << type;
        EXPECT_TRUE(std::isfinite(nxoColorDifference(type, nxoSigLab, labA, far))) << type;
    }
    // NaN or an overflow: "as far apart as can be", never NaN.
    const double nan[3] = {50, NAN, 0};
    // Squaring 1e300 overflows to infinity, which, like a NaN, is reported as
    // nxoDifferenceUnknown.
    const double huge[3] = {1e300, 1e300, -1e300};
    for (int type = 0; type <= 3; ++type) {
        EXPECT_EQ(nxoColorDifference(type, nxoSigLab, nan, labA), nxoDifferenceUnknown) << type;
        EXPECT_EQ(nxoColorDifferenceSquared(type, nxoSigLab, labA, nan), nxoDifferenceUnknown) << type;
        EXPECT_EQ(nxoColorDifference(type, nxoSigLab, huge, labA), nxoDifferenceUnknown) << type;
    }
    EXPECT_EQ(nxoDifferenceIn(nxoSigXYZ, nan, labA, nxoSigLab), nxoDifferenceUnknown);
}

TEST(NxoColourDifference, ColourInconstancy)
{
    double reflectance[nxoSpectrumBands];
    // Reflectance rising linearly from 0.2 at band 0, reaching 0.8 at band 35.
    for (int i = 0; i < nxoSpectrumBands; ++i)
        reflectance[i] = 0.2 + 0.6 * i / 35.0; // reddish
    // Rows 1 and 2 of the illuminant table, used below under the names d65 and a.
    const double* d65 = nxoStandardIlluminantSpectra[1];
    const double* a = nxoStandardIlluminantSpectra[2];
    // Identical lights give 0 in either mode; the last argument selects the squared form, as its
    // square root is taken below.
    EXPECT_NEAR(nxoColorInconstancyIndex(reflectance, d65, d65, nullptr, nullptr, false), 0.0, 1e-12);
    EXPECT_NEAR(nxoColorInconstancyIndex(reflectance, d65, d65, nullptr, nullptr, true), 0.0, 1e-12);
    const double plain = nxoColorInconstancyIndex(reflectance, d65, a, nullptr, nullptr, false);
    EXPECT_GT(plain, 0.1);
    const double squared = nxoColorInconstancyIndex(reflectance, d65, a, nullptr, nullptr, true);
    EXPECT_GT(squared, 0.0);
    // A perfect grey stays grey under CAT02 whatever the light.
    double grey[nxoSpectrumBands];
    for (double& v : grey)
        v = 0.4;
    // A flat reflectance of 0.4 gives 0 within 1e-9 with null matrices, under the default
    // adaptation.
    EXPECT_NEAR(nxoColorInconstancyIndex(grey, d65, a, nullptr, nullptr, false), 0.0, 1e-9);
    // With matrices: the identity under D50 and D50 again.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Identity matrices with D50 on both sides give 0 as well.
    EXPECT_NEAR(nxoColorInconstancyIndex(reflectance, nxoD50Spectrum, nxoD50Spectrum, identity, identity, false), 0.0,
                1e-12);

    double dark[nxoSpectrumBands] = {};
    // An all-zero light, a null reflectance or a null light all give −1.
    EXPECT_EQ(nxoColorInconstancyIndex(reflectance, d65, dark, nullptr, nullptr, false), -1.0);
    EXPECT_EQ(nxoColorInconstancyIndex(nullptr, d65, a, nullptr, nullptr, false), -1.0);
    EXPECT_EQ(nxoColorInconstancyIndex(reflectance, nullptr, a, nullptr, nullptr, true), -1.0);
}

TEST(NxoColourDifference, MetamerismIndexTakesBothLightsInOneArray)
{
    double reflectance[nxoSpectrumBands];
    for (int i = 0; i < nxoSpectrumBands; ++i)
        reflectance[i] = 0.2 + 0.6 * i / 35.0;
    // Both spectra lie back to back: the first nxoSpectrumBands values are the first light, the
    // rest the second.
    double lights[2 * nxoSpectrumBands];
    std::copy(nxoStandardIlluminantSpectra[1], nxoStandardIlluminantSpectra[1] + nxoSpectrumBands, lights);
    std::copy(nxoStandardIlluminantSpectra[2], nxoStandardIlluminantSpectra[2] + nxoSpectrumBands,
              lights + nxoSpectrumBands);
    const double* d65 = lights;
    const double* a = lights + nxoSpectrumBands;

    // Euclidean: the root of the squared index; otherwise the default difference.
    EXPECT_NEAR(nxoMetamerismIndex(reflectance, lights, nullptr, true),
                std::sqrt(nxoColorInconstancyIndex(reflectance, d65, a, nullptr, nullptr, true)), 1e-12);
    // With true the index is the square root of the squared inconstancy index; with false it
    // equals the default inconstancy index.
    EXPECT_EQ(nxoMetamerismIndex(reflectance, lights, nullptr, false),
              nxoColorInconstancyIndex(reflectance, d65, a, nullptr, nullptr, false));
    // The matrices one after the other, the first for the first light.
    double scaling[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Both halves now hold D50, so with two identity matrices the index is 0.
    std::copy(nxoD50Spectrum, nxoD50Spectrum + nxoSpectrumBands, lights);
    std::copy(nxoD50Spectrum, nxoD50Spectrum + nxoSpectrumBands, lights + nxoSpectrumBands);
    EXPECT_NEAR(nxoMetamerismIndex(reflectance, lights, scaling, true), 0.0, 1e-12);
    // Element 9 is the first entry of the second matrix, so only the second light's X is scaled,
    // and the index rises above 1.
    scaling[9] = 0.5; // the second light's X halved
    EXPECT_GT(nxoMetamerismIndex(reflectance, lights, scaling, true), 1.0);

    // A null lights array or a null reflectance gives −1.
    EXPECT_EQ(nxoMetamerismIndex(reflectance, nullptr, nullptr, true), -1.0);
    EXPECT_EQ(nxoMetamerismIndex(nullptr, lights, nullptr, false), -1.0);
}

} // namespace
