// Colour-space converters: the default conversion with its synthetic
// reference spectra, the registry by file name and profile converters.
#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartTextWriter.h"
#include "charts/NxoColorConverters.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <unistd.h>

namespace {

TEST(NxoColorConverters, SyntheticEntriesComeBackWhole)
{
    nxo::ColorSpaceConverter* converter = nxoDefaultColorConverter();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->intermediateSignature(nxoSigRGB), nxoSigXYZ);
    for (int entry : {555, 999, 900, 123}) {
        NxoChartColor spectrum{nxoSigSpectrum, {}};
        nxo::syntheticReferenceSpectrum(entry, spectrum.values);
        NxoChartColor xyz{nxoSigXYZ, {}};
        ASSERT_EQ(converter->convert(xyz, spectrum), 0);
        NxoChartColor back{nxoSigSpectrum, {}};
        ASSERT_EQ(converter->convert(back, xyz), 0);
        for (int s = 0; s < 36; ++s)
            EXPECT_NEAR(back.values[s], spectrum.values[s], 1e-9) << entry << " band " << s;
    }
    NxoChartColor peak{nxoSigSpectrum, {}};
    nxo::syntheticReferenceSpectrum(900, peak.values);
    EXPECT_EQ(peak.values[0], 0.0);
    EXPECT_EQ(peak.values[18], 1.0);
    EXPECT_EQ(peak.values[35], 0.0);

    NxoChartColor black{nxoSigXYZ, {}};
    NxoChartColor spectrum{nxoSigSpectrum, {}};
    ASSERT_EQ(converter->convert(spectrum, black), 0);
    for (double band : spectrum.values)
        EXPECT_EQ(band, 0.0);
}

TEST(NxoColorConverters, SpectraStayInRangeAndMatchTheirColour)
{
    nxo::ColorSpaceConverter* converter = nxoDefaultColorConverter();
    const double labs[][3] = {{50, 20, -30}, {95, 0, 0}, {30, 60, 40}, {70, -50, 60}, {100, 120, -120}};
    for (const auto& lab : labs) {
        NxoChartColor source{nxoSigLab, {lab[0], lab[1], lab[2]}};
        NxoChartColor spectrum{nxoSigSpectrum, {}};
        ASSERT_EQ(converter->convert(spectrum, source), 0);
        for (double band : spectrum.values) {
            EXPECT_GE(band, 0.0);
            EXPECT_LE(band, 1.0);
        }
    }
    // A reachable colour is met closely.
    NxoChartColor grey{nxoSigLab, {60, 2, 3}};
    NxoChartColor spectrum{nxoSigSpectrum, {}};
    ASSERT_EQ(converter->convert(spectrum, grey), 0);
    double lab[3];
    nxoSpectrumToColorUnder(spectrum.values, nullptr, nullptr, nxoSigLab, lab);
    EXPECT_NEAR(lab[0], 60, 0.5);
    EXPECT_NEAR(lab[1], 2, 0.5);
    EXPECT_NEAR(lab[2], 3, 0.5);

    // The data set's addColor reaches the converter for spectral sets.
    TestChartDataImplementation* set = nxoCreateChartData(nxoSigSpectrum, 0, 1);
    set->enlarge(1);
    ASSERT_EQ(set->addColor(grey), 0);
    double stored[36];
    set->getValuesAny(0, stored);
    EXPECT_DOUBLE_EQ(stored[10], spectrum.values[10]);
    nxoDeleteChartData(set);
}

TEST(NxoColorConverters, RegistryByFileName)
{
    EXPECT_EQ(nxoColorConverterForFile(nullptr), nxoDefaultColorConverter());
    EXPECT_EQ(nxoColorConverterForFile(""), nxoDefaultColorConverter());
    EXPECT_EQ(nxoColorConverterForFile(std::string(1100, 'x').c_str()), nullptr);

    // A chart of reference spectra becomes the converter's table.
    TestChartDataImplementation* set = nxoCreateChartData(nxoSigSpectrum, 2, 2);
    double flat[36];
    for (double& band : flat)
        band = 0.4;
    set->setValuesAny(1, flat);
    const std::string path = ::testing::TempDir() + "/converter_spectra.txt";
    ASSERT_EQ(nxoSaveChartText(set, nullptr, path.c_str()), 0);
    nxoDeleteChartData(set);
    nxo::ColorSpaceConverter* converter = nxoColorConverterForFile(path.c_str());
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(nxoColorConverterForFile(path.c_str()), converter);
    auto* tables = dynamic_cast<nxo::DefaultColorSpaceConverter*>(converter);
    ASSERT_NE(tables, nullptr);
    ASSERT_NE(tables->spectra(), nullptr);
    EXPECT_EQ(tables->spectra()->count(), 2);
    // A profile converter asked for under that name is the registered one.
    EXPECT_EQ(nxoRGBProfileConverterForFile(path.c_str(), nullptr), converter);
    unlink(path.c_str());

    nxo::ColorSpaceConverter* missing = nxoColorConverterForFile("/nonexistent/spectra.txt");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(dynamic_cast<nxo::DefaultColorSpaceConverter*>(missing)->spectra(), nullptr);
}

TEST(NxoColorConverters, ProfileConverterFollowsLittleCms)
{
    EXPECT_EQ(nxoRGBProfileConverterForFile("/nonexistent/profile.icc", nullptr), nullptr);
    EXPECT_EQ(nxoRGBProfileConverterForFile("/nonexistent/profile.icc", nullptr), nullptr);

    const std::string path = ::testing::TempDir() + "/converter_srgb.icc";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, path.c_str()));
    nxo::ColorSpaceConverter* converter = nxoRGBProfileConverterForFile(path.c_str(), nullptr);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(nxoRGBProfileConverterForFile(path.c_str(), nullptr), converter);

    // The oracle reads the stored profile too (its tags are rounded to 16.16).
    cmsHPROFILE stored = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM oracle =
        cmsCreateTransform(stored, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    const double rgb[][3] = {{255, 0, 0}, {10, 200, 90}, {128, 128, 128}};
    for (const auto& c : rgb) {
        NxoChartColor device{nxoSigRGB, {c[0], c[1], c[2]}};
        NxoChartColor result{nxoSigLab, {}};
        ASSERT_EQ(converter->convert(result, device), 0);
        const double in[3] = {c[0] / 255, c[1] / 255, c[2] / 255};
        cmsCIELab expected;
        cmsDoTransform(oracle, in, &expected, 1);
        EXPECT_NEAR(result.values[0], expected.L, 1e-4); // LittleCMS works in float
        EXPECT_NEAR(result.values[1], expected.a, 1e-4);
        EXPECT_NEAR(result.values[2], expected.b, 1e-4);
        NxoChartColor back{nxoSigRGB, {}};
        ASSERT_EQ(converter->convert(back, result), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.values[k], c[k], 0.05);
    }
    cmsDeleteTransform(oracle);
    cmsCloseProfile(lab);
    cmsCloseProfile(stored);
    cmsCloseProfile(srgb);
    unlink(path.c_str());
}

} // namespace
