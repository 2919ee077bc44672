// Charts for the simulated printers (platform/sim): the device values of a
// characterisation chart within the printer's ink limit, and the readings
// written as an Argyll .ti3 for colprof, the peer the printer benchmarks
// measure against.
#pragma once

#include "sim/printer.h"

#include <array>
#include <string>
#include <vector>

namespace huemaro::bench {

using Chart = std::vector<std::vector<double>>;

// The printer's total ink limit in percent, or "none" (1e9) for an RGB
// printer or an ink printer without one.
double printerInkLimit(const huemaro::sim::Printer& printer);

// count device values within the ink limit: with structure, each ink's ramp
// of 16 steps and a coarse grid (5 levels for four channels, else 9) come
// first; space-filling random patches (seeded) fill the rest.
Chart printerChart(const huemaro::sim::Printer& printer, int count, unsigned seed, bool withStructure);

// The chart and its Lab readings as an output-device .ti3 (RGB in percent,
// as Argyll keeps it; the CMYK printers' ink limit as TOTAL_INK_LIMIT).
void writeArgyllTi3(const std::string& path, const huemaro::sim::Printer& printer, const Chart& chart,
                    const std::vector<std::array<double, 3>>& lab);

} // namespace huemaro::bench
