// The inverse sample-set builder on the simulated CMYK printers, beside
// ArgyllCMS's colprof fed the same readings in the same run. A chart of 1600
// patches within the printer's ink limit (each ink's ramp, a coarse grid and
// space-filling random patches) is printed with the printer's noise; our
// builder makes its sample set at its default density (default options, the
// printer's ink limit), once with black free and once with black generated
// from C, M, Y by the default black generation; colprof builds its profile
// with and without its PCS-to-device tables, the difference being what those
// tables cost. For each of our sample sets:
//  - coverage: how far the vertices of the simulation's Lab hull (a 5 % device
//    grid, the grid beyond the ink limit scaled onto it; with generated black
//    a grid over C, M, Y with the black generated) lie outside the set's
//    hull, and the set's colours outside the simulation's hull (qhull's
//    facets);
//  - the largest ink total and channel, and with generated black how far a
//    sample's black strays from the generation's for its C, M, Y (a sample
//    scaled down to the ink limit is compared at its unscaled amounts);
//  - a checksum of the set's values: the same on every machine and run.
//
//   bench_inverse_sample_sets [--seed S] [--no-argyll] [--printer NAME] [--no-prune] [--no-smooth] [--no-dark-weighting]
//                             [--no-node-ink-weights]
//                             [printers.json]
// (--no-prune, --no-smooth, --no-dark-weighting and --no-node-ink-weights
// switch those options off, to see what they do.)
#include "chart_data_set.h"
#include "printer_chart.h"
#include "timed_command.h"
#include "sim/printer.h"

#include "charts/NxoChartData.h"
#include "colour/NxoSignatures.h"
#include "print/NxoB2ABuilder.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoSeparation.h"
#include "print/NxoSeparationSettings.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Chart = huemaro::bench::Chart;
using Lab = std::array<double, 3>;

using ChartPtr = huemaro::bench::ChartDataPtr;
using huemaro::bench::chartDataSet;

Lab labOf(const huemaro::sim::Printer& printer, const std::vector<double>& device)
{
    const auto patch = printer.measureNoiseFree(device);
    return {patch.lab.L, patch.lab.a, patch.lab.b};
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// A convex hull's facets (outward normal, offset: n.p + offset > 0 outside)
// and its vertices, by qhull.
struct Hull {
    std::vector<std::array<double, 4>> facets;
    std::vector<Lab> vertices;

    double outside(const Lab& p) const
    {
        double worst = 0.0;
        for (const auto& f : facets)
            worst = std::max(worst, f[0] * p[0] + f[1] * p[1] + f[2] * p[2] + f[3]);
        return worst;
    }
};

Hull hullOf(const std::vector<Lab>& points)
{
    Hull hull;
    std::vector<coordT> coords;
    for (const Lab& p : points)
        coords.insert(coords.end(), p.begin(), p.end());
    qhT context;
    qhT* qh = &context;
    qh_zero(qh, stderr);
    static char options[] = "qhull Qt";
    if (qh_new_qhull(qh, 3, int(points.size()), coords.data(), False, options, nullptr, stderr) == 0) {
        facetT* facet;
        FORALLfacets
        {
            hull.facets.push_back({facet->normal[0], facet->normal[1], facet->normal[2], facet->offset});
        }
        vertexT* vertex;
        FORALLvertices
        {
            hull.vertices.push_back(points[std::size_t(qh_pointid(qh, vertex->point))]);
        }
    }
    int curlong = 0, totlong = 0;
    qh_freeqhull(qh, !qh_ALL);
    qh_memfreeshort(qh, &curlong, &totlong);
    return hull;
}

// The simulation's colours over a 5 % device grid, the grid beyond the ink
// limit scaled onto it; with a black generation, over C, M, Y with the black
// it generates.
std::vector<Lab> simulatedGamut(const huemaro::sim::Printer& printer, double limit, const NxoSeparationSettings* black)
{
    std::vector<Lab> out;
    const int cells = black ? 21 * 21 * 21 : 21 * 21 * 21 * 21;
    for (int i = 0; i < cells; ++i) {
        std::vector<double> d = {5.0 * (i / 9261 % 21), 5.0 * (i / 441 % 21), 5.0 * (i / 21 % 21), 5.0 * (i % 21)};
        if (black) {
            d = {5.0 * (i / 441), 5.0 * (i / 21 % 21), 5.0 * (i % 21), 0.0};
            double cmyk[4];
            nxoSeparate(black, d[0], d[1], d[2], cmyk);
            d.assign(cmyk, cmyk + 4);
        }
        nxoScaleToInkLimit(d.data(), 4, limit);
        out.push_back(labOf(printer, d));
    }
    return out;
}

struct Built {
    NxoErr err = 0;
    double wall = 0.0, cpu = 0.0;
    int count = 0;
    std::uint64_t checksum = 1469598103934665603ull;
    Chart device;
    std::vector<Lab> lab;
};

Built buildSampleSet(TestChartDataInterface* device, TestChartDataInterface* lab, double limit,
                     NxoSeparationSettings* black, const NxoSeparationOptions& options)
{
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = limit;
    params.useSeparation = black ? 1 : 0;
    params.settings = black;
    Built b;
    const double cpu = ownCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    {
        NxoB2ABuilder builder(device, lab, nullptr, nullptr, nullptr, 0.0, 1.0, &options, &params, nullptr, nullptr, 0,
                              nullptr, nullptr);
        TestChartDataInterface *outDevice = nullptr, *outLab = nullptr;
        b.err = builder.build(&outDevice, &outLab, nullptr);
        ChartPtr ownedDevice(nxoChartImpl(outDevice)), ownedLab(nxoChartImpl(outLab));
        b.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        b.cpu = ownCpuSeconds() - cpu;
        if (b.err != nxoNoErr)
            return b;
        b.count = outLab->count();
        for (int i = 0; i < b.count; ++i) {
            double d[10] = {}, l[10] = {};
            outDevice->getValues(std::int16_t(i), d);
            outLab->getValues(std::int16_t(i), l);
            b.device.push_back({d[0], d[1], d[2], d[3]});
            b.lab.push_back({l[0], l[1], l[2]});
            for (const double* v : {d, l})
                for (int c = 0; c < 4; ++c) {
                    if (v == l && c == 3)
                        break;
                    std::uint64_t bits;
                    std::memcpy(&bits, &v[c], sizeof bits);
                    b.checksum = (b.checksum ^ bits) * 1099511628211ull;
                }
        }
    }
    return b;
}

// How far a sample's black strays from the generation's for its C, M, Y; a
// sample at the ink limit is compared at the unscaled amounts that best fit.
double blackStray(const NxoSeparationSettings* black, const std::vector<double>& d, double limit)
{
    auto stray = [&](double s) {
        double cmyk[4];
        nxoSeparate(black, d[0] / s, d[1] / s, d[2] / s, cmyk);
        return std::fabs(cmyk[3] * s - d[3]);
    };
    double best = stray(1.0);
    const double sum = d[0] + d[1] + d[2] + d[3];
    if (sum >= limit - 0.01)
        for (int i = 0; i <= 2000; ++i) {
            const double s = sum / 400.0 + (1.0 - sum / 400.0) * i / 2000.0;
            if (s > 0.0)
                best = std::min(best, stray(s));
        }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned seed = 1;
    bool argyll = true;
    std::string only;
    NxoSeparationOptions options;
    std::string file = std::string(HUEMARO_SIMULATIONS) + "/printers.json";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc)
            seed = unsigned(std::atoi(argv[++i]));
        else if (arg == "--no-argyll")
            argyll = false;
        else if (arg == "--printer" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--no-smooth")
            options.smooth = 0;
        else if (arg == "--no-prune")
            options.prune = 0;
        else if (arg == "--no-dark-weighting")
            options.darkWeighting = 0;
        else if (arg == "--no-node-ink-weights")
            options.nodeInkWeights = 0;
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "usage: %s [--seed S] [--no-argyll] [--printer NAME] [--no-prune] [--no-smooth] "
                         "[--no-dark-weighting] [printers.json]\n",
                         argv[0]);
            return 2;
        } else
            file = arg;
    }
    const fs::path folder = fs::temp_directory_path() / ("inverse_sample_sets_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("| printer | black | samples | ours s (cpu) | colprof B2A s (cpu) | colprof all s | vertices short of "
                "the gamut mean/max | outside the gamut max | ink max | channel max | black stray max | checksum |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const huemaro::sim::Printer& printer : huemaro::sim::printersFromFile(file)) {
        if (printer.model().input != huemaro::sim::PrinterInput::Inks || printer.channelCount() != 4
            || (!only.empty() && printer.name() != only))
            continue;
        const double limit = printer.model().inkLimit > 0.0 ? printer.model().inkLimit : 400.0;
        const Chart chart = huemaro::bench::printerChart(printer, 1600, seed, true);
        std::vector<Lab> readings;
        for (const auto& p : printer.print(chart, seed))
            readings.push_back({p.lab.L, p.lab.a, p.lab.b});
        Chart labRows;
        for (const Lab& l : readings)
            labRows.push_back({l[0], l[1], l[2]});
        ChartPtr device = chartDataSet(nxoSigCMYK, chart);
        ChartPtr lab = chartDataSet(nxoSigLab, labRows);

        huemaro::bench::TimedCommand a2b, all;
        if (argyll) {
            const fs::path base = folder / "printer";
            huemaro::bench::writeArgyllTi3(base.string() + ".ti3", printer, chart, readings);
            const std::string run = "colprof -qm ";
            a2b = huemaro::bench::runTimedCommand(run + "-b n " + base.string() + " > " + base.string()
                                                  + "_a2b.log 2>&1");
            all = huemaro::bench::runTimedCommand(run + base.string() + " > " + base.string() + ".log 2>&1");
        }

        std::unique_ptr<NxoSeparationSettings, void (*)(NxoSeparationSettings*)> black(nxoSeparationSettingsNew(),
                                                                                       nxoSeparationSettingsDispose);
        for (NxoSeparationSettings* generation : {static_cast<NxoSeparationSettings*>(nullptr), black.get()}) {
            const Built b = buildSampleSet(device.get(), lab.get(), limit, generation, options);
            if (b.err != nxoNoErr) {
                std::printf("| %s | %s | build error %d |\n", printer.name().c_str(), generation ? "generated" : "free",
                            b.err);
                ++failures;
                continue;
            }
            const Hull gamut = hullOf(simulatedGamut(printer, limit, generation));
            const Hull ours = hullOf(b.lab);
            double shortSum = 0.0, shortMax = 0.0, overMax = 0.0, inkMax = 0.0, channelMax = 0.0, strayMax = 0.0;
            for (const Lab& v : gamut.vertices) {
                const double d = ours.outside(v);
                shortSum += d;
                if (std::getenv("DBG") && d > 3.0)
                    std::printf("DBG short %.2f at %.1f %.1f %.1f\n", d, v[0], v[1], v[2]);
                shortMax = std::max(shortMax, d);
            }
            for (std::size_t i = 0; i < b.lab.size(); ++i) {
                overMax = std::max(overMax, gamut.outside(b.lab[i]));
                const auto& d = b.device[i];
                inkMax = std::max(inkMax, d[0] + d[1] + d[2] + d[3]);
                channelMax = std::max({channelMax, d[0], d[1], d[2], d[3]});
                if (generation)
                    strayMax = std::max(strayMax, blackStray(generation, d, limit));
            }
            char colprof[96] = "-";
            if (a2b.ok && all.ok)
                std::snprintf(colprof, sizeof colprof, "%.2f (%.2f) | %.2f", all.wall - a2b.wall, all.cpu - a2b.cpu,
                              all.wall);
            else
                std::snprintf(colprof, sizeof colprof, "- | -");
            std::printf("| %s | %s | %d | %.2f (%.2f) | %s | %.2f / %.2f | %.2f | %.1f (limit %.0f) | %.1f | %s | "
                        "%016llx |\n",
                        printer.name().c_str(), generation ? "generated" : "free", b.count, b.wall, b.cpu, colprof,
                        shortSum / std::max<std::size_t>(gamut.vertices.size(), 1), shortMax, overMax, inkMax, limit,
                        channelMax, generation ? std::to_string(strayMax).substr(0, 5).c_str() : "-",
                        static_cast<unsigned long long>(b.checksum));
            std::fflush(stdout);
        }
    }
    fs::remove_all(folder);
    std::printf("\n1600-patch chart (seed %u) printed with noise; our sample sets at the default options; colprof -qm "
                "with and without its B2A tables (-b n), its B2A cost the difference; seconds are wall clock with the "
                "process CPU time in brackets; distances in CIELAB units against the simulation's hull.\n",
                seed);
    return failures == 0 ? 0 : 1;
}
