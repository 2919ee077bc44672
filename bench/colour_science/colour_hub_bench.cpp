// Hub conversions XYZ -> Lab and Lab -> XYZ per second beside LittleCMS's
// cmsXYZ2Lab and cmsLab2XYZ on the same colours, in one run, with the ratio.
#include "colour/NxoColorimetricHub.h"
#include "common/rate_reporter.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Each benchmark iteration converts all 4096 colours, so items processed per iteration are 4096
// conversions.
constexpr int colourCount = 4096;

// The same colours in two layouts: flat triples for the hub (colour i starts at index 3 * i) and
// one LittleCMS struct per colour (colour i at index i).
struct Colours {
    std::vector<double> xyz; // Y = 100 scale
    std::vector<double> lab;
    std::vector<cmsCIEXYZ> lcmsXYZ; // Y = 1 scale
    std::vector<cmsCIELab> lcmsLab;
};

const Colours& colours()
{
    // Built once, on the first call, by the function-local static; the fixed seed 3 makes every
    // run time the same colours.
    static const Colours set = [] {
        Colours c;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The D50 white on the Y = 100 scale; each component is a uniform fraction of it, so X
        // lies in [0, 96.42), Y in [0, 100) and Z in [0, 82.49).
        const double w[3] = {96.42, 100, 82.49};
        for (int i = 0; i < colourCount; ++i) {
            const double xyz[3] = {w[0] * unit(random), w[1] * unit(random), w[2] * unit(random)};
            double lab[3];
            // Lab comes from the hub, so both Lab -> XYZ benchmarks start from the same Lab
            // values.
            nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigLab, lab);
            c.xyz.insert(c.xyz.end(), xyz, xyz + 3);
            c.lab.insert(c.lab.end(), lab, lab + 3);
            // LittleCMS takes XYZ on the Y = 1 scale, e.g. X 48.21 becomes 0.4821.
            c.lcmsXYZ.push_back({xyz[0] / 100, xyz[1] / 100, xyz[2] / 100});
            c.lcmsLab.push_back({lab[0], lab[1], lab[2]});
        }
        return c;
    }();
    return set;
}

// Times convert(i) over all colours.
template <typename Convert>
void overColours(benchmark::State& state, Convert convert)
{
    for (auto _ : state)
        for (int i = 0; i < colourCount; ++i)
            convert(i);
    // Makes items_per_second count single conversions rather than loops over the set.
    state.SetItemsProcessed(state.iterations() * colourCount);
}

void hubXYZToLab(benchmark::State& state)
{
    const Colours& c = colours();
    double out[3];
    overColours(state, [&](int i) {
        nxoConvertColorimetric(nxoSigXYZ, &c.xyz[3 * i], nxoSigLab, out);
        // Keeps the result observed so that the compiler cannot drop the conversion.
        benchmark::DoNotOptimize(out);
    });
}

void hubLabToXYZ(benchmark::State& state)
{
    const Colours& c = colours();
    double out[3];
    overColours(state, [&](int i) {
        nxoConvertColorimetric(nxoSigLab, &c.lab[3 * i], nxoSigXYZ, out);
        benchmark::DoNotOptimize(out);
    });
}

// The white of the colour set on LittleCMS's scale, given to both LittleCMS benchmarks.
constexpr cmsCIEXYZ lcmsWhite = {0.9642, 1.0, 0.8249};

void lcmsXYZToLab(benchmark::State& state)
{
    const Colours& c = colours();
    cmsCIELab out;
    overColours(state, [&](int i) {
        cmsXYZ2Lab(&lcmsWhite, &out, &c.lcmsXYZ[i]);
        benchmark::DoNotOptimize(out);
    });
}

void lcmsLabToXYZ(benchmark::State& state)
{
    const Colours& c = colours();
    cmsCIEXYZ out;
    overColours(state, [&](int i) {
        cmsLab2XYZ(&lcmsWhite, &out, &c.lcmsLab[i]);
        benchmark::DoNotOptimize(out);
    });
}

BENCHMARK(hubXYZToLab);
BENCHMARK(lcmsXYZToLab);
BENCHMARK(hubLabToXYZ);
BENCHMARK(lcmsLabToXYZ);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Keeps each run's items_per_second under its benchmark name, so the pairs below can be looked
    // up after all runs.
    RateReporter reporter("items_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each name must match a registered benchmark function; a name with no run gives a null rate.
    const std::pair<const char*, const char*> pairs[] = {{"hubXYZToLab", "lcmsXYZToLab"},
                                                         {"hubLabToXYZ", "lcmsLabToXYZ"}};
    for (const auto& [ours, theirs] : pairs) {
        const double* a = reporter.rate(ours);
        const double* b = reporter.rate(theirs);
        // A pair is printed only when both of its runs happened; the ratio is hub over LittleCMS,
        // e.g. 2e7 / 1e7 gives 2.00.
        if (a && b)
            std::printf("%s / %s: %.3g / %.3g conversions per second, ratio %.2f (goal: at least 1)\n", ours, theirs,
                        *a, *b, *a / *b);
    }
    benchmark::Shutdown();
    return 0;
}
