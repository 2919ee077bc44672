// Whole-set analysis and conversion against the colour-science functions.
#include "charts/NxoChartAnalysis.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectralData.h"
#include "colour/NxoWhitePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Routes unique_ptr destruction through nxoDeleteChartData, so every set a test makes is released
// on each way out of the test, a failed ASSERT included.
struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

TEST(NxoChartAnalysis, CornersOfSolidCmykPatches)
{
    const double patches[][4] = {{0, 0, 0, 0},     {100, 100, 100, 100}, {0, 100, 100, 0}, {100, 0, 100, 0},
                                 {100, 100, 0, 0}, {100, 0, 0, 0},       {0, 100, 0, 0},   {0, 0, 100, 0}};
    // The set starts empty; the nine it is enlarged to are the eight solids below plus the paper
    // patch appended after the first checks.
    SetPtr set(nxoCreateChartData(nxoSigCMYK, 0, 1));
    set->enlarge(9);
    for (const auto& p : patches)
        set->appendValues(p);
    // White is the all-zero patch 0 and black the all-100 patch 1. Red is the M+Y solid (0, 100,
    // 100, 0) at index 2, and cyan is C alone at index 5.
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerWhite), 0);
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerBlack), 1);
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerRed), 2);
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerCyan), 5);
    const double paper[4] = {0, 0, 0, 0};
    set->appendValues(paper);
    // corners_ caches each corner's index. -1 marks it as not worked out, so the next query
    // searches again and sees the new patch 8.
    EXPECT_EQ(set->corners_[nxoCornerWhite], -1);                 // adding cleared the cache
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerWhite), 0); // the first of equal patches
}

TEST(NxoChartAnalysis, LabCornersUseNxoxAndChroma)
{
    // Worked black: patch 2 (L 10, C 40) scores 100 - 10 - 20 = 70, and patch 3 (L 12, C 0) scores
    // 88. The chroma term makes the slightly lighter neutral patch the black corner.
    const double patches[][3] = {{50, 0, 0}, {95, 0, 0}, {10, 40, 0}, {12, 0, 0}};
    SetPtr set(nxoCreateChartData(nxoSigLab, 4, 2));
    double bestWhite = -1;
    int white = -1;
    double bestBlack = -1e9;
    int black = -1;
    for (int i = 0; i < 4; ++i) {
        set->setValues(std::int16_t(i), patches[i]);
        double nxox[3];
        double lch[3];
        nxoConvertColorimetric(nxoSigLab, patches[i], nxoSigNxox, nxox);
        nxoConvertColorimetric(nxoSigLab, patches[i], nxoSigLCh, lch);
        // The expected white is the patch with the largest squared length in Nxox space, and the
        // expected black is the one with the largest 100 - L - C/2.
        const double w = nxox[0] * nxox[0] + nxox[1] * nxox[1] + nxox[2] * nxox[2];
        const double b = 100 - lch[0] - 0.5 * lch[1];
        // Strict > keeps the first of equal scores.
        if (w > bestWhite)
            bestWhite = w, white = i;
        if (b > bestBlack)
            bestBlack = b, black = i;
    }
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerWhite), white);
    EXPECT_EQ(nxoChartCornerIndex(set.get(), nxoCornerBlack), black);
}

TEST(NxoChartAnalysis, SortMovesNamesAndIds)
{
    SetPtr set(nxoCreateChartData(nxoSigRGB, 4, 2));
    // Channel 0 holds 30, 10, 20, 10, with a tie between patches 1 and 3. Channel 1 holds each
    // patch's starting index, so its move can be traced.
    const double first[4] = {30, 10, 20, 10};
    for (int i = 0; i < 4; ++i) {
        const double v[3] = {first[i], double(i), 0};
        set->setValues(std::int16_t(i), v);
        nxoSetChartPatchName(set.get(), i, std::to_string(i).c_str());
    }
    // Channel 10 lies past the three RGB channels, so the sort refuses it with nxoErrChartIndex.
    EXPECT_EQ(nxoSortChartData(set.get(), 10, 0), nxoErrChartIndex);
    // Sorting on channel 0 orders 10, 10, 20, 30, which are starting patches 1, 3, 2 and 0.
    ASSERT_EQ(nxoSortChartData(set.get(), 0, 0), 0);
    const char* expected[4] = {"1", "3", "2", "0"}; // the bubble sort keeps equal patches in order
    for (int i = 0; i < 4; ++i) {
        char name[8];
        nxoChartPatchName(set.get(), i, name, sizeof name);
        EXPECT_STREQ(name, expected[i]);
        double v[3];
        set->getValues(std::int16_t(i), v);
        // Values, names and ids move together. Channel 1 still equals the name, and the id is the
        // starting index + 1.
        EXPECT_EQ(v[1], std::stod(expected[i]));
        std::int32_t id = 0;
        nxoChartPatchId(set.get(), i, &id);
        EXPECT_EQ(id, std::stoi(expected[i]) + 1);
    }
    // After the first sort, channel 1 reads 1, 3, 2, 0. Sorting on channel 1 brings the patch
    // holding 0 to the front.
    ASSERT_EQ(nxoSortChartData(set.get(), 1, 1), 0);
    double v[3];
    set->getValues(0, v);
    EXPECT_EQ(v[1], 0.0);
}

TEST(NxoChartAnalysis, SpectralSetsToColourAndDensity)
{
    SetPtr set(nxoCreateChartData(nxoSigSpectrum, 2, 2));
    double grey[36];
    double ramp[36];
    for (int i = 0; i < 36; ++i) {
        grey[i] = 0.5;
        // The reflectance rises from 0.05 to 0.75 over the 36 bands, so its colour differs from
        // the flat grey patch.
        ramp[i] = 0.05 + 0.02 * i;
    }
    set->setValuesAny(0, grey);
    set->setValuesAny(1, ramp);
    nxoSetChartPatchName(set.get(), 1, "ramp");
    set->setKeyword("ORIGINATOR", "test");
    // The spectral conversion does not accept RGB as a target and answers null instead of a set.
    EXPECT_EQ(nxoConvertSpectralChart(set.get(), nxoSigRGB), nullptr);
    SetPtr lab(nxoConvertSpectralChart(set.get(), nxoSigLab));
    ASSERT_TRUE(lab);
    double expected[3];
    // Null illuminant and null weights take the function's defaults, and the set conversion must
    // match them exactly.
    nxoSpectrumToColorUnder(ramp, nullptr, nullptr, nxoSigLab, expected);
    double got[3];
    lab->getValues(1, got);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(got[k], expected[k]);
    // The converted set keeps the source's patch names and keywords.
    char name[16];
    nxoChartPatchName(lab.get(), 1, name, sizeof name);
    EXPECT_STREQ(name, "ramp");
    EXPECT_STREQ(lab->keyword("ORIGINATOR", ""), "test");

    SetPtr dens(nxoConvertSpectralChart(set.get(), nxoSigDensity));
    ASSERT_TRUE(dens);
    double densities[4];
    double expectedDensities[4];
    dens->getValues(0, densities);
    // Density gives four values a patch, computed here from the grey spectrum for comparison.
    nxoSpectrumToDensity(grey, nullptr, expectedDensities);
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(densities[k], expectedDensities[k]);

    SetPtr adapted(nxoConvertSpectralChartDataAdapted(set.get(), nxoD50Spectrum, nullptr, nxoSigXYZ));
    ASSERT_TRUE(adapted);
    nxoSpectrumToColorAdapted(ramp, nxoD50Spectrum, &nxoDefaultWeightSet, nxoSigXYZ, expected);
    adapted->getValues(1, got);
    // Only Y is checked, within 1e-9, against the default weight set under D50.
    EXPECT_NEAR(got[1], expected[1], 1e-9);

    // A spectral set through the whole-set conversion passes XYZ under D50.
    ASSERT_EQ(nxoConvertChartData(set.get(), nxoSigXYZ, nullptr), 0);
    // nxoConvertChartData replaced the spectral values in place, so the set itself now holds XYZ
    // and keeps its names.
    set->getValues(1, got);
    double xyz[3];
    nxoSpectrumToXYZ(ramp, nullptr, nullptr, xyz, nullptr);
    EXPECT_DOUBLE_EQ(got[1], xyz[1]);
    nxoChartPatchName(set.get(), 1, name, sizeof name);
    EXPECT_STREQ(name, "ramp");
}

TEST(NxoChartAnalysis, RangeIlluminationAndPrimaries)
{
    SetPtr set(nxoCreateChartData(nxoSigCMYK, 3, 3));
    const double values[3][4] = {{100, 100, 0, 0}, {0, 0, 0, 100}, {5, 50, 7, 1}};
    for (int i = 0; i < 3; ++i)
        set->setValues(std::int16_t(i), values[i]);
    double lo[4];
    double hi[4];
    // The range is the minimum and maximum of each channel over all patches. Channel 1 holds 100,
    // 0 and 50, so lo is 0 and hi is 100.
    ASSERT_EQ(nxoChartValueRange(set.get(), lo, hi), 0);
    EXPECT_EQ(lo[1], 0.0);
    EXPECT_EQ(hi[1], 100.0);
    SetPtr empty(nxoCreateChartData(nxoSigCMYK, 0, 1));
    // A set with no patches has no range, so the call returns nxoErrChartIndex.
    EXPECT_EQ(nxoChartValueRange(empty.get(), lo, hi), nxoErrChartIndex);

    // Only patch 0 of the measurement gets values. Patches 1 and 2 keep the zeros a new set starts
    // with.
    SetPtr measured(nxoCreateChartData(nxoSigLab, 3, 3));
    const double lab[3] = {30, 20, -50};
    measured->setValues(0, lab);
    // Each primary pairs a CMYK set patch's device values with the measured values of the same
    // patch. They are stored in the measured set's parameters, four device values and three colour
    // values a slot.
    ASSERT_EQ(nxoFindChartPrimaries(measured.get(), set.get()), 0);
    const TestChartDataParameters* p = measured->parameters();
    EXPECT_EQ(p->primaryDeviceValues[0], 100.0); // (100, 100, 0, 0) first
    EXPECT_EQ(p->primaryDeviceValues[1], 100.0);
    EXPECT_EQ(p->primaryColorValues[0], 30.0);
    EXPECT_EQ(p->primaryColorValues[2], -50.0);
    // Slot 8 starts at 8 * 4 in the device array and at 8 * 3 in the colour array. It holds K100,
    // which is patch 1, never set, so its L is 0.
    EXPECT_EQ(p->primaryDeviceValues[8 * 4 + 3], 100.0); // (0, 0, 0, 100)
    EXPECT_EQ(p->primaryColorValues[8 * 3], 0.0);        // patch 1 of the measurement
    EXPECT_EQ(nxoFindChartPrimaries(measured.get(), nullptr), nxoErrBadArgument);

    double spectrum[36];
    for (double& band : spectrum)
        band = 42;
    // The illuminant is 36 bands of 42. Reading it back answers 1 while it is set and 0 after it
    // is cleared.
    ASSERT_EQ(nxoSetChartIllumination(measured.get(), "Lamp", spectrum), 0);
    double found[36] = {};
    EXPECT_EQ(nxoChartIlluminantSpectrum(measured.get(), found), 1);
    EXPECT_EQ(found[20], 42.0);
    ASSERT_EQ(nxoClearChartIllumination(measured.get()), 0);
    EXPECT_EQ(nxoChartIlluminantSpectrum(measured.get(), found), 0);
    EXPECT_EQ(nxoChartEmissionData(measured.get()), nullptr);
}

TEST(NxoChartAnalysis, RelativeToWhiteMapsTheIlluminantWhite)
{
    SetPtr set(nxoCreateChartData(nxoSigXYZ, 1, 1));
    double white[3];
    // This is the XYZ of a perfect reflector under D50.
    nxoSpectrumToColorUnder(nxoUnitSpectrum, nxoD50Spectrum, nullptr, nxoSigXYZ, white);
    set->setValues(0, white);
    // Relative scaling must map that white onto the XYZ of Lab (100, 0, 0).
    ASSERT_EQ(nxoRelativeChartToWhite(set.get(), nxoD50Spectrum, nullptr), 0);
    double got[3];
    set->getValues(0, got);
    double pcs[3];
    const double labWhite[3] = {100, 0, 0};
    nxoConvertColorimetric(nxoSigLab, labWhite, nxoSigXYZ, pcs);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], pcs[k], 1e-9);
}

TEST(NxoChartAnalysis, AdaptToTheConnectionWhite)
{
    SetPtr set(nxoCreateChartData(nxoSigXYZ, 2, 2));
    const double d65[3] = {95.04, 100, 108.89};
    const double grey[3] = {20, 21, 22};
    set->setValues(0, d65);
    set->setValues(1, grey);
    double white[3] = {95.04, 100, 108.89};
    double matrix[9] = {};
    // Patch 0 is the source white itself. white is passed in as the source and comes back as the
    // destination white, and matrix receives the 3×3 adaptation that was used.
    ASSERT_EQ(nxoAdaptChartData(set.get(), NxoColorValues{{95.04, 100, 108.89}}, white, matrix, 1.0), 0);
    double got[3];
    set->getValues(0, got);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], nxoWhiteD50[k], 1e-9); // the source white goes to D50
        EXPECT_NEAR(white[k], nxoWhiteD50[k], 1e-9);
    }
    set->getValues(1, got);
    // The grey patch follows the first row of the returned matrix, read row by row.
    EXPECT_NEAR(got[0], matrix[0] * 20 + matrix[1] * 21 + matrix[2] * 22, 1e-9);

    // An unusable white leaves the set as it was.
    double before[3];
    set->getValues(1, before);
    // A Y of 0.1 is refused as unusable and a NaN as not finite. Neither call changes the set.
    EXPECT_EQ(nxoAdaptChartData(set.get(), NxoColorValues{{100, 0.1, 100}}, nullptr, nullptr, 1.0),
              nxoErrWhiteUnusable);
    EXPECT_EQ(nxoAdaptChartData(set.get(), NxoColorValues{{100, NAN, 100}}, nullptr, nullptr, 1.0),
              nxoErrWhiteNotFinite);
    set->getValues(1, got);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(got[k], before[k]);
}

} // namespace
