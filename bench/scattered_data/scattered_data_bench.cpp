// The triangulation's build time beside qhull's Delaunay triangulation of
// the same points (2 000 and 8 000 random 3-D points, a 9 x 9 x 9 x 9 CMYK
// grid), 100 000 point locations with convex weights beside qhull's point
// location on a 1 600-patch chart, and 100 000 neighbour interpolations
// between that chart's device values and colours; on one core in one run.
// The time per point shows how the build's cost grows with the count.
#include "charts/NxoChartData.h"
#include "colour/NxoSignatures.h"
#include "print/NxoNeighbourInterpolation.h"
#include "print/NxoTriangulation.h"

#include <benchmark/benchmark.h>
#include <libqhull_r/qhull_ra.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Flat storage with n coordinates per point; count() assumes the size is a multiple of n.
struct PointSet {
    int n;
    std::vector<double> values; // point i at values + i * n
    int count() const { return static_cast<int>(values.size()) / n; }
};

// Each coordinate is uniform in 0..100, and a fixed seed gives the same set every run.
PointSet randomSet(int n, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(0.0, 100.0);
    PointSet set{n, std::vector<double>(static_cast<std::size_t>(n) * count)};
    for (double& v : set.values)
        v = value(random);
    return set;
}

// Counts through every index combination like an odometer, last coordinate fastest, producing
// steps^n points. With n=4 and steps=9 that is 6561 points, and index 4 maps to 50. Steps must be
// at least 2.
PointSet gridSet(int n, int steps)
{
    PointSet set{n, {}};
    std::vector<int> index(n, 0);
    for (;;) {
        for (int c = 0; c < n; ++c)
            set.values.push_back(100.0 * index[c] / (steps - 1));
        int c = n - 1;
        // A digit that reaches steps wraps to 0 and carries left; when the first digit wraps, the
        // last corner (all 100) has been pushed and the set is done.
        while (c >= 0 && ++index[c] == steps)
            index[c--] = 0;
        if (c < 0)
            return set;
    }
}

// The chart of a smooth three-ink printer: 1 600 CMY patches and the Lab
// colours a simple subtractive model gives them.
const PointSet& chartDevice()
{
    // Built once on first use with seed 7 and shared by chartLab, queries and oursInterpolate, so
    // all of them see the same 1 600 patches.
    static const PointSet cmy = randomSet(3, 1600, 7);
    return cmy;
}

PointSet chartLab()
{
    const PointSet& cmy = chartDevice();
    PointSet lab{3, {}};
    for (int i = 0; i < cmy.count(); ++i) {
        const double* d = &cmy.values[static_cast<std::size_t>(i) * 3];
        // Ink in 0..100 lowers each channel by at most 0.9, 0.85 or 0.8; full cyan gives r = 0.1.
        const double r = 1 - 0.9 * d[0] / 100, g = 1 - 0.85 * d[1] / 100, b = 1 - 0.8 * d[2] / 100;
        // With no ink all three channels are 1 and the weights add to 1, so y = 1, L* = 100 and a*
        // = b* = 0: paper white.
        const double y = 0.2 * r * g + 0.7 * g * (0.9 + 0.1 * b) + 0.1 * b;
        lab.values.push_back(116 * std::cbrt(y) - 16);
        lab.values.push_back(500 * (std::cbrt(0.6 * r + 0.3 * g + 0.1 * b) - std::cbrt(y)));
        lab.values.push_back(200 * (std::cbrt(y) - std::cbrt(0.1 * g + 0.9 * b)));
    }
    return lab;
}

// Without a signature, 3 coordinates mean Lab and anything else CMYK; CMY must be passed
// explicitly. Point indices go through int16, which the largest set here (8 000) fits. A failed
// creation returns null and skips the fill.
TestChartDataImplementation* chartOf(const PointSet& points, NxoSignature signature = 0)
{
    if (!signature)
        signature = points.n == 3 ? nxoSigLab : nxoSigCMYK;
    auto* set = nxoCreateChartData(signature, points.count(), 0);
    for (int i = 0; set && i < points.count(); ++i) {
        double values[16] = {};
        for (int c = 0; c < points.n; ++c)
            values[c] = points.values[static_cast<std::size_t>(i) * points.n + c];
        set->setValues(static_cast<std::int16_t>(i), values);
    }
    return set;
}

// 100 000 queries inside the chart's colours: mixes of random patch pairs.
std::vector<double> queries(const PointSet& chart)
{
    // The fixed seed gives oursLocate and qhullLocate the same queries. The stride is fixed at 3,
    // so the chart must have three coordinates per point.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> patch(0, chart.count() - 1);
    std::uniform_real_distribution<double> t(0.0, 1.0);
    std::vector<double> out;
    for (int q = 0; q < 100000; ++q) {
        // A point between two patches lies inside their convex hull, so every query falls within
        // the chart.
        const int a = patch(random), b = patch(random);
        const double s = t(random);
        for (int c = 0; c < chart.n; ++c)
            out.push_back((1 - s) * chart.values[static_cast<std::size_t>(a) * 3 + c]
                          + s * chart.values[static_cast<std::size_t>(b) * 3 + c]);
    }
    return out;
}

// builds/s is iterations per second, and points/s multiplies that by the point count.
void setRates(benchmark::State& state, int count)
{
    state.counters["builds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}

void oursBuild(benchmark::State& state, const PointSet* points)
{
    TestChartDataImplementation* set = chartOf(*points);
    for (auto _ : state) {
        NxoTriangulation* t = nullptr;
        // A failed build stops timing with an error, not a silent zero.
        if (nxoTriangulationBuild(set, &t, 0.1, nxoTriangulateDelaunay) != nxoNoErr) {
            state.SkipWithError("the triangulation failed");
            break;
        }
        nxoTriangulationFree(t);
    }
    setRates(state, points->count());
    nxoDeleteChartData(set);
}

bool qhullDelaunay(qhT* qh, const PointSet& points)
{
    // qhull options: "d" for Delaunay, Qbb to scale the lifted coordinate, Qt to triangulate, Qz
    // to add a point at infinity. The array is a static char because qh_new_qhull takes a
    // non-const string.
    static char options[] = "qhull d Qbb Qt Qz";
    std::vector<double> copy(points.values);
    return qh_new_qhull(qh, points.n, points.count(), copy.data(), False, options, nullptr, nullptr) == 0;
}

void qhullFree(qhT* qh)
{
    int curlong = 0, totlong = 0;
    // Long memory is freed first, then short memory; both are needed for each fresh qh_zero.
    qh_freeqhull(qh, !qh_ALL);
    qh_memfreeshort(qh, &curlong, &totlong);
}

void qhullBuild(benchmark::State& state, const PointSet* points)
{
    qhT context;
    qhT* qh = &context;
    for (auto _ : state) {
        // Resets the context every iteration, so the time includes setup and freeing as well as
        // the hull.
        qh_zero(qh, stderr);
        const bool ok = qhullDelaunay(qh, *points);
        qhullFree(qh);
        if (!ok) {
            state.SkipWithError("qhull failed");
            break;
        }
    }
    setRates(state, points->count());
}

void oursLocate(benchmark::State& state, const PointSet* chart)
{
    TestChartDataImplementation* set = chartOf(*chart);
    NxoTriangulation* t = nullptr;
    // The build is outside the timed loop; only locations are measured.
    nxoTriangulationBuild(set, &t, 0.1, nxoTriangulateDelaunay);
    const std::vector<double> q = queries(*chart);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < q.size(); i += 3) {
            double w[4], residual = 0;
            std::int16_t v[4];
            int count = 0;
            // Returns up to four vertex indices and convex weights; w[0] is summed so the work is
            // not optimised away.
            nxoTriangulationWeights(t, &q[i], &count, v, w, 0.1, &residual, nullptr);
            sum += w[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["locations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
    nxoTriangulationFree(t);
    nxoDeleteChartData(set);
}

void qhullLocate(benchmark::State& state, const PointSet* chart)
{
    qhT context;
    qhT* qh = &context;
    qh_zero(qh, stderr);
    if (!qhullDelaunay(qh, *chart)) {
        state.SkipWithError("qhull failed");
        qhullFree(qh);
        return;
    }
    const std::vector<double> q = queries(*chart);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < q.size(); i += 3) {
            // qh_setdelaunay lifts the query to the paraboloid in the fourth coordinate, which the
            // Delaunay facet search works in.
            double point[4] = {q[i], q[i + 1], q[i + 2], 0};
            qh_setdelaunay(qh, 4, 1, point);
            realT distance = 0;
            boolT outside = False;
            facetT* facet = qh_findbestfacet(qh, point, qh_ALL, &distance, &outside);
            sum += facet ? distance : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["locations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
    qhullFree(qh);
}

void oursInterpolate(benchmark::State& state, const PointSet* chart)
{
    // The device chart is tagged CMY and the colour chart Lab, so each query is a CMY value
    // interpolated to Lab.
    TestChartDataImplementation* device = chartOf(chartDevice(), nxoSigCMY);
    TestChartDataImplementation* lab = chartOf(*chart);
    const std::vector<double> q = queries(chartDevice());
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < q.size(); i += 3) {
            NxoColorValues query{};
            query.v[0] = q[i];
            query.v[1] = q[i + 1];
            query.v[2] = q[i + 2];
            NxoColorValues out{};
            nxoNeighbourInterpolateSimple(device, lab, &query, &out);
            sum += out.v[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["interpolations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
    nxoDeleteChartData(device);
    nxoDeleteChartData(lab);
}

} // namespace

int main(int argc, char** argv)
{
    // Static storage keeps these sets alive for the registered benchmarks, which hold only
    // pointers until RunSpecifiedBenchmarks finishes.
    static const PointSet random2000 = randomSet(3, 2000, 1);
    static const PointSet random8000 = randomSet(3, 8000, 2);
    static const PointSet grid = gridSet(4, 9);
    static const PointSet chart = chartLab();
    // The map orders sets by name, so builds are registered alphabetically, ours before qhull for
    // each.
    const std::map<std::string, const PointSet*> builds = {
        {"random3d_2000", &random2000}, {"random3d_8000", &random8000}, {"cmyk_grid_9x9x9x9", &grid}};
    for (const auto& b : builds) {
        benchmark::RegisterBenchmark(("ours/build/" + b.first).c_str(), oursBuild, b.second)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("qhull/build/" + b.first).c_str(), qhullBuild, b.second)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("ours/locate/chart_1600", oursLocate, &chart)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("qhull/locate/chart_1600", qhullLocate, &chart)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ours/interpolate/chart_1600", oursInterpolate, &chart)->Unit(benchmark::kMillisecond);
    // Comes after registration so flags such as --benchmark_filter apply to every registered
    // benchmark.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
