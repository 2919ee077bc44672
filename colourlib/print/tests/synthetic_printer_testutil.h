// A small synthetic printer for the print-side solver tests: C, M, Y, K
// inks as absorption bands over a paper, a dot gain and an ink trapping of
// their own (neither the Neugebauer model's fixed dot-gain curve nor its
// overprint rule), printing device values in percent to 36-band spectra and
// D50 Lab. Charts are grids of its device values with what it prints.
#pragma once

#include "charts/NxoChartData.h"

#include <memory>
#include <vector>

struct ChartDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using ChartPtr = std::unique_ptr<TestChartDataImplementation, ChartDeleter>;

// Device values in percent (channels = 3 for CMY, 4 for CMYK) to reflectance.
std::vector<double> syntheticSpectrum(const double* device, int channels);
// The same seen as D50 Lab.
void syntheticLab(const double* device, int channels, double* lab);

struct SyntheticChart {
    ChartPtr device, lab, spectra;
};
// steps^channels grid patches (0..100 per channel) and what they print.
SyntheticChart syntheticChart(int channels, int steps);
// Random device values (seeded) whose ink sum stays within limit.
std::vector<std::vector<double>> syntheticSamples(int channels, int count, unsigned seed, double limit);

// CIEDE2000 by LittleCMS.
double deltaE2000(const double* lab1, const double* lab2);
