// Black-body and daylight spectra, their whites and the correlated colour
// temperature.
#include "colour/NxoColourErrors.h"
#include "colour/NxoDaylightTables.h"
#include "colour/NxoIlluminantSpectra.h"
#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

NxoColorValues colour(double a, double b, double c)
{
    NxoColorValues v{};
    v.v[0] = a;
    v.v[1] = b;
    v.v[2] = c;
    return v;
}

TEST(NxoIlluminantSpectra, PlanckSpectrum)
{
    double s[nxoSpectrumBands];
    for (int kelvin : {1000, 2856, 6500, 20000}) {
        ASSERT_EQ(nxoPlanckSpectrum(s, kelvin), 0) << kelvin;
        EXPECT_EQ(s[18], 100.0) << kelvin;
    }
    ASSERT_EQ(nxoPlanckSpectrum(s, 2856), 0);
    for (int i = 1; i < nxoSpectrumBands; ++i)
        EXPECT_GT(s[i], s[i - 1]) << i;
    // Planck's law by hand at 380 nm for 2856 K.
    const double c2 = 14387929.427447742;
    const double expected =
        std::pow(560.0 / 380.0, 5) * (std::exp(c2 / (2856.0 * 560)) - 1) / (std::exp(c2 / (2856.0 * 380)) - 1) * 100.0;
    EXPECT_NEAR(s[0], expected, 1e-12);
    EXPECT_NEAR(s[0], 9.795, 0.01); // illuminant A's 380 nm value
}

TEST(NxoIlluminantSpectra, DaylightPhases)
{
    double s[nxoSpectrumBands];
    ASSERT_EQ(nxoIlluminantSpectrumForCCT(s, 5000), 0);
    for (int i = 0; i < nxoSpectrumBands; ++i)
        EXPECT_NEAR(s[i], nxoDaylightS0[i] - 1.040 * nxoDaylightS1[i] + 0.367 * nxoDaylightS2[i], 1e-12);
    // The table's telling rows.
    EXPECT_EQ(nxoDaylightM1[0], -1.505);
    EXPECT_EQ(nxoDaylightM2[0], 2.827);
    EXPECT_EQ(nxoDaylightKelvin[nxoDaylightFactorCount - 1], 25000);
    EXPECT_EQ(nxoDaylightM2[nxoDaylightFactorCount - 1], 1.665);

    // Between rows the factors are interpolated: 6550 K halfway between 6504 and 6600.
    ASSERT_EQ(nxoIlluminantSpectrumForCCT(s, 6552), 0);
    const double m1 = -0.294 + (6552 - 6504) / 96.0 * (-0.250 + 0.294);
    EXPECT_NEAR(s[0], nxoDaylightS0[0] + m1 * nxoDaylightS1[0] + (-0.689 + 0.5 * (-0.709 + 0.689)) * nxoDaylightS2[0],
                1e-9);

    // Below 4000 K the black body; above 25000 K the last row.
    double planck[nxoSpectrumBands];
    ASSERT_EQ(nxoIlluminantSpectrumForCCT(s, 3999), 0);
    ASSERT_EQ(nxoPlanckSpectrum(planck, 3999), 0);
    EXPECT_EQ(s[0], planck[0]);
    double last[nxoSpectrumBands];
    ASSERT_EQ(nxoIlluminantSpectrumForCCT(s, 90000), 0);
    ASSERT_EQ(nxoIlluminantSpectrumForCCT(last, 25000), 0);
    for (int i = 0; i < nxoSpectrumBands; ++i)
        EXPECT_EQ(s[i], last[i]);
}

TEST(NxoIlluminantSpectra, Whites)
{
    double xyz[3];
    ASSERT_EQ(nxoIlluminantWhiteForCCT(xyz, 5000), 0);
    EXPECT_NEAR(xyz[0], 96.422, 0.01);
    EXPECT_EQ(xyz[1], 100.0);
    EXPECT_NEAR(xyz[2], 82.513, 0.01);
    ASSERT_EQ(nxoIlluminantWhiteForCCT(xyz, 6504), 0);
    EXPECT_NEAR(xyz[0], 95.04, 0.05);
    EXPECT_NEAR(xyz[2], 108.88, 0.15); // the 10 nm weights fold the tails into the end bands
    ASSERT_EQ(nxoPlanckWhitePoint(xyz, 2856), 0);
    EXPECT_NEAR(xyz[0], 109.85, 0.05);
    EXPECT_NEAR(xyz[2], 35.58, 0.05);
}

TEST(NxoIlluminantSpectra, CorrelatedColourTemperature)
{
    EXPECT_EQ(nxoCorrelatedColorTemperature(nxoSigXYZ, colour(96.42, 100, 82.49)), 5000);
    EXPECT_EQ(nxoCorrelatedColorTemperature(nxoSigXYZ, colour(95.047, 100, 108.883)), 6500);
    EXPECT_EQ(nxoCorrelatedColorTemperature(nxoSigXYZ, colour(109.85, 100, 35.585)), 2900);
    // Any signature: the connection white as CIELAB, and a darker D65 grey.
    EXPECT_EQ(nxoCorrelatedColorTemperature(nxoSigLab, colour(100, 0, 0)), 5000);
    EXPECT_EQ(nxoCorrelatedColorTemperature(nxoSigXYZ, colour(9.5047, 10, 10.8883)), 6500);

    double uv[3];
    const double d65[3] = {95.047, 100, 108.883};
    ASSERT_EQ(nxoXYZToUV1960(nxoSigXYZ, d65, uv), 0);
    EXPECT_NEAR(uv[0], 0.19784, 1e-4);
    EXPECT_NEAR(uv[1], 0.31222, 1e-4);
    EXPECT_NEAR(uv[2], 0.32902, 1e-4);
}

TEST(NxoIlluminantSpectra, BadInput)
{
    double s[nxoSpectrumBands];
    double xyz[3];
    EXPECT_EQ(nxoPlanckSpectrum(nullptr, 5000), nxoErrColorArgument);
    for (int kelvin : {0, -100}) {
        EXPECT_EQ(nxoPlanckSpectrum(s, kelvin), nxoErrColorArgument);
        EXPECT_EQ(nxoPlanckWhitePoint(xyz, kelvin), nxoErrColorArgument);
        EXPECT_EQ(nxoIlluminantWhiteForCCT(xyz, kelvin), nxoErrColorArgument);
    }
    EXPECT_EQ(nxoIlluminantSpectrumForCCT(nullptr, 6500), nxoErrColorArgument);
    // So cold that the powers underflow: a code and zeros, not NaN.
    EXPECT_EQ(nxoPlanckSpectrum(s, 10), nxoErrColorArgument);
    for (double v : s)
        EXPECT_EQ(v, 0.0);
    // Far above the daylight table the last row holds; the white is finite.
    ASSERT_EQ(nxoIlluminantWhiteForCCT(xyz, 2000000000), 0);
    EXPECT_TRUE(std::isfinite(xyz[0]) && std::isfinite(xyz[2]));
    // Colours without a chromaticity.
    EXPECT_EQ(nxoCorrelatedColorTemperature(nxoSigXYZ, colour(NAN, 100, 50)), 5000);
    const int blackCct = nxoCorrelatedColorTemperature(nxoSigXYZ, colour(0, 0, 0));
    EXPECT_EQ(blackCct, 5000); // black takes the connection white's chromaticity
}

} // namespace
