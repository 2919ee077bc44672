// The print road as a user of the colour library drives it, for a CMYK
// printer of the simulation: a characterisation chart printed and measured
// (with the printer's seeded noise), the forward model fitted to the
// readings, the inverse sample set solved over that model, the device-to-PCS
// (A2B) and PCS-to-device (B2A) tables sampled from both, and a CMYK output
// profile written with lut16 tags (version 2) or lutAToB / lutBToA tags
// (version 4).
//
// The tables hold media-relative Lab (the paper scaled to the D50 white, per
// XYZ component) and the profile carries the paper as its media white, so
// the absolute colorimetric intent gives back the readings' own Lab.
#pragma once

#include "chart_data_set.h"
#include "printer_chart.h"

#include "charts/NxoChartData.h"
#include "print/NxoDeviceTransform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace huemaro::bench {

using Lab3 = std::array<double, 3>;

struct RoadSettings {
    int chartPatches = 1600;
    // The regression fit's capacity and narrowest local fit (fraction of the
    // device range): the device-model benchmark's 400 fits; on the generated
    // target a radius of 0.03 holds out better than its 0.05 (A2B mean 0.81,
    // 0.52, 0.47 against 0.82, 0.54, 0.53 on the three printers).
    int maxFits = 400;
    double fitRadius = 0.03;
    int a2bGrid = 17;
    int b2aGrid = 25;
    // B2A nodes: each solved over the forward model from the inverse sample
    // set's estimate (true), or the estimate itself where the node lies
    // within the set (solved only outside it).
    bool b2aBySolver = true;
    // B2A nodes the inverse set does not surround are solved coarsely.
    bool coarseOutside = true;
    // The model's perceptual ramp curves as the tables' device-side curves
    // (A2B input, B2A output), so that the grid steps evenly in colour.
    bool deviceCurves = false;
    // The library's characterisation target (true) or the device-model
    // benchmark's chart of ramps, a coarse grid and random patches.
    bool generatedChart = true;
    // The inverse sample set by the separation driver (true) or by the
    // inverse sample-set builder.
    bool separationDriver = false;
    unsigned seed = 1;
};

using ChartPtr = std::unique_ptr<TestChartDataInterface, ChartDataDeleter>;
using TransformPtr = std::unique_ptr<NxoDeviceTransform, void (*)(NxoDeviceTransform*)>;

// Wall-clock seconds of each step.
struct RoadTimes {
    double chart = 0, fit = 0, inverseSet = 0, a2b = 0, b2a = 0, write = 0;
    double total() const { return chart + fit + inverseSet + a2b + b2a + write; }
};

struct PrinterRoad {
    NxoErr error = 0;
    std::string failedStep; // where error came from
    Chart chart;
    std::vector<Lab3> readings;
    TransformPtr model{nullptr, nxoDeviceTransformFree};
    ChartPtr inverseDevice, inverseLab; // the inverse sample set
    std::array<double, 3> paper{};      // the paper's XYZ (Y of a perfect white 100)
    double inkLimit = 0;
    // CLUTs in the engine's 16-bit words, last input channel fastest.
    std::vector<std::uint16_t> a2b, b2a;
    RoadTimes times;
};

// The chart, its readings, the model, the inverse set and both tables.
PrinterRoad runPrintRoad(const huemaro::sim::Printer& printer, const RoadSettings& settings);

// Writes the road's tables as a CMYK output profile (version 2 or 4);
// the library's code, nothing written on failure.
NxoErr writeOutputProfile(const PrinterRoad& road, const RoadSettings& settings, const std::string& path, int version,
                          const std::string& description);

// What the fitted model predicts for device values (absolute Lab).
Lab3 modelLab(const NxoDeviceTransform* model, const std::vector<double>& device);
// The node solver over the fitted model for one absolute Lab target, started
// from the inverse sample set's estimate (the nearest sample's values where
// the set has none): CMYK percent within the ink limit.
NxoErr solveForTarget(const PrinterRoad& road, const Lab3& target, std::vector<double>* device);

// Between absolute and media-relative Lab for a paper white (XYZ, Y 100).
Lab3 toMediaRelative(const Lab3& lab, const std::array<double, 3>& paper);
Lab3 toAbsolute(const Lab3& lab, const std::array<double, 3>& paper);

} // namespace huemaro::bench
