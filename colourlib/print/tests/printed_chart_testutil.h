// Charts printed by the simulated printers (platform/sim): the device-value
// set and the measured set of the same patches, as the colour library reads
// them.
#pragma once

#include "charts/NxoChartData.h"

#include "sim/printer.h"

#include <memory>
#include <vector>

struct ChartSetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using ChartSet = std::unique_ptr<TestChartDataImplementation, ChartSetDeleter>;

struct PrintedChart {
    ChartSet device;
    ChartSet measured;
};

// A printer of platform/sim/simulations/printers.json.
huemaro::sim::Printer shippedPrinter(const char* name);

// Every channel's levels crossed with every other's (levels per channel),
// followed by each channel's ramp of `rampSteps` + 1 levels with the others at
// no ink: the device values of a characterisation chart.
std::vector<std::vector<double>> gridWithRamps(const huemaro::sim::Printer& printer, int levels, int rampSteps);

// Prints the chart with noise (seed) and returns its sets: device values under
// the printer's signature ('RGB ' or 'CMYK'), measurements as 'Lab ' or as
// 'spkt' spectra.
PrintedChart printChart(const huemaro::sim::Printer& printer, const std::vector<std::vector<double>>& device,
                        bool spectral, std::uint64_t seed = 1);

// A forward callback (NxoForwardModel.h) printing through the simulation:
// data is the Printer; the colour is its noise-free 'Lab '.
NxoErr printBySimulation(NxoSignature deviceSignature, NxoColorValues device, NxoSignature pcsSignature,
                         NxoColorValues* out, void* data);
