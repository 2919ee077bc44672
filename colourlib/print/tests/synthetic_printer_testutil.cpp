/*
 * Simulates a four-ink printer spectrally. Each ink's density is a Gaussian band plus a floor,
 * coverage goes through a dot gain, and each ink in turn multiplies the paper's reflectance by its
 * area-weighted transmission, with its density lowered by the ink already laid. syntheticLab views
 * that spectrum through nxoSpectrumToColor. syntheticChart prints a full device grid into three
 * matching data sets, and syntheticSamples draws seeded device values under an ink limit.
 */
#include "synthetic_printer_testutil.h"

#include "colour/NxoSignatures.h"
#include "colour/NxoSpectral.h"

#include <lcms2.h>

#include <cmath>
#include <random>

namespace {

// Peak density, centre and width (nm) of each ink's absorption band.
struct Band {
    // floor is a density added at every wavelength, on top of the band.
    double density, centre, width, floor;
};
constexpr Band inks[4] = {
    {1.3, 630.0, 60.0, 0.04}, // cyan
    {1.2, 535.0, 45.0, 0.05}, // magenta
    {1.1, 440.0, 40.0, 0.02}, // yellow
    {1.6, 550.0, 900.0, 0.0}, // black: nearly flat
};

double density(int ink, double nm)
{
    const Band& b = inks[ink];
    const double d = (nm - b.centre) / b.width;
    return b.density * std::exp(-d * d) + b.floor;
}

double paper(double nm)
{
    // A reflectance of 0.86, dipping by up to 0.08 around 390 nm.
    return 0.86 - 0.08 * std::exp(-((nm - 390.0) / 30.0) * ((nm - 390.0) / 30.0));
}

// A dot gain of the printer's own: strongest in the lighter tones.
double effectiveCoverage(double percent)
{
    // Coverage is clipped to 0..1, and the gain term vanishes at both ends. For example, 50% gives
    // 0.5 + 0.22 * 0.25 * 0.9 = 0.5495.
    const double c = std::fmin(std::fmax(percent / 100.0, 0.0), 1.0);
    return c + 0.22 * c * (1.0 - c) * (1.2 - 0.6 * c);
}

} // namespace

std::vector<double> syntheticSpectrum(const double* device, int channels)
{
    std::vector<double> r(nxoSpectrumBands);
    for (int band = 0; band < nxoSpectrumBands; ++band) {
        // Bands are 10 nm apart from 380 nm; channels may be at most 4, since ink i reads inks[i].
        const double nm = 380.0 + 10.0 * band;
        double value = paper(nm);
        double laid = 0.0;
        for (int i = 0; i < channels; ++i) {
            const double a = effectiveCoverage(device[i]);
            // Ink on ink takes less well: each layer's density drops with the
            // ink already laid.
            const double trapped = density(i, nm) * (1.0 - 0.12 * laid);
            // The covered fraction a transmits 10^-density, and the bare fraction 1 - a passes
            // unchanged.
            value *= 1.0 - a + a * std::pow(10.0, -trapped);
            // laid sums effective coverages, so after full cyan, magenta's density is cut by 12%.
            laid += a;
        }
        // Some light scattered back from the surface.
        r[band] = 0.004 + 0.996 * value;
    }
    return r;
}

void syntheticLab(const double* device, int channels, double* lab)
{
    const std::vector<double> r = syntheticSpectrum(device, channels);
    NxoColorValues out{};
    nxoSpectrumToColor(r.data(), nxoSigLab, &out);
    for (int i = 0; i < 3; ++i)
        lab[i] = out.v[i];
}

SyntheticChart syntheticChart(int channels, int steps)
{
    int count = 1;
    for (int i = 0; i < channels; ++i)
        count *= steps;
    SyntheticChart chart{ChartPtr(nxoCreateChartData(channels == 3 ? nxoSigCMY : nxoSigCMYK, count, 0)),
                         ChartPtr(nxoCreateChartData(nxoSigLab, count, 0)),
                         ChartPtr(nxoCreateChartData(nxoSigSpectrum, count, 0))};
    for (int p = 0; p < count; ++p) {
        double device[10] = {};
        // Patch p is read as base-steps digits with the last channel fastest. For example, steps =
        // 3, channels = 3 and p = 5 give (0, 50, 100).
        for (int i = channels - 1, rest = p; i >= 0; --i, rest /= steps)
            device[i] = 100.0 * (rest % steps) / (steps - 1);
        double lab[10] = {};
        syntheticLab(device, channels, lab);
        const std::vector<double> r = syntheticSpectrum(device, channels);
        chart.device->setValues(std::int16_t(p), device);
        chart.lab->setValues(std::int16_t(p), lab);
        chart.spectra->setValuesAny(std::int16_t(p), r.data());
    }
    return chart;
}

std::vector<std::vector<double>> syntheticSamples(int channels, int count, unsigned seed, double limit)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    std::vector<std::vector<double>> samples;
    // Draws are rejected and redrawn until count are kept. Each sample has 10 entries, of which
    // only the first channels are drawn and the rest stay 0.
    while (int(samples.size()) < count) {
        std::vector<double> device(10, 0.0);
        double sum = 0;
        for (int i = 0; i < channels; ++i)
            sum += device[i] = percent(random);
        if (sum <= limit)
            samples.push_back(device);
    }
    return samples;
}

double deltaE2000(const double* lab1, const double* lab2)
{
    const cmsCIELab a{lab1[0], lab1[1], lab1[2]}, b{lab2[0], lab2[1], lab2[2]};
    // Lightness, chroma and hue weights are all 1.
    return cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
}
