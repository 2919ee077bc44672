// The conversion engine on a simulated printer (platform/sim), for the test
// of a small chart and the benchmark of full ones: a chart within the ink
// limit is printed and measured with the printer's noise; a forward engine
// (device to Lab) and an inverse one (Lab to device) are built from the
// readings. Held-out device values are printed without noise; they give the
// forward targets and, as Lab, in-gamut targets for the inverse, whose
// device values are printed again and compared.
#pragma once

#include "sim/printer.h"

#include <cstdint>
#include <vector>

using DeviceChart = std::vector<std::vector<double>>;

// The total ink the printer takes (a large number for an RGB printer, whose
// driver applies its own limit).
double printerInkLimit(const huemaro::sim::Printer& printer);

// count device values within the ink limit: every channel's ramp, a grid of
// gridLevels per channel (within the limit), then seeded random values.
DeviceChart chartWithinLimit(const huemaro::sim::Printer& printer, int count, int gridLevels, unsigned seed);
// count seeded random device values within the ink limit.
DeviceChart randomWithinLimit(const huemaro::sim::Printer& printer, int count, unsigned seed);

struct EngineScores {
    // CIEDE2000 per held-out patch against the noise-free simulation:
    std::vector<double> forward;      // engine from the noisy readings
    std::vector<double> forwardClean; // engine from noise-free readings: the interpolation error
    std::vector<double> noise;        // the printer's noisy reading of the held-out patch
    std::vector<double> inverse;      // target Lab -> device by the engines -> printed
    std::vector<double> landed;       // the forward engine's Lab of the inverse's answer against the target
    double worstInkTotal = 0.0;       // the largest total ink the inverse asked for
    double inkLimit = 0.0;
    int failures = 0; // conversions that returned a code
};

// Builds the engines from the chart printed with seed and scores them on
// the held-out device values.
EngineScores scoreEngine(const huemaro::sim::Printer& printer, const DeviceChart& chart, const DeviceChart& heldOut,
                         std::uint64_t seed);

double meanOf(const std::vector<double>& v);
double maxOf(const std::vector<double>& v);
// The p-quantile (0..1) by nearest rank.
double quantileOf(std::vector<double> v, double p);
