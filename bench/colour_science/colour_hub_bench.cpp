// Hub conversions XYZ -> Lab and Lab -> XYZ per second beside LittleCMS's
// cmsXYZ2Lab and cmsLab2XYZ on the same colours, in one run, with the ratio.
#include "colour/NxoColorimetricHub.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int colourCount = 4096;

struct Colours {
    std::vector<double> xyz; // Y = 100 scale
    std::vector<double> lab;
    std::vector<cmsCIEXYZ> lcmsXYZ; // Y = 1 scale
    std::vector<cmsCIELab> lcmsLab;
};

const Colours& colours()
{
    static const Colours set = [] {
        Colours c;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double w[3] = {96.42, 100, 82.49};
        for (int i = 0; i < colourCount; ++i) {
            const double xyz[3] = {w[0] * unit(random), w[1] * unit(random), w[2] * unit(random)};
            double lab[3];
            nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigLab, lab);
            c.xyz.insert(c.xyz.end(), xyz, xyz + 3);
            c.lab.insert(c.lab.end(), lab, lab + 3);
            c.lcmsXYZ.push_back({xyz[0] / 100, xyz[1] / 100, xyz[2] / 100});
            c.lcmsLab.push_back({lab[0], lab[1], lab[2]});
        }
        return c;
    }();
    return set;
}

void hubXYZToLab(benchmark::State& state)
{
    const Colours& c = colours();
    double out[3];
    for (auto _ : state)
        for (int i = 0; i < colourCount; ++i) {
            nxoConvertColorimetric(nxoSigXYZ, &c.xyz[3 * i], nxoSigLab, out);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * colourCount);
}

void hubLabToXYZ(benchmark::State& state)
{
    const Colours& c = colours();
    double out[3];
    for (auto _ : state)
        for (int i = 0; i < colourCount; ++i) {
            nxoConvertColorimetric(nxoSigLab, &c.lab[3 * i], nxoSigXYZ, out);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * colourCount);
}

void lcmsXYZToLab(benchmark::State& state)
{
    const Colours& c = colours();
    const cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
    cmsCIELab out;
    for (auto _ : state)
        for (int i = 0; i < colourCount; ++i) {
            cmsXYZ2Lab(&white, &out, &c.lcmsXYZ[i]);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * colourCount);
}

void lcmsLabToXYZ(benchmark::State& state)
{
    const Colours& c = colours();
    const cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
    cmsCIEXYZ out;
    for (auto _ : state)
        for (int i = 0; i < colourCount; ++i) {
            cmsLab2XYZ(&white, &out, &c.lcmsLab[i]);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * colourCount);
}

BENCHMARK(hubXYZToLab);
BENCHMARK(lcmsXYZToLab);
BENCHMARK(hubLabToXYZ);
BENCHMARK(lcmsLabToXYZ);

// Prints the runs as usual and remembers each one's rate for the ratios.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                rates[run.benchmark_name()] = rate->second;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, const char*> pairs[] = {{"hubXYZToLab", "lcmsXYZToLab"},
                                                         {"hubLabToXYZ", "lcmsLabToXYZ"}};
    for (const auto& [ours, theirs] : pairs) {
        const auto a = reporter.rates.find(ours);
        const auto b = reporter.rates.find(theirs);
        if (a != reporter.rates.end() && b != reporter.rates.end())
            std::printf("%s / %s: %.3g / %.3g conversions per second, ratio %.2f (goal: at least 1)\n", ours, theirs,
                        a->second, b->second, a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
