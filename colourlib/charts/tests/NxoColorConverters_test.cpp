// Colour-space converters: the default conversion with its synthetic
// reference spectra, the registry by file name and profile converters.
#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartTextWriter.h"
#include "charts/NxoColorConverters.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace {

// Builds a FixedColor of the given signature and copies the listed values into its data. std::copy
// has no bound, so callers keep the list within the colour's channels.
nxo::FixedColor colour(NxoSignature signature, std::initializer_list<double> values)
{
    nxo::FixedColor c(signature);
    std::copy(values.begin(), values.end(), c.data());
    return c;
}

TEST(NxoColorConverters, SyntheticEntriesComeBackWhole)
{
    // The default converter uses XYZ as the intermediate space for RGB.
    nxo::ColorSpaceConverter* converter = nxo::nxoDefaultColorConverter();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->intermediateSignature(nxoSigRGB), nxoSigXYZ);
    // Each synthetic reference spectrum goes to XYZ and back. The spectrum that returns must equal
    // the one generated, band for band within 1e-9.
    for (int entry : {555, 999, 900, 123}) {
        nxo::FixedColor spectrum(nxoSigSpectrum);
        nxo::syntheticReferenceSpectrum(entry, spectrum.data());
        nxo::FixedColor xyz(nxoSigXYZ);
        ASSERT_EQ(converter->convert(xyz, spectrum), 0);
        nxo::FixedColor back(nxoSigSpectrum);
        ASSERT_EQ(converter->convert(back, xyz), 0);
        for (int s = 0; s < 36; ++s)
            EXPECT_NEAR(back.data()[s], spectrum.data()[s], 1e-9) << entry << " band " << s;
    }
    // Entry 900 is a single peak: 0 at the first and last bands and 1 at band 18.
    nxo::FixedColor peak(nxoSigSpectrum);
    nxo::syntheticReferenceSpectrum(900, peak.data());
    EXPECT_EQ(peak.data()[0], 0.0);
    EXPECT_EQ(peak.data()[18], 1.0);
    EXPECT_EQ(peak.data()[35], 0.0);

    // A FixedColor created without values converts to an all-zero spectrum.
    nxo::FixedColor black(nxoSigXYZ);
    nxo::FixedColor spectrum(nxoSigSpectrum);
    ASSERT_EQ(converter->convert(spectrum, black), 0);
    for (int s = 0; s < 36; ++s)
        EXPECT_EQ(spectrum.data()[s], 0.0);
}

TEST(NxoColorConverters, SpectraStayInRangeAndMatchTheirColour)
{
    nxo::ColorSpaceConverter* converter = nxo::nxoDefaultColorConverter();
    // Every spectrum made from these Lab values, including the extreme last one, must keep each
    // band within 0 to 1.
    const double labs[][3] = {{50, 20, -30}, {95, 0, 0}, {30, 60, 40}, {70, -50, 60}, {100, 120, -120}};
    for (const auto& lab : labs) {
        nxo::FixedColor source = colour(nxoSigLab, {lab[0], lab[1], lab[2]});
        nxo::FixedColor spectrum(nxoSigSpectrum);
        ASSERT_EQ(converter->convert(spectrum, source), 0);
        for (int s = 0; s < 36; ++s) {
            EXPECT_GE(spectrum.data()[s], 0.0);
            EXPECT_LE(spectrum.data()[s], 1.0);
        }
    }
    // A reachable colour is met closely.
    nxo::FixedColor grey = colour(nxoSigLab, {60, 2, 3});
    // Grey Lab 60, 2, 3 is turned into a spectrum and back, with null illuminant and observer
    // arguments. It must land within 0.5 of the original on each coordinate.
    nxo::FixedColor spectrum(nxoSigSpectrum);
    ASSERT_EQ(converter->convert(spectrum, grey), 0);
    double lab[3];
    nxoSpectrumToColorUnder(spectrum.data(), nullptr, nullptr, nxoSigLab, lab);
    EXPECT_NEAR(lab[0], 60, 0.5);
    EXPECT_NEAR(lab[1], 2, 0.5);
    EXPECT_NEAR(lab[2], 3, 0.5);

    // The data set's addColor reaches the converter for spectral sets.
    TestChartDataImplementation* set = nxoCreateChartData(nxoSigSpectrum, 0, 1);
    set->enlarge(1);
    ASSERT_EQ(set->addColor(grey), 0);
    double stored[36];
    set->getValuesAny(0, stored);
    EXPECT_DOUBLE_EQ(stored[10], spectrum.data()[10]);
    nxoDeleteChartData(set);
}

TEST(NxoColorConverters, RegistryByFileName)
{
    // A null or empty name gives the default converter, and a name of 1100 characters gives null.
    EXPECT_EQ(nxoColorConverterForFile(nullptr), nxo::nxoDefaultColorConverter());
    EXPECT_EQ(nxoColorConverterForFile(""), nxo::nxoDefaultColorConverter());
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
    // Asking again for the same path returns the same pointer. The converter is a
    // DefaultColorSpaceConverter whose spectra table holds the chart's 2 patches.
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

    // A file that cannot be read still gives a converter, but one with no spectra table.
    nxo::ColorSpaceConverter* missing = nxoColorConverterForFile("/nonexistent/spectra.txt");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(dynamic_cast<nxo::DefaultColorSpaceConverter*>(missing)->spectra(), nullptr);
}

// The engine's transforms agree with LittleCMS's to this CIEDE2000 (the
// engine's own oracle tests hold it to the same).
constexpr double engineAgreement = 0.5;

TEST(NxoColorConverters, ProfileConverterAgreesWithLittleCms)
{
    // A missing profile gives null on both calls.
    EXPECT_EQ(nxoRGBProfileConverterForFile("/nonexistent/profile.icc", nullptr), nullptr);
    EXPECT_EQ(nxoRGBProfileConverterForFile("/nonexistent/profile.icc", nullptr), nullptr);

    const std::string path = ::testing::TempDir() + "/converter_srgb.icc";
    // An sRGB profile built by LittleCMS is saved to a temp file. Asking for the profile converter
    // twice returns the same object.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, path.c_str()));
    nxo::ColorSpaceConverter* converter = nxoRGBProfileConverterForFile(path.c_str(), nullptr);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(nxoRGBProfileConverterForFile(path.c_str(), nullptr), converter);

    // The oracle reads the stored profile too (its tags are rounded to 16.16).
    cmsHPROFILE stored = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // NOOPTIMIZE and NOCACHE make LittleCMS evaluate each pixel through the full, unoptimised
    // pipeline, so the oracle is as precise as the library allows.
    const cmsUInt32Number exact = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    cmsHTRANSFORM toLab =
        cmsCreateTransform(stored, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, exact);
    cmsHTRANSFORM fromLab =
        cmsCreateTransform(lab, TYPE_Lab_DBL, stored, TYPE_RGB_DBL, INTENT_ABSOLUTE_COLORIMETRIC, exact);
    const double rgb[][3] = {{255, 0, 0}, {10, 200, 90}, {128, 128, 128}, {0, 0, 0}, {255, 255, 255}, {3, 40, 250}};
    for (const auto& c : rgb) {
        nxo::FixedColor device = colour(nxoSigRGB, {c[0], c[1], c[2]});
        nxo::FixedColor result(nxoSigLab);
        ASSERT_EQ(converter->convert(result, device), 0);
        // LittleCMS double RGB runs from 0 to 1, while the converter takes 0 to 255, hence the
        // division. For example, 128 becomes about 0.502.
        const double in[3] = {c[0] / 255, c[1] / 255, c[2] / 255};
        cmsCIELab expected;
        cmsDoTransform(toLab, in, &expected, 1);
        const cmsCIELab ours{result.data()[0], result.data()[1], result.data()[2]};
        EXPECT_LE(cmsCIE2000DeltaE(&ours, &expected, 1, 1, 1), engineAgreement) << c[0] << " " << c[1] << " " << c[2];

        // Back to the device through the inverse transform, against the
        // oracle's inverse of the same Lab.
        nxo::FixedColor back(nxoSigRGB);
        // The round trip is judged in Lab through the oracle's forward transform, because
        // different RGB values can look alike. Each channel must also come back within 1 of the
        // input.
        ASSERT_EQ(converter->convert(back, result), 0);
        double oracleBack[3];
        cmsDoTransform(fromLab, &ours, oracleBack, 1);
        cmsCIELab backLab;
        cmsCIELab oracleLab;
        const double backIn[3] = {back.data()[0] / 255, back.data()[1] / 255, back.data()[2] / 255};
        cmsDoTransform(toLab, backIn, &backLab, 1);
        cmsDoTransform(toLab, oracleBack, &oracleLab, 1);
        EXPECT_LE(cmsCIE2000DeltaE(&backLab, &oracleLab, 1, 1, 1), engineAgreement) << c[0] << " " << c[1];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.data()[k], c[k], 1.0);
    }
    // The transforms are released before their profiles are closed.
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(stored);
    cmsCloseProfile(srgb);
    unlink(path.c_str());
}

} // namespace
