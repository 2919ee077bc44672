// The conversion engine on the simulated printers. Per printer and chart
// size: a chart within the ink limit (ramps, a grid, random patches) is
// printed and measured with the printer's noise, and the engines are built
// from the readings (device -> Lab, and Lab -> device polished by the
// coordinate search on the forward engine). Held-out random device values
// are scored with CIEDE2000 against the noise-free simulation:
//  - noise: the printer's own noisy reading of the held-out patch;
//  - interpolation: the engine built from noise-free readings of the chart;
//  - forward: the engine built from the noisy readings;
//  - inverse: the held-out patch's noise-free Lab (an in-gamut target)
//    through the inverse, printed again without noise; also the share of
//    targets that come back within 1.0, and of the others how many the
//    forward engine calls hits (its own error at the answer) and how many
//    the search left short of the target.
//
//   bench_conversion_engine [--held-out N] [--seed S] [patches ...]
//   (default: 600 held out, seed 1, charts of 700 and 1600 patches)
#include "engine_printer_testutil.h"
#include "printed_chart_testutil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Within this (CIEDE2000) of the target, the forward engine calls the
// inverse's answer a hit.
constexpr double kLanded = 0.3;

void row(const char* printer, int patches, const EngineScores& s, double seconds)
{
    auto triple = [](const std::vector<double>& v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", meanOf(v), quantileOf(v, 0.95), maxOf(v));
        return std::string(text);
    };
    const double within =
        s.inverse.empty() ? 0.0
                          : 100.0 * static_cast<double>(std::count_if(s.inverse.begin(), s.inverse.end(), [](double d) {
                                return d <= 1.0;
                            })) / static_cast<double>(s.inverse.size());
    // A target missed although the search landed on it (by the forward
    // engine) is the forward engine's own error at the answer.
    int landed = 0;
    int stoppedShort = 0;
    for (std::size_t i = 0; i < s.inverse.size() && i < s.landed.size(); ++i)
        if (s.inverse[i] > 1.0)
            ++(s.landed[i] <= kLanded ? landed : stoppedShort);
    std::printf("| %s | %d | %s | %s | %s | %.2f | %s | %.1f %% | %d / %d | %.1f / %.0f | %d | %.1f |\n", printer,
                patches, triple(s.noise).c_str(), triple(s.forwardClean).c_str(), triple(s.forward).c_str(),
                meanOf(s.noise) + meanOf(s.forwardClean), triple(s.inverse).c_str(), within, landed, stoppedShort,
                s.worstInkTotal, s.inkLimit > 1e8 ? 0.0 : s.inkLimit, s.failures, seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int heldOutCount = 600;
    unsigned seed = 1;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--held-out") && i + 1 < argc)
            heldOutCount = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {700, 1600};
    std::printf("| printer | patches | noise mean / p95 / max | interpolation | forward | noise + interp. mean | "
                "inverse | inverse <= 1.0 | misses landed / short | worst ink / limit | failures | s "
                "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const char* name : {huemaro::sim::kGlossyInkjet, huemaro::sim::kUncoatedPress, huemaro::sim::kOfficeRgb}) {
        const huemaro::sim::Printer printer = shippedPrinter(name);
        const DeviceChart heldOut = randomWithinLimit(printer, heldOutCount, seed + 1000);
        for (int size : sizes) {
            const int levels = printer.channelCount() == 4 ? (size >= 1600 ? 5 : 4) : (size >= 1600 ? 9 : 6);
            const DeviceChart chart = chartWithinLimit(printer, size, levels, seed);
            const auto start = std::chrono::steady_clock::now();
            const EngineScores s = scoreEngine(printer, chart, heldOut, seed);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            row(name, static_cast<int>(chart.size()), s, seconds);
        }
    }
    return 0;
}
