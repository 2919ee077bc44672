// Spectral colorimetry: integration, normalisation, adaptation, helpers and
// the spectra file.
#include "colour/NxoColourErrors.h"
#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Helper that builds a spectrum with the same value in every band.
std::vector<double> flat(double value)
{
    return std::vector<double>(nxoSpectrumBands, value);
}

TEST(NxoSpectral, UnitAndZeroSpectra)
{
    double xyz[3], white[3];
    // With null light and weights the defaults apply, and X ≈ 96.4164 matches the D50 white point
    // computed from the D50 spectrum below. Y is scaled to 100, and for a perfect reflector the
    // white equals the colour. A zero spectrum gives zero XYZ, but the white is still filled in.
    ASSERT_EQ(nxoSpectrumToXYZ(nxoUnitSpectrum, nullptr, nullptr, xyz, white), 0);
    EXPECT_NEAR(xyz[0], 96.4164, 5e-5);
    EXPECT_EQ(xyz[1], 100);
    EXPECT_NEAR(xyz[2], 82.5675, 5e-5);
    EXPECT_NEAR(white[0], xyz[0], 1e-12);
    EXPECT_NEAR(white[2], xyz[2], 1e-12);

    const auto zero = flat(0);
    ASSERT_EQ(nxoSpectrumToXYZ(zero.data(), nullptr, &nxoDefaultWeightSet, xyz, white), 0);
    EXPECT_EQ(xyz[0], 0);
    EXPECT_EQ(xyz[1], 0);
    EXPECT_EQ(xyz[2], 0);
    EXPECT_NEAR(white[0], 96.4164, 5e-5);

    double X, Y, Z;
    ASSERT_EQ(nxoIlluminantWhitePoint(nxoD50Spectrum, nullptr, &X, &Y, &Z), 0);
    EXPECT_NEAR(X, 96.4164, 5e-5);
    EXPECT_EQ(Y, 100);

    // The weight sums (the tables' values carry eight figures, so the sums
    // agree to a millionth).
    ASSERT_EQ(nxoSpectrumToAbsoluteXYZ(nxoUnitSpectrum, nullptr, xyz), 0);
    // Absolute XYZ is the plain weighted sum with no scaling to 100, about 72.99 in each channel.
    EXPECT_NEAR(xyz[0], 72.988735735, 1e-6);
    EXPECT_NEAR(xyz[1], 72.98313725457, 1e-6);
    EXPECT_NEAR(xyz[2], 73.0074073671762, 1e-6);

    double lab[3];
    // A perfect white under equal-energy light has L = 100. The absolute Yxy form keeps the raw
    // sum 72.983 as its Y.
    ASSERT_EQ(nxoSpectrumToColorUnder(nxoUnitSpectrum, nxoEqualEnergySpectrum, nullptr, nxoSigLab, lab), 0);
    EXPECT_NEAR(lab[0], 100, 1e-9);
    ASSERT_EQ(nxoSpectrumToAbsoluteColor(nxoUnitSpectrum, nullptr, nxoSigYxy, lab), 0);
    EXPECT_NEAR(lab[0], 72.98313725457, 1e-6);
}

TEST(NxoSpectral, DarkOrMissingLight)
{
    double xyz[3] = {-1, -1, -1}, white[3] = {-1, -1, -1};
    const auto zero = flat(0);
    // An all-zero light is refused, and both outputs are zeroed instead of keeping their -1.
    EXPECT_EQ(nxoSpectrumToXYZ(nxoUnitSpectrum, zero.data(), nullptr, xyz, white), nxoErrColorArgument);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(xyz[k], 0);
        EXPECT_EQ(white[k], 0);
    }
    const auto dim = flat(0.01);
    double X, Y, Z;
    // A light of 0.01 sums to Y ≈ 0.7298, a hundredth of the unit sum, and is refused as too dark.
    // Y is still written.
    EXPECT_EQ(nxoIlluminantWhitePoint(dim.data(), nullptr, &X, &Y, &Z), nxoErrColorArgument);
    EXPECT_NEAR(Y, 0.7298313725457, 1e-12); // the plain sum stays
    EXPECT_EQ(nxoSpectrumToXYZ(nullptr, nullptr, nullptr, xyz, nullptr), nxoErrColorArgument);
    EXPECT_EQ(nxoSpectrumToXYZ(nxoUnitSpectrum, nullptr, nullptr, nullptr, nullptr), nxoErrColorArgument);
    // The adapted conversions need a light: a null light gives nxoErrBadArgument, while a zero
    // light gives nxoErrColorArgument.
    EXPECT_EQ(nxoSpectrumToColorAdapted(nxoUnitSpectrum, nullptr, &nxoDefaultWeightSet, nxoSigLab, xyz),
              nxoErrBadArgument);
    EXPECT_EQ(nxoSpectrumToAbsoluteColorAdapted(nxoUnitSpectrum, nullptr, nxoSigLab, xyz), nxoErrBadArgument);
    EXPECT_EQ(nxoSpectrumToColorAdapted(nxoUnitSpectrum, zero.data(), &nxoDefaultWeightSet, nxoSigLab, xyz),
              nxoErrColorArgument);
}

TEST(NxoSpectral, AdaptedConversions)
{
    // A perfect white seen under any light adapts to the connection white.
    double lab[3];
    for (const double* light : {nxoD50Spectrum, nxoEqualEnergySpectrum}) {
        double xyz[3];
        // Whatever the light, a perfect white adapts exactly to 96.42, 100, 82.49. A flat 18% grey
        // under equal-energy light stays neutral, with a and b at 0.
        ASSERT_EQ(nxoSpectrumToColorAdapted(nxoUnitSpectrum, light, &nxoDefaultWeightSet, nxoSigXYZ, xyz), 0);
        EXPECT_NEAR(xyz[0], 96.42, 1e-9);
        EXPECT_NEAR(xyz[1], 100, 1e-9);
        EXPECT_NEAR(xyz[2], 82.49, 1e-9);
    }
    const auto grey = flat(0.18);
    ASSERT_EQ(nxoSpectrumToColorAdapted(grey.data(), nxoEqualEnergySpectrum, &nxoDefaultWeightSet, nxoSigLab, lab), 0);
    EXPECT_NEAR(lab[1], 0, 1e-9);
    EXPECT_NEAR(lab[2], 0, 1e-9);

    double xyz[3];
    // The absolute adapted form keeps the raw Y of 72.983 and scales X and Z to the connection
    // white's ratios, 0.9642 and 0.8249.
    ASSERT_EQ(nxoSpectrumToAbsoluteColorAdapted(nxoUnitSpectrum, &nxoDefaultWeightSet, nxoSigXYZ, xyz), 0);
    EXPECT_NEAR(xyz[1], 72.98313725457, 1e-6);
    EXPECT_NEAR(xyz[0] / xyz[1], 0.9642, 1e-12);
    EXPECT_NEAR(xyz[2] / xyz[1], 0.8249, 1e-12);
}

TEST(NxoSpectral, EverydayConversion)
{
    NxoColorValues out;
    ASSERT_EQ(nxoSpectrumToColor(nxoUnitSpectrum, nxoSigLab, &out), 0);
    EXPECT_NEAR(out.v[0], 100, 1e-9);
    const auto tenth = flat(0.1);
    // A flat reflectance of 0.1 gives density 1 in all four channels, since -log10(0.1) = 1. A
    // perfect white maps to a green of about 255, and a spectrum is refused as a target signature.
    ASSERT_EQ(nxoSpectrumToColor(tenth.data(), nxoSigDensity, &out), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out.v[k], 1, 1e-12);
    ASSERT_EQ(nxoSpectrumToColor(nxoUnitSpectrum, nxoSigRGB, &out), 0);
    EXPECT_NEAR(out.v[1], 255, 0.5);
    EXPECT_EQ(nxoSpectrumToColor(nxoUnitSpectrum, nxoSigSpectrum, &out), nxoErrUnknownSignature);
    EXPECT_EQ(nxoSpectrumToColor(nullptr, nxoSigLab, &out), nxoErrColorArgument);
}

TEST(NxoSpectral, Helpers)
{
    const auto five = flat(5), three = flat(3), two = flat(2);
    std::vector<double> out(nxoSpectrumBands);
    ASSERT_EQ(nxoDivideSpectra(five.data(), two.data(), out.data()), 0);
    EXPECT_EQ(out[0], 2);
    ASSERT_EQ(nxoDivideSpectra(three.data(), two.data(), out.data()), 0);
    EXPECT_EQ(out[35], 1.5);
    ASSERT_EQ(nxoMultiplySpectra(three.data(), two.data(), out.data()), 0);
    EXPECT_EQ(out[7], 6);
    ASSERT_EQ(nxoCopySpectrum(five.data(), out.data()), 0);
    // The tolerance is inclusive: a difference of 0.5 fails at 0.4 and passes at 0.5. A null
    // spectrum yields 0 rather than an error code.
    EXPECT_EQ(nxoSpectraEqual(five.data(), out.data(), 0), 1);
    out[20] = 5.5;
    EXPECT_EQ(nxoSpectraEqual(five.data(), out.data(), 0.4), 0);
    EXPECT_EQ(nxoSpectraEqual(five.data(), out.data(), 0.5), 1);
    EXPECT_EQ(nxoSpectraEqual(nullptr, out.data(), 1), 0);
    EXPECT_EQ(nxoCopySpectrum(nullptr, out.data()), nxoErrColorArgument);
    EXPECT_EQ(nxoMultiplySpectra(five.data(), nullptr, out.data()), nxoErrColorArgument);
    EXPECT_EQ(nxoDivideSpectra(five.data(), two.data(), nullptr), nxoErrColorArgument);
}

TEST(NxoSpectral, MeasuredSpectraOnOtherGrids)
{
    std::vector<double> wide(43);
    for (int i = 0; i < 43; ++i)
        wide[i] = 360 + 10 * i; // the value is the wavelength
    std::vector<double> out(nxoSpectrumBands, -1);
    // On this 360 to 780 nm grid the value equals the wavelength, so band 0 reads 380 and band 35
    // reads 730: the bands span 380 to 730 nm in steps of 10. Declaring the same data as starting
    // at 380 shifts it, so band 35 reads wide[35], which is 710.
    ASSERT_EQ(nxoSpectrumFromSamples(360, 10, 43, wide.data(), out.data()), 0);
    EXPECT_EQ(out[0], 380);
    EXPECT_EQ(out[35], 730);
    ASSERT_EQ(nxoSpectrumFromSamples(380, 10, 36, wide.data(), out.data()), 0);
    EXPECT_EQ(out[35], 360 + 350);

    std::fill(out.begin(), out.end(), -1.0);
    const struct {
        double first, step;
        int count;
    } refused[] = {{380, 5, 71}, {385, 10, 36}, {390, 10, 40}, {380, 10, 35},  {360, 10, 37},
                   {380, 10, 0}, {380, 10, -4}, {NAN, 10, 36}, {380, NAN, 36}, {370.5, 10, 40}};
    for (const auto& r : refused)
        EXPECT_EQ(nxoSpectrumFromSamples(r.first, r.step, r.count, wide.data(), out.data()), nxoErrBadArgument)
            << r.first << " " << r.step << " " << r.count;
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(nxoSpectrumFromSamples(380, 10, 36, nullptr, out.data()), nxoErrBadArgument);
}

class SpectraFile : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding the file path Spc.txt. TearDown removes the
    // file before the folder, because rmdir only removes an empty folder.
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "spectra_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/Spc.txt";
    }
    void TearDown() override
    {
        std::remove(path_.c_str());
        rmdir(folder_.c_str());
    }
    // The temporary stream truncates the file and closes at the end of the statement, so the text
    // is complete before it is read.
    void write(const std::string& text) { std::ofstream(path_) << text; }
    // Builds one sample line: the name followed by one value per spectral band.
    static std::string sample(const std::string& name, double value)
    {
        std::string line = name;
        for (int i = 0; i < nxoSpectrumBands; ++i)
            line += " " + std::to_string(value);
        return line + "\n";
    }
    std::string folder_;
    std::string path_;
};

TEST_F(SpectraFile, ReadsUntilEndData)
{
    // Only the lines between BEGIN_DATA and END_DATA are read, so A3 is ignored. The count goes in
    // as capacity and comes out as the number read. Spectra are stored 36 per sample and XYZ three
    // per sample. Reflectance 1 gives Y = 100 and reflectance 0.5 gives Y = 50.
    write("ORIGINATOR x\nBEGIN_DATA\n" + sample("A1", 1.0) + sample("A2", 0.5) + "END_DATA\n" + sample("A3", 0.2));
    std::vector<double> spectra(36 * 5), xyz(3 * 5);
    int count = 5;
    ASSERT_EQ(nxoReadSpectraFileAt(path_.c_str(), spectra.data(), xyz.data(), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(spectra[36 + 35], 0.5);
    EXPECT_NEAR(xyz[1], 100, 1e-9);
    EXPECT_NEAR(xyz[3 + 1], 50, 1e-6);

    // A capacity of one stops after the first sample and still succeeds.
    count = 1;
    ASSERT_EQ(nxoReadSpectraFileAt(path_.c_str(), spectra.data(), xyz.data(), &count), 0);
    EXPECT_EQ(count, 1);

    // The current folder's "Spc.txt".
    char previous[4096];
    // nxoReadSpectraFile reads Spc.txt from the current folder. The old folder is restored before
    // the result is checked, so a failure does not leave the process in the temporary folder.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    count = 5;
    const NxoErr err = nxoReadSpectraFile(spectra.data(), xyz.data(), &count);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(count, 2);
}

TEST_F(SpectraFile, BrokenOrMissingFiles)
{
    std::vector<double> spectra(36 * 4, -7), xyz(3 * 4, -7);
    int count = 4;
    // A missing file gives nxoErrResourceMissing and sets the count to 0.
    EXPECT_EQ(nxoReadSpectraFileAt((folder_ + "/none.txt").c_str(), spectra.data(), xyz.data(), &count),
              nxoErrResourceMissing);
    EXPECT_EQ(count, 0);

    // A sample cut short by the end of the file is not stored.
    std::string cut = sample("B2", 0.5);
    // Half a line ends the file mid-sample. The first sample is kept, the count is 1, and the
    // second slot keeps its -7.
    cut.resize(cut.size() / 2);
    write("BEGIN_DATA\n" + sample("B1", 0.25) + cut);
    count = 4;
    EXPECT_EQ(nxoReadSpectraFileAt(path_.c_str(), spectra.data(), xyz.data(), &count), nxoErrDataConversion);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(spectra[36], -7);

    // A word that is not a number.
    std::string bad = sample("C1", 0.5);
    // std::to_string writes 0.500000, so the first value becomes abc00000. A space after
    // BEGIN_DATA separates the keyword as well as a newline does.
    bad.replace(bad.find("0.5"), 3, "abc");
    write("BEGIN_DATA " + bad);
    count = 4;
    EXPECT_EQ(nxoReadSpectraFileAt(path_.c_str(), spectra.data(), xyz.data(), &count), nxoErrDataConversion);
    EXPECT_EQ(count, 0);

    // No data at all, and an empty file.
    write("nothing here\n");
    // A file with no data section, or an empty file, succeeds with zero samples. A null spectra
    // buffer is refused.
    count = 4;
    EXPECT_EQ(nxoReadSpectraFileAt(path_.c_str(), spectra.data(), xyz.data(), &count), 0);
    EXPECT_EQ(count, 0);
    write("");
    count = 4;
    EXPECT_EQ(nxoReadSpectraFileAt(path_.c_str(), spectra.data(), xyz.data(), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(nxoReadSpectraFileAt(path_.c_str(), nullptr, xyz.data(), &count), nxoErrBadArgument);
}

} // namespace
