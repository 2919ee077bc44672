// Printer linearisation on the press driven as RGB: how straight each
// corrected channel's ramp is in the method's measure (lightness for
// channels 0 and 1, chroma from the paper for channel 2). The chart is a
// 6-level grid with every channel's 51-step ramp, printed noise-free or with
// the press's noise. Each channel is printed through its correction at the
// reference's 18 tone steps; the printed measure is fitted as an affine
// function of the reference's (the target response is the reference scaled
// to the press's range), and the largest departure from that line is given
// in the measure's units and in device units (through the response's local
// slope). "chart" reads the response from the chart the correction was made
// from (its neighbour interpolation), "press" from the noise-free press.
//
//   bench_device_models_linearisation [printers.json]
#include "chart_data_set.h"
#include "huemaro_test/FittedLine.h"
#include "sim/printer.h"

#include "charts/NxoChartData.h"
#include "print/NxoPrinterLinearisation.h"
#include "print/NxoTransferCurvesFromCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using huemaro::sim::Lab;
using huemaro::sim::Printer;
using Chart = std::vector<std::vector<double>>;

constexpr int kChannels = 3;

using ChartPtr = huemaro::bench::ChartDataPtr;
using huemaro::bench::chartDataSet;

// Every level of every channel crossed, then each channel's ramp with the
// others at no ink (255).
Chart gridWithRamps(int levels, int rampSteps)
{
    Chart rows;
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                rows.push_back({255.0 * r / (levels - 1), 255.0 * g / (levels - 1), 255.0 * b / (levels - 1)});
    for (int c = 0; c < kChannels; ++c)
        for (int s = 0; s <= rampSteps; ++s) {
            std::vector<double> row(kChannels, 255.0);
            row[std::size_t(c)] = 255.0 * s / rampSteps;
            if (std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
        }
    return rows;
}

using Response = std::function<Lab(const std::vector<double>&)>;

double measureOf(int channel, const Lab& lab, const Lab& paper)
{
    return channel == 2 ? std::hypot(lab.a - paper.a, lab.b - paper.b) : lab.L;
}

double correctionAt(const std::vector<double>& table, double position)
{
    const std::size_t i = std::min(static_cast<std::size_t>(position), table.size() - 2);
    return table[i] + (position - double(i)) * (table[i + 1] - table[i]);
}

struct Departure {
    double measure = 0.0, device = 0.0;
};

// The channel's ramp through the correction against the reference's shape.
Departure departure(const NxoLinearisation& lin, int ch, const std::vector<double>& correction,
                    const Response& response)
{
    const Lab paper = response({255, 255, 255});
    auto printedAt = [&](double value) {
        std::vector<double> rgb(kChannels, 255.0);
        rgb[std::size_t(ch)] = std::clamp(value, 0.0, 255.0);
        return measureOf(ch, response(rgb), paper);
    };
    std::vector<double> reference, printed, slope;
    for (int s = 0; s < lin.stepCount[ch]; ++s) {
        const double device = correctionAt(correction, (1.0 - lin.stepPercent[ch][s] / 100.0) * 255.0);
        printed.push_back(printedAt(device));
        const double lo = std::max(device - 1.0, 0.0), hi = std::min(device + 1.0, 255.0);
        slope.push_back((printedAt(hi) - printedAt(lo)) / (hi - lo));
        const NxoColorValues& r = lin.reference[ch][s];
        reference.push_back(ch == 2 ? std::hypot(r.v[1], r.v[2]) : r.v[0]);
    }
    const huemaro::test::FittedLine line = huemaro::test::fitLine(reference, printed);
    Departure d;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double off = std::fabs(printed[i] - line.at(reference[i]));
        d.measure = std::max(d.measure, off);
        if (std::fabs(slope[i]) > 1e-9)
            d.device = std::max(d.device, off / std::fabs(slope[i]));
    }
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string file = argc > 1 ? argv[1] : std::string(HUEMARO_SIMULATIONS) + "/printers.json";
    const Printer* found = nullptr;
    const std::vector<Printer> printers = huemaro::sim::printersFromFile(file);
    for (const Printer& p : printers)
        if (p.name() == huemaro::sim::kUncoatedPress)
            found = &p;
    if (!found) {
        std::fprintf(stderr, "no \"%s\" in %s\n", huemaro::sim::kUncoatedPress, file.c_str());
        return 2;
    }
    const Printer press = found->withInput(huemaro::sim::PrinterInput::Rgb);
    const Chart chart = gridWithRamps(6, 51);
    const Response printedByPress = [&](const std::vector<double>& rgb) { return press.measureNoiseFree(rgb).lab; };

    std::printf("| chart | read from | channel 0 | channel 1 | channel 2 |\n|---|---|---|---|---|\n");
    int failures = 0;
    for (int seed = 0; seed <= 3; ++seed) {
        Chart lab;
        if (seed == 0)
            for (const auto& row : chart) {
                const Lab l = press.measureNoiseFree(row).lab;
                lab.push_back({l.L, l.a, l.b});
            }
        else
            for (const auto& patch : press.print(chart, std::uint64_t(seed)))
                lab.push_back({patch.lab.L, patch.lab.a, patch.lab.b});
        ChartPtr device = chartDataSet(nxoSigRGB, chart);
        ChartPtr measured = chartDataSet(nxoSigLab, lab);
        NxoTransferCurves curves{};
        const NxoErr err = nxoLinearisePrinter(device.get(), measured.get(), &curves, 0);
        const std::string name = seed == 0 ? "noise-free" : "noise, seed " + std::to_string(seed);
        if (err != nxoNoErr || !curves.linearisation || curves.linearResult != 0) {
            std::printf("| %s | linearisation failed (%d, identity %d) |\n", name.c_str(), err, curves.linearResult);
            nxoTransferCurvesDispose(&curves);
            ++failures;
            continue;
        }
        const Response readFromChart = [&](const std::vector<double>& rgb) {
            NxoColorValues out{};
            nxoPredictChartColour(device.get(), measured.get(), rgb.data(), nxoSigLab, &out);
            return Lab{out.v[0], out.v[1], out.v[2]};
        };
        const NxoLinearisation& lin = *curves.linearisation;
        for (const auto& [from, response] :
             {std::pair<const char*, Response>{"chart", readFromChart}, {"press", printedByPress}}) {
            std::printf("| %s | %s |", name.c_str(), from);
            for (int ch = 0; ch < kChannels; ++ch) {
                const Departure d = departure(lin, ch, lin.correction[ch], response);
                std::printf(" %.2f %s, %.2f of 255 |", d.measure, ch == 2 ? "C" : "L", d.device);
            }
            std::printf("\n");
        }
        nxoTransferCurvesDispose(&curves);
    }
    std::printf("\nLargest departure of the corrected ramp from the reference's shape at its 18 tone steps, in the "
                "channel's measure and in device units; the method's snap tolerance is 0.3 device units.\n");
    return failures == 0 ? 0 : 1;
}
