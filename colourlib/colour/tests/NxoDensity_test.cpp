// Densities, the density model and the spectral reconstructions.
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoDensity.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoSpectralReconstruction.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a spectrum of nxoSpectrumBands entries, all equal to value: the flat reflectance or
// density curve the density checks feed in.
std::vector<double> flat(double value)
{
    return std::vector<double>(nxoSpectrumBands, value);
}

// Maps a band index to its wavelength in nm. Band 0 is nxoSpectrumFirstNm, and each further band
// adds nxoSpectrumStepNm.
int nmOf(int band)
{
    return nxoSpectrumFirstNm + nxoSpectrumStepNm * band;
}

TEST(NxoDensity, DefaultFilters)
{
    // Each row gives a default filter with its expected peak wavelength and the first and last
    // wavelength, in nm, at which its weights may be nonzero.
    const struct {
        const double* filter;
        int peak, first, last;
    } filters[] = {{nxoDefaultDensityFilters.red, 600, 580, 670},
                   {nxoDefaultDensityFilters.green, 530, 480, 600},
                   {nxoDefaultDensityFilters.blue, 460, 390, 520},
                   {nxoDefaultDensityFilters.visual, 570, 450, 690}};
    for (const auto& f : filters) {
        double sum = 0;
        int peak = 0;
        for (int i = 0; i < nxoSpectrumBands; ++i) {
            sum += f.filter[i];
            // The strict comparison keeps the first band of a tie, so a plateau reports its
            // shortest wavelength as the peak.
            if (f.filter[i] > f.filter[peak])
                peak = i;
            // A weight must be positive exactly inside [first, last] and zero everywhere else. The
            // message prints the filter's peak to tell the four filters apart.
            EXPECT_EQ(f.filter[i] > 0, nmOf(i) >= f.first && nmOf(i) <= f.last) << f.peak << " at " << nmOf(i);
        }
        // Weights that sum to 1 let a flat input come out unchanged. SpectralDensities relies on
        // this when a flat 0.1 reflectance gives density 1.
        EXPECT_NEAR(sum, 1, 1e-15);
        EXPECT_EQ(nmOf(peak), f.peak);
    }
}

TEST(NxoDensity, SpectralDensities)
{
    double d[4];
    // A reflectance of 1 in every band has density -log10(1) = 0 through any filter whose weights
    // sum to 1.
    ASSERT_EQ(nxoSpectrumToDensity(nxoUnitSpectrum, nullptr, d), 0);
    for (double v : d)
        EXPECT_NEAR(v, 0, 1e-15);
    const auto tenth = flat(0.1), zero = flat(0);
    // Flat 0.1 gives -log10(0.1) = 1 in all four channels.
    ASSERT_EQ(nxoSpectrumToDensity(tenth.data(), &nxoDefaultDensityFilters, d), 0);
    for (double v : d)
        EXPECT_NEAR(v, 1, 1e-12);
    // Zero reflectance has no finite logarithm. The expected result is 4, so densities are capped
    // at 4, which is a reflectance of 1e-4.
    ASSERT_EQ(nxoSpectrumToDensity(zero.data(), nullptr, d), 0);
    for (double v : d)
        EXPECT_NEAR(v, 4, 1e-12);

    std::vector<double> bands(nxoSpectrumBands);
    const auto negative = flat(-0.5);
    // A negative reflectance lands on the same cap of 4 as zero does.
    ASSERT_EQ(nxoReflectanceToDensitySpectrum(negative.data(), bands.data()), 0);
    EXPECT_EQ(bands[0], 4);
    // The inverse takes a density of 2 to 10^-2 = 0.01 in every band.
    ASSERT_EQ(nxoDensityToReflectanceSpectrum(flat(2).data(), bands.data()), 0);
    EXPECT_NEAR(bands[3], 0.01, 1e-15);
    // Each null input or output pointer is refused with nxoErrColorArgument.
    EXPECT_EQ(nxoSpectrumToDensity(nullptr, nullptr, d), nxoErrColorArgument);
    EXPECT_EQ(nxoReflectanceToDensitySpectrum(nullptr, bands.data()), nxoErrColorArgument);
    EXPECT_EQ(nxoDensityToReflectanceSpectrum(bands.data(), nullptr), nxoErrColorArgument);
    EXPECT_EQ(nxoDensityModelSpectrum(1, 1, 1, 1, nullptr), nxoErrColorArgument);
}

TEST(NxoDensity, ModelIsTheFiltersDualBasis)
{
    const double* filters[4] = {nxoDefaultDensityFilters.red, nxoDefaultDensityFilters.green,
                                nxoDefaultDensityFilters.blue, nxoDefaultDensityFilters.visual};
    // For each channel m, take the model curve of unit density in m and zero elsewhere. Weighted
    // by filter k, it must sum to 1 when k equals m and to 0 otherwise, so the four model curves
    // are the dual basis of the four filters.
    for (int m = 0; m < 4; ++m) {
        double unit[4] = {0, 0, 0, 0};
        unit[m] = 1;
        std::vector<double> curve(nxoSpectrumBands);
        ASSERT_EQ(nxoDensityModelSpectrum(unit[0], unit[1], unit[2], unit[3], curve.data()), 0);
        for (int k = 0; k < 4; ++k) {
            double sum = 0;
            for (int i = 0; i < nxoSpectrumBands; ++i)
                sum += filters[k][i] * curve[i];
            EXPECT_NEAR(sum, k == m ? 1 : 0, 1e-12) << k << " " << m;
        }
    }

    // Densities through the model's spectrum and back.
    const double densities[4] = {0.3, 0.8, 1.2, 0.7};
    std::vector<double> spectrum(nxoSpectrumBands);
    ASSERT_EQ(nxoDensityModelSpectrum(densities[0], densities[1], densities[2], densities[3], spectrum.data()), 0);
    double largest = 0;
    for (double band : spectrum)
        largest = std::max(largest, band);
    // A band above 4 would hit the density cap and come back changed, so the round trip below
    // needs every band at or under it.
    ASSERT_LE(largest, 4);
    // The conversion runs in place, with the same buffer as input and output.
    ASSERT_EQ(nxoDensityToReflectanceSpectrum(spectrum.data(), spectrum.data()), 0);
    double back[4];
    // The densities come back to within 1e-12 only if nxoSpectrumToDensity applies the filter
    // weights to the band densities rather than the reflectances. With the dual basis, this
    // returns each input exactly.
    ASSERT_EQ(nxoSpectrumToDensity(spectrum.data(), nullptr, back), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(back[k], densities[k], 1e-12);

    double white[3];
    // All densities zero give reflectance 1 in every band. The result is therefore the XYZ of the
    // white the spectra are integrated under, with Y at 100.
    ASSERT_EQ(nxoDensityToColor(0, 0, 0, 0, nxoSigXYZ, white), 0);
    EXPECT_NEAR(white[0], 96.4164, 5e-5);
    EXPECT_NEAR(white[1], 100, 1e-12);
    EXPECT_NEAR(white[2], 82.5675, 5e-5);
    // RGB is not an output this conversion offers, so it is refused with nxoErrUnknownSignature.
    EXPECT_EQ(nxoDensityToColor(0, 0, 0, 0, nxoSigRGB, white), nxoErrUnknownSignature);
}

TEST(NxoDensity, BasisReconstruction)
{
    // Every band starts at -1, so the all-zero check below proves each band was written for black.
    std::vector<double> spectrum(nxoSpectrumBands, -1);
    const double black[3] = {0, 0, 0};
    ASSERT_EQ(nxoColorToSpectrumBasis(nxoSigXYZ, black, spectrum.data()), 0);
    for (double band : spectrum)
        EXPECT_EQ(band, 0);
    const double white[3] = {96.42, 100, 82.49};
    ASSERT_EQ(nxoColorToSpectrumBasis(nxoSigXYZ, white, spectrum.data()), 0);
    double xyz[3];
    ASSERT_EQ(nxoSpectrumToXYZ(spectrum.data(), nullptr, nullptr, xyz, nullptr), 0);
    // Components are compared as ratios, so 0.002 allows 0.2 percent on each of X, Y and Z.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(xyz[k] / white[k], 1, 0.002);
    const double lab[3] = {60, 20, -30};
    ASSERT_EQ(nxoColorToSpectrumBasis(nxoSigLab, lab, spectrum.data()), 0);
    EXPECT_EQ(nxoColorToSpectrumBasis(nxoSigRGB, lab, spectrum.data()), nxoErrUnknownSignature);

    double d[4];
    // White reconstructed as a spectrum near reflectance 1 should have densities near 0. The 0.05
    // tolerance leaves room for the basis fit.
    ASSERT_EQ(nxoColorToDensity(nxoSigXYZ, white, nullptr, d), 0);
    for (double v : d)
        EXPECT_NEAR(v, 0, 0.05);
}

TEST(NxoDensity, BlockPrimaries)
{
    // Holds three block spectra, red, green and blue, stored one after the other, each
    // nxoSpectrumBands long. The matrix takes nine entries.
    std::vector<double> spectra(3 * nxoSpectrumBands);
    double matrix[9];
    ASSERT_EQ(nxoBlockPrimaries(spectra.data(), matrix), 0);
    EXPECT_EQ(spectra[nxoSpectrumBands - 1], 1);     // red at 730
    // A band at a block edge holds 0.5, half way between inside (1) and outside (0).
    EXPECT_EQ(spectra[20], 0.5);                     // red at 580
    EXPECT_EQ(spectra[nxoSpectrumBands + 11], 0.5);  // green at 490
    EXPECT_EQ(spectra[nxoSpectrumBands + 15], 1);    // green at 530
    EXPECT_EQ(spectra[2 * nxoSpectrumBands + 0], 1); // blue at 380
    EXPECT_EQ(spectra[2 * nxoSpectrumBands + 12], 0);

    const double xyz[3] = {30, 40, 20};
    std::vector<double> out(nxoSpectrumBands);
    // The block amounts come from the matrix, and their spectrum integrates back to the requested
    // XYZ to within 1e-9.
    ASSERT_EQ(nxoColorToSpectrumBlocks(nxoSigXYZ, xyz, spectra.data(), matrix, out.data()), 0);
    double back[3];
    ASSERT_EQ(nxoSpectrumToXYZ(out.data(), nullptr, nullptr, back, nullptr), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], xyz[k], 1e-9);
}

TEST(NxoDensity, NearestFour)
{
    // Samples: flat greys and tinted spectra with their XYZ.
    const int n = 6;
    std::vector<double> samples(n * nxoSpectrumBands), sampleXYZ(3 * n);
    for (int s = 0; s < n; ++s) {
        for (int i = 0; i < nxoSpectrumBands; ++i)
            samples[s * nxoSpectrumBands + i] = 0.1 + 0.15 * s + (s % 2 ? 0.002 * i : 0.3 * std::sin(0.1 * i * s));
        ASSERT_EQ(nxoSpectrumToXYZ(&samples[s * nxoSpectrumBands], nullptr, nullptr, &sampleXYZ[3 * s], nullptr), 0);
    }
    std::vector<double> out(nxoSpectrumBands);
    // Asking for a sample's own XYZ must return that sample's spectrum to within 1e-9, so an exact
    // hit reproduces the sample.
    for (int s = 0; s < n; ++s) {
        ASSERT_EQ(
            nxoColorToSpectrumNearest4(nxoSigXYZ, &sampleXYZ[3 * s], samples.data(), sampleXYZ.data(), n, out.data()),
            0);
        for (int i = 0; i < nxoSpectrumBands; ++i)
            EXPECT_NEAR(out[i], samples[s * nxoSpectrumBands + i], 1e-9) << s << " " << i;
    }
    // Three samples are too few to pick four nearest ones and are refused, as is a null colour
    // below.
    EXPECT_EQ(nxoColorToSpectrumNearest4(nxoSigXYZ, &sampleXYZ[0], samples.data(), sampleXYZ.data(), 3, out.data()),
              nxoErrBadArgument);
    EXPECT_EQ(nxoColorToSpectrumNearest4(nxoSigXYZ, nullptr, samples.data(), sampleXYZ.data(), n, out.data()),
              nxoErrBadArgument);
    // Four samples on one line in XYZ: no affine model through them.
    std::vector<double> lineXYZ = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    // The target is the second point, (20, 20, 20). The four collinear XYZ values give a singular
    // system, reported as nxoErrSingularMatrix.
    EXPECT_EQ(nxoColorToSpectrumNearest4(nxoSigXYZ, &lineXYZ[3], samples.data(), lineXYZ.data(), 4, out.data()),
              nxoErrSingularMatrix);
}

} // namespace
