// The separation driver on simulated printers: the multi-colour anchors and
// pairs, the novelty rule, counts, progress and its stop code, target mode,
// the deepest black, and the refusals of bad characterisations.
#include "printed_chart_testutil.h"

#include "colour/NxoSignatures.h"
#include "print/NxoB2ASampling.h"
#include "print/NxoGeneratedCharts.h"
#include "print/NxoNeighbourInterpolation.h"
#include "print/NxoNeighbourSearch.h"
#include "print/NxoSeparationDriver.h"
#include "print/NxoSeparationSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using huemaro::sim::Printer;

// Glossy inkjet inks plus an orange, a green and a grey: a '7CLR'
// press (C, M, Y, K, orange, green, grey).
const char* const sevenInkPress = R"({ "printers": [ {
  "name": "Seven inks",
  "paper": { "base": 0.905, "bands": [ { "nm": 445, "width": 16, "peak": 0.07 } ] },
  "inks": [
    { "name": "cyan", "dotGain": 0.04, "trap": 0.98, "scattering": 0.0003,
      "absorption": { "base": 0.01, "bands": [ { "nm": 650, "width": 50, "peak": 2.8 } ] } },
    { "name": "magenta", "dotGain": 0.045, "trap": 0.98, "scattering": 0.0003,
      "absorption": { "base": 0.01, "bands": [ { "nm": 540, "width": 36, "peak": 2.3 } ] } },
    { "name": "yellow", "dotGain": 0.035, "trap": 0.98, "scattering": 0.0003,
      "absorption": { "base": 0.005, "bands": [ { "nm": 420, "width": 38, "peak": 2.4 } ] } },
    { "name": "black", "dotGain": 0.05, "trap": 0.97, "scattering": 0.0003,
      "absorption": { "base": 2.2, "bands": [] } },
    { "name": "orange", "dotGain": 0.04, "trap": 0.98, "scattering": 0.0003,
      "absorption": { "base": 0.01, "bands": [ { "nm": 480, "width": 45, "peak": 3.0 } ] } },
    { "name": "green", "dotGain": 0.04, "trap": 0.98, "scattering": 0.0003,
      "absorption": { "base": 0.01, "bands": [ { "nm": 420, "width": 30, "peak": 2.5 },
                                               { "nm": 640, "width": 40, "peak": 2.5 } ] } },
    { "name": "grey", "dotGain": 0.04, "trap": 0.98, "scattering": 0.0003,
      "absorption": { "base": 0.25, "bands": [] } }
  ],
  "inkLimit": 0, "spread": 1.15, "placement": 0.6, "surface": 0.004
} ] })";

Printer sevenInks()
{
    return huemaro::sim::printersFromJson(sevenInkPress, "test").at(0);
}

ChartSet setOf(NxoSignature signature, const std::vector<std::vector<double>>& rows)
{
    ChartSet set(nxoCreateChartData(signature, int(rows.size()), 0));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double v[16] = {};
        std::copy(rows[i].begin(), rows[i].end(), v);
        EXPECT_EQ(set->setValuesAny(std::int16_t(i), v), 0);
    }
    return set;
}

// Device values and noise-free Lab of a few patches of the seven-ink press.
PrintedChart sevenInkChart(const Printer& printer)
{
    std::vector<std::vector<double>> device;
    for (int c = -1; c < 7; ++c)
        for (double level : {50.0, 100.0}) {
            std::vector<double> row(7, 0.0);
            if (c >= 0)
                row[std::size_t(c)] = level;
            device.push_back(row);
        }
    std::vector<std::vector<double>> lab;
    for (const auto& row : device) {
        const auto patch = printer.measureNoiseFree(row);
        lab.push_back({patch.lab.L, patch.lab.a, patch.lab.b});
    }
    return {setOf(nxoFourCC("7CLR"), device), setOf(nxoSigLab, lab)};
}

std::vector<std::vector<double>> rowsOf(const TestChartDataInterface* set)
{
    std::vector<std::vector<double>> rows;
    const int n = nxoChannelCount(set->signature());
    for (int i = 0; i < set->count(); ++i) {
        double v[16] = {};
        EXPECT_EQ(set->getValues(std::int16_t(i), v), 0);
        rows.emplace_back(v, v + n);
    }
    return rows;
}

double squaredDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0;
    for (std::size_t c = 0; c < a.size(); ++c)
        d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

// Every patch from `from` on lies farther than limit from all before it.
void expectApart(const TestChartDataInterface* set, double limit, std::size_t from = 1)
{
    const auto rows = rowsOf(set);
    for (std::size_t j = from; j < rows.size(); ++j)
        for (std::size_t i = 0; i < j; ++i)
            ASSERT_GT(squaredDistance(rows[i], rows[j]), limit) << i << ", " << j;
}

struct Progress {
    std::vector<int> values;
    int stopAt = 0; // answer 44 on this call (1-based), 0: never
};

NxoErr recordProgress(void* data, int value)
{
    auto* p = static_cast<Progress*>(data);
    p->values.push_back(value);
    return int(p->values.size()) == p->stopAt ? 44 : nxoNoErr;
}

// Separation params that send a multi-colour set to the driver's own
// multi-colour branch.
struct NColorParams {
    NxoSeparationSettings settings{};
    NxoSeparationParams params{};
    NColorParams()
    {
        const double maxima[4] = {100, 100, 100, 100};
        EXPECT_EQ(nxoSeparationSettingsSet(&settings, nxoSepSimple, 0, 1, maxima, 0, nullptr, nullptr), 0);
        nxoSeparationParamsInit(&params);
        params.useSeparation = 1;
        params.settings = &settings;
        params.solver.fixedInkSet = 1;
    }
};

TEST(NxoSepAnchors, PairedInksAnchorOnTheirPrimarysSecondaries)
{
    // An ink paired with magenta (type 7): three anchors from the CMY
    // anchor table onto the device table with the ink at 100 %, five greys,
    // and the 3-level grid without magenta's exclusion points and without
    // the points already taken.
    const int pairing[2] = {1, -1};
    NxoSepSet chart, device;
    ASSERT_EQ(nxoBuildSepAnchors(7, 2, pairing, nxoFourCC("6CLR"), &chart, &device), 0);
    const auto c = rowsOf(chart.get());
    const auto d = rowsOf(device.get());
    ASSERT_EQ(c.size(), d.size());
    const std::vector<std::vector<double>> chartHead = {{100, 0, 100}, {50, 0, 100}, {100, 0, 50}};
    const std::vector<std::vector<double>> deviceHead = {
        {100, 0, 100, 0, 100, 0}, {0, 0, 100, 0, 100, 0}, {100, 0, 0, 0, 100, 0}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(c[k], chartHead[k]);
        EXPECT_EQ(d[k], deviceHead[k]);
    }
    EXPECT_NEAR(c[3][0], 100.0 / 6, 1e-9);
    // 3 anchors, 5 greys, 27 grid points less 3 excluded, 3 anchors and the
    // middle grey.
    EXPECT_EQ(c.size(), std::size_t(3 + 5 + 27 - 3 - 3 - 1));
    for (const std::vector<double>& excluded : {std::vector<double>{50, 0, 50}, {100, 50, 50}, {50, 50, 100}})
        EXPECT_EQ(std::count(c.begin(), c.end(), excluded), 0);
    // The same table's other rows.
    const int cyanAndYellow[2] = {0, 2};
    ASSERT_EQ(nxoBuildSepAnchors(7, 2, cyanAndYellow, nxoFourCC("6CLR"), &chart, &device), 0);
    const auto d2 = rowsOf(device.get());
    EXPECT_EQ(d2[0], (std::vector<double>{0, 100, 100, 0, 100, 0}));
    EXPECT_EQ(d2[3], (std::vector<double>{100, 100, 0, 0, 0, 100}));
    EXPECT_EQ(d2[5], (std::vector<double>{100, 0, 0, 0, 0, 100}));

    EXPECT_EQ(nxoBuildSepAnchors(8, 2, pairing, nxoFourCC("6CLR"), &chart, &device), 20003);
    EXPECT_EQ(nxoBuildSepAnchors(7, 2, pairing, nxoSigCMYK, &chart, &device), 20003);
}

TEST(NxoSepAnchors, UnpairedInksMapChartValuesToThemselves)
{
    const int pairing[2] = {-1, -1};
    NxoSepSet chart, device;
    ASSERT_EQ(nxoBuildSepAnchors(7, 2, pairing, nxoFourCC("6CLR"), &chart, &device), 0);
    EXPECT_EQ(chart->count(), 5 + 27 - 1);
    for (const auto& point : {std::vector<double>{20, 70, 35}, {90, 10, 60}, {0, 0, 0}}) {
        NxoColorValues query{}, mapped{};
        std::copy(point.begin(), point.end(), query.v);
        double reproduced[10] = {}, residual = 1;
        ASSERT_EQ(nxoNeighbourInterpolate(chart.get(), device.get(), &query, &mapped, reproduced, &residual), 0);
        EXPECT_LT(residual, 1e-6);
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(mapped.v[c], c < 3 ? point[std::size_t(c)] : 0.0, 1e-6);
    }
}

TEST(NxoSepPairing, ComplementaryPrimariesAndInksInsideCMY)
{
    const Printer printer = sevenInks();
    PrintedChart chart = sevenInkChart(printer);
    const NxoSepPrinter sampler(chart.device.get(), chart.measured.get(), printBySimulation,
                                const_cast<Printer*>(&printer));
    int primary = -1;
    ASSERT_EQ(nxoComplementaryPrimary(0, sampler, &primary), 0);
    EXPECT_EQ(primary, 0); // orange against cyan
    ASSERT_EQ(nxoComplementaryPrimary(1, sampler, &primary), 0);
    EXPECT_EQ(primary, 1); // green against magenta

    // The grey lies inside what C, M and Y print; orange and green lie
    // outside.
    int pairing[3] = {0, 1, 0};
    ASSERT_EQ(nxoMarkInksInsideCMY(3, sampler, pairing), 0);
    EXPECT_EQ(pairing[0], 0);
    EXPECT_EQ(pairing[1], 1);
    EXPECT_EQ(pairing[2], -1);

    const NxoSepPrinter none(chart.device.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(nxoComplementaryPrimary(0, none, &primary), 20701);
}

TEST(NxoNColorSeparation, PairsAreNovelAndMatchThePrinter)
{
    Printer printer = sevenInks();
    PrintedChart chart = sevenInkChart(printer);
    NColorParams p;
    Progress progress;
    TestChartDataInterface *device = nullptr, *lab = nullptr;
    ASSERT_EQ(nxoBuildSeparationEx(chart.device.get(), chart.measured.get(), nullptr, recordProgress, &progress, 0.2,
                                   0.6, &device, &lab, nullptr, &p.params, nullptr, nullptr, 0, nullptr,
                                   printBySimulation, &printer, 0),
              0);
    const ChartSet deviceSet(nxoChartImpl(device)), labSet(nxoChartImpl(lab));
    ASSERT_EQ(device->count(), lab->count());
    EXPECT_GT(device->count(), 300);
    EXPECT_EQ(device->signature(), nxoFourCC("7CLR"));
    expectApart(device, nxoSepNoveltyThreshold);
    expectApart(lab, nxoSepNoveltyThreshold);
    const auto d = rowsOf(device);
    const auto l = rowsOf(lab);
    for (std::size_t i = 0; i < d.size(); i += 37) {
        const auto patch = printer.measureNoiseFree(d[i]);
        EXPECT_NEAR(l[i][0], patch.lab.L, 1e-9);
    }
    // The extra inks take part: orange and green are used somewhere.
    for (std::size_t ink : {4, 5})
        EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const auto& row) { return row[ink] > 50; })) << ink;

    // Progress at 0 and every 100 chart patches, from start towards end.
    ASSERT_GE(progress.values.size(), 3u);
    EXPECT_EQ(progress.values[0], int(0.2 * 65535));
    EXPECT_TRUE(std::adjacent_find(progress.values.begin(), progress.values.end(), std::greater_equal<int>())
                == progress.values.end());
    EXPECT_LT(progress.values.back(), int(0.6 * 65535));
}

TEST(NxoNColorSeparation, ProgressStopAndBadInputHandOutNothing)
{
    Printer printer = sevenInks();
    PrintedChart chart = sevenInkChart(printer);
    NColorParams p;
    Progress progress;
    progress.stopAt = 3;
    TestChartDataInterface *device = nullptr, *lab = nullptr;
    EXPECT_EQ(nxoBuildSeparationEx(chart.device.get(), chart.measured.get(), nullptr, recordProgress, &progress, 0, 1,
                                   &device, &lab, nullptr, &p.params, nullptr, nullptr, 0, nullptr, printBySimulation,
                                   &printer, 0),
              44);
    EXPECT_EQ(progress.values.size(), 3u);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(lab, nullptr);

    // Measurements of another length than the device values.
    ChartSet shortLab(nxoCreateChartData(nxoSigLab, chart.device->count() - 1, 0));
    EXPECT_EQ(nxoBuildSeparationEx(chart.device.get(), shortLab.get(), nullptr, nullptr, nullptr, 0, 1, &device, &lab,
                                   nullptr, &p.params, nullptr, nullptr, 0, nullptr, printBySimulation, &printer, 0),
              20703);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(lab, nullptr);

    // No printer to sample: no callback and no engine for the sets.
    EXPECT_EQ(nxoBuildNColorSeparation(7, chart.device.get(), nullptr, nullptr, nullptr, 0, 1, &device, &lab, &p.params,
                                       nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0),
              20701);
    EXPECT_EQ(device, nullptr);

    // Requests outside 1..32767.
    for (int request : {0, 40000}) {
        EXPECT_EQ(nxoBuildSeparationEx(chart.device.get(), chart.measured.get(), nullptr, nullptr, nullptr, 0, 1,
                                       &device, &lab, nullptr, &p.params, &request, nullptr, 0, nullptr,
                                       printBySimulation, &printer, 0),
                  20003);
        EXPECT_EQ(device, nullptr);
    }
}

TEST(NxoNColorSeparation, CountsAndTargetMode)
{
    Printer printer = sevenInks();
    PrintedChart chart = sevenInkChart(printer);
    NColorParams p;
    p.params.totalInkLimit = 320;

    // Counting mode writes the three counts and builds nothing.
    std::int16_t counts[3] = {};
    int e = 0;
    ASSERT_EQ(nxoAddCornersAndRamps(nullptr, nullptr, 7, 320, &e), 0);
    EXPECT_EQ(nxoTargetPatchCounts(chart.device.get(), chart.measured.get(), &p.params, nullptr, counts), 0);
    EXPECT_EQ(counts[0], nxoSepChartPatchCount(3, 2, nullptr, nullptr, nullptr) + e);
    EXPECT_EQ(counts[1], nxoSepChartPatchCount(3, 8, nullptr, nullptr, nullptr) + e);
    EXPECT_EQ(counts[2], nxoSepChartPatchCount(3, 16, nullptr, nullptr, nullptr) + e);

    // A target of a requested size: the corners and ramps first, the chart
    // samples, then the full-tone grid and neutral ramps up to the request,
    // every patch within the ink limit.
    const int request = 1500;
    TestChartDataInterface* target = nullptr;
    ASSERT_EQ(nxoBuildTargetFromMeasurements(chart.device.get(), chart.measured.get(), nullptr, nullptr, 0, 1, &target,
                                             &p.params, &request, nullptr),
              0);
    const ChartSet owned(nxoChartImpl(target));
    EXPECT_EQ(target->count(), request);
    const auto rows = rowsOf(target);
    for (const auto& row : rows)
        ASSERT_LE(std::accumulate(row.begin(), row.end(), 0.0), 320 + 1e-6);
    EXPECT_EQ(rows[0], std::vector<double>(7, 0.0));
    expectApart(target, nxoSepNoveltyThreshold, std::size_t(e)); // the ramps lie closer

    // Below the corners and ramps there is no target.
    const int tooFew = e - 1;
    EXPECT_EQ(nxoBuildTargetFromMeasurements(chart.device.get(), chart.measured.get(), nullptr, nullptr, 0, 1, &target,
                                             &p.params, &tooFew, nullptr),
              20003);
    EXPECT_EQ(target, nullptr);
}

TEST(NxoNColorSeparation, WithoutTheSolverFlagTheInverseBuilderCounts)
{
    // Multi-colour sets whose params do not ask for the driver's own branch
    // go to the inverse sample-set builder; target mode switches to the
    // all-patch neighbour search around it and back.
    Printer printer = sevenInks();
    PrintedChart chart = sevenInkChart(printer);
    NColorParams p;
    p.params.solver.fixedInkSet = 0;
    ASSERT_TRUE(nxoNeighbourSearchIsDefault());
    std::int16_t counts[3] = {};
    ASSERT_EQ(nxoTargetPatchCounts(chart.device.get(), chart.measured.get(), &p.params, nullptr, counts), 0);
    EXPECT_TRUE(nxoNeighbourSearchIsDefault());
    EXPECT_GT(counts[0], 0);
    EXPECT_LE(counts[0], counts[1]);
    EXPECT_LE(counts[1], counts[2]);
}

TEST(NxoSolveDeepestBlack, DarkestWithinTheInkLimitOrTheModelsCode)
{
    const Printer printer = shippedPrinter(huemaro::sim::kGlossyInkjet);
    const PrintedChart chart = printChart(printer, gridWithRamps(printer, 5, 4), false);
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = 280;
    NxoSeparationOptions options;
    nxoSeparationOptionsDefaults(&options);

    NxoColorValues black{};
    ASSERT_EQ(nxoSolveDeepestBlack(&black, &options, &params, nxoSigCMYK, chart.device.get(), chart.measured.get(),
                                   nullptr, nullptr, nullptr),
              0);
    EXPECT_LE(black.v[0] + black.v[1] + black.v[2] + black.v[3], 280 + 1e-6);
    EXPECT_GT(black.v[3], 50);
    const auto printed = printer.measureNoiseFree({black.v[0], black.v[1], black.v[2], black.v[3]});
    // The preferred values are the start (all inks full), so the solve
    // lowers the inks evenly into the limit rather than seeking the darkest
    // mix within it.
    EXPECT_LT(printed.lab.L, 10.0);

    // Inks that cannot be set (a negative channel maximum), and a model
    // that cannot be built (measurements that are not colours) on the
    // model-only path: the solver's and the model's code, nothing written.
    NxoSeparationParams unreachable = params;
    unreachable.channelMaxima[3] = -1;
    const PrintedChart notColours = printChart(printer, gridWithRamps(printer, 3, 2), false);
    ChartSet rgb(nxoCreateChartData(nxoSigRGB, notColours.device->count(), 0));
    NxoSeparationOptions modelOnly = options;
    modelOnly.noData = 1;
    modelOnly.allowCallback = 0;
    struct Case {
        const NxoSeparationParams* params;
        const NxoSeparationOptions* options;
        TestChartDataInterface* measured;
    };
    for (const Case& c : {Case{&unreachable, &options, chart.measured.get()}, Case{&params, &modelOnly, rgb.get()}}) {
        NxoColorValues untouched{};
        untouched.v[0] = -1;
        TestChartDataInterface* device = c.measured == rgb.get() ? notColours.device.get() : chart.device.get();
        EXPECT_EQ(nxoSolveDeepestBlack(&untouched, c.options, c.params, nxoSigCMYK, device, c.measured, nullptr,
                                       nullptr, nullptr),
                  20003);
        EXPECT_EQ(untouched.v[0], -1);
    }
    NxoColorValues out{};
    EXPECT_EQ(nxoSolveDeepestBlack(&out, &options, &params, nxoSigCMYK, nullptr, chart.measured.get(), nullptr, nullptr,
                                   nullptr),
              20003);
}

TEST(NxoCMYSeparationPairs, SimulatedPrintersThroughTheEngine)
{
    // A small characterisation of each kind of simulated printer; the pairs
    // come from the conversion engine over it.
    struct Case {
        const char* printer;
        bool separate;
    };
    for (const Case& c : {Case{huemaro::sim::kGlossyInkjet, true}, Case{huemaro::sim::kOfficeRgb, false}}) {
        SCOPED_TRACE(c.printer);
        const Printer printer = shippedPrinter(c.printer);
        const PrintedChart chart = printChart(printer, gridWithRamps(printer, 4, 8), false);
        NxoSeparationSettings settings{};
        const double maxima[4] = {100, 100, 100, 100};
        ASSERT_EQ(nxoSeparationSettingsSet(&settings, nxoSepGCR2, 20, 0.5, maxima, 0, nullptr, nullptr), 0);
        NxoSeparationParams params{};
        nxoSeparationParamsInit(&params);
        params.useSeparation = c.separate;
        params.settings = &settings;

        std::int16_t counts[3] = {};
        TestChartDataInterface *device = nullptr, *lab = nullptr;
        ASSERT_EQ(nxoBuildSeparationEx(chart.device.get(), chart.measured.get(), nullptr, nullptr, nullptr, 0, 1,
                                       nullptr, nullptr, nullptr, &params, nullptr, nullptr, 0, counts, nullptr,
                                       nullptr, 0),
                  0);
        EXPECT_EQ(counts[0], 1084); // the chart of 8 steps with its near-neutral grid
        EXPECT_EQ(counts[2], 1084);

        Progress progress;
        ASSERT_EQ(nxoBuildSeparation(chart.device.get(), chart.measured.get(), nullptr, nullptr, &params,
                                     recordProgress, &progress, 0, 1, &device, &lab, nullptr, nullptr),
                  0);
        const ChartSet deviceSet(nxoChartImpl(device)), labSet(nxoChartImpl(lab));
        EXPECT_EQ(progress.values.size(), 11u); // 0, 100, ..., 1000 of 1084
        ASSERT_EQ(device->count(), lab->count());
        EXPECT_EQ(device->signature(), chart.device->signature());
        EXPECT_GT(device->count(), 200);
        expectApart(lab, nxoSepNoveltyThreshold);
        const auto d = rowsOf(device);
        const auto l = rowsOf(lab);
        double sum = 0;
        for (std::size_t i = 0; i < d.size(); ++i) {
            const auto patch = printer.measureNoiseFree(d[i]);
            sum += std::sqrt(squaredDistance(l[i], {patch.lab.L, patch.lab.a, patch.lab.b}));
        }
        printf("%s: %d pairs, mean distance to the simulation %.2f\n", c.printer, device->count(), sum / d.size());
        EXPECT_LT(sum / d.size(), 3.0);
        if (c.separate)
            EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](const auto& row) { return row[3] > 20; }));
        else
            EXPECT_EQ(*std::max_element(d[0].begin(), d[0].end()), 255.0); // white in RGB
    }
}

TEST(NxoDataSetInverseCurves, UndoesTheCurvesInPlace)
{
    auto curves = std::make_unique<NxoTransferCurves>();
    const double gammas[4] = {2.2, 1.8, 1.0, 0.7};
    ASSERT_EQ(nxoTransferCurvesSet(curves.get(), nxoTransferPower, 4, gammas), 0);
    for (int c = 0; c < 4; ++c) {
        curves->params.inHigh[c] = 1;
        curves->params.outHigh[c] = 1;
    }
    const std::vector<std::vector<double>> original = {{0, 0, 0, 0}, {10, 50, 90, 100}, {33, 66, 12, 5}};
    std::vector<std::vector<double>> curved;
    for (const auto& row : original) {
        NxoColorValues in{};
        std::copy(row.begin(), row.end(), in.v);
        double out[16] = {};
        ASSERT_EQ(nxoTransferCurvesApplyColor(curves.get(), nxoSigCMYK, in, out), 0);
        curved.emplace_back(out, out + 4);
    }
    ChartSet set = setOf(nxoSigCMYK, curved);
    ASSERT_EQ(nxoDataSetInverseCurves(set.get(), curves.get()), 0);
    const auto back = rowsOf(set.get());
    for (std::size_t i = 0; i < back.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(back[i][std::size_t(c)], original[i][std::size_t(c)], 1e-6);

    // A space of more channels than curves can hold stops at the first patch.
    ChartSet spectra(nxoCreateChartData(nxoSigSpectrum, 2, 0));
    EXPECT_EQ(nxoDataSetInverseCurves(spectra.get(), curves.get()), 20107);
    EXPECT_EQ(nxoDataSetInverseCurves(nullptr, curves.get()), 20003);
}

TEST(NxoSeparationOptions, DefaultsAndSignatures)
{
    NxoSeparationOptions options;
    options.method = 2;
    options.gridSteps = 3;
    nxoSeparationOptionsDefaults(&options);
    EXPECT_EQ(options.method, 0);
    EXPECT_EQ(options.thinningThreshold, 51076.0);
    EXPECT_EQ(options.gridSteps, 15.0);
    EXPECT_EQ(options.blendStrength, 40.0);
    nxoSeparationOptionsDefaults(nullptr);
    EXPECT_TRUE(nxoSepIsNColorSignature(nxoFourCC("2CLR")));
    EXPECT_TRUE(nxoSepIsNColorSignature(nxoFourCC("FCLR")));
    EXPECT_FALSE(nxoSepIsNColorSignature(nxoSigCMYK));
}

} // namespace
