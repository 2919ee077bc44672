/*
 * Takes one simulated CMYK printer from chart to ICC output profile. A chart is printed with the
 * printer's noise and a forward model is fitted to the readings. An inverse sample set is built
 * over that model, and an A2B grid and a B2A grid are sampled from them. PrinterRoad carries
 * everything between the steps: chart, readings, model, paper white, inverse set, tables and
 * per-step times. runPrintRoad runs the steps in order, stops at the first failure and records its
 * name; writeOutputProfile and solveForTarget then read the finished road, with NodeSolver tying
 * the model and inverse set together for each Lab-to-device solve.
 */
#include "print_road.h"

#include "charts/NxoChartComparison.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "foundation/NxoFileSpec.h"
#include "print/NxoB2ABuilder.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoForwardModel.h"
#include "print/NxoGeneratedCharts.h"
#include "print/NxoLocalRegression.h"
#include "print/NxoSeparationContext.h"
#include "print/NxoSeparationDriver.h"
#include "profiles/NxoLutTags.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfileTags.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace huemaro::bench {

namespace {

// Reference white, Y scaled to 100, for every Lab and XYZ conversion in this file, including the
// paper white's own.
constexpr double d50[3] = {96.42, 100.0, 82.49};
// Only the 0 tables are built and written; the 1 tables are copies of them.
constexpr std::uint32_t tagA2B0 = nxoSig('A', '2', 'B', '0');
constexpr std::uint32_t tagA2B1 = nxoSig('A', '2', 'B', '1');
constexpr std::uint32_t tagB2A0 = nxoSig('B', '2', 'A', '0');
constexpr std::uint32_t tagB2A1 = nxoSig('B', '2', 'A', '1');
// Header version word passed to nxoCreateProfile when version is 4 or above; below that, 0 is
// passed.
constexpr std::uint32_t version4 = 0x04200000u;
// Samples farther than this from a node (in Lab) give it no estimate.
constexpr double estimateLimit = 100.0;

// The colour's XYZ scaled per component from one white to the other.
Lab3 underOtherWhite(const Lab3& lab, const double* from, const double* to)
{
    // Both Lab conversions use D50, so only the per-component XYZ ratio changes the colour. With
    // from a paper of Y 90 and to D50's Y 100, a colour of Y 45 becomes 50, and the paper itself
    // lands on L 100.
    double xyz[3];
    nxoLabToXYZ(lab[0], lab[1], lab[2], xyz, d50[0], d50[1], d50[2]);
    Lab3 out;
    nxoXYZToLab(xyz[0] * to[0] / from[0], xyz[1] * to[1] / from[1], xyz[2] * to[2] / from[2], out.data(), d50[0],
                d50[1], d50[2]);
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fitted model as the printer the node solves and the inverse set see.
NxoErr printWithModel(NxoSignature, NxoColorValues device, NxoSignature, NxoColorValues* out, void* data)
{
    *out = NxoColorValues{};
    // The first two signatures are ignored: the conversion is always CMYK to Lab. data must be the
    // fitted NxoDeviceTransform, which every caller passes as road.model.get() beside this
    // callback. Zeroing out first leaves the channels past Lab at zero.
    return nxoDeviceTransformColor(nxoSigCMYK, device, nxoSigLab, out->v, static_cast<const NxoDeviceTransform*>(data));
}

// What every node solve of one printer shares.
class NodeSolver {
public:
    // Holds a reference to road, so the road's model and inverse set must be built before the
    // solver and outlive it.
    explicit NodeSolver(const PrinterRoad& road)
        : road_(road)
    {
        nxoSeparationParamsInit(&params_);
        params_.totalInkLimit = road.inkLimit;
        forward_.init(nullptr, road.inverseDevice.get(), road.inverseLab.get(), nullptr, 0, printWithModel,
                      road.model.get());
        forward_.useData = 0;
        // A hard ink limit: the table never asks for more than the printer takes.
        options_.softInkLimit = 0;
        // Copied after softInkLimit is cleared, so the coarse pass keeps the same hard ink limit.
        coarseOptions_ = options_;
        coarseOptions_.coarse = 1;
        // Both contexts share params_ and forward_ through pointers to this object's members.
        context_ = std::make_unique<NxoSeparationContext>(&params_, nxoSigCMYK, &options_, &forward_);
        coarseContext_ = std::make_unique<NxoSeparationContext>(&params_, nxoSigCMYK, &coarseOptions_, &forward_);
    }

    // The inverse set's estimate for the target: interpolated where the set
    // surrounds it, else the nearest sample's device values; found tells which.
    NxoErr estimate(const Lab3& target, NxoColorValues* device, int* found) const
    {
        NxoColorValues query{};
        std::copy(target.begin(), target.end(), query.v);
        *device = NxoColorValues{};
        // Only samples within estimateLimit Lab units of the target take part; found is set to 0
        // when none surround it.
        NxoErr err = nxoInterpolateAcrossSets(road_.inverseLab.get(), road_.inverseDevice.get(), nullptr, &query,
                                              device, nullptr, estimateLimit, found, 1);
        // Too few patches nearby is not an error here: it falls through to the nearest sample.
        if (err == nxoErrTooFewPatches)
            *found = 0, err = nxoNoErr;
        // Returns here on any other error, or once an interpolated estimate exists.
        if (err != nxoNoErr || *found)
            return err;
        std::int16_t nearest = 0;
        if ((err = nxoFindNearestPatch(road_.inverseLab.get(), query, &nearest, nullptr)) != nxoNoErr)
            return err;
        *device = NxoColorValues{};
        // Fallback: the device values of the inverse set's sample whose Lab is nearest the target;
        // found stays 0.
        return road_.inverseDevice->getValues(nearest, device->v);
    }

    // coarse: one pass with larger steps, for targets the set does not
    // surround (the printer's colour nearest to them is all there is).
    NxoErr solve(const Lab3& target, NxoColorValues* device, bool coarse = false) const
    {
        NxoColorValues goal{};
        std::copy(target.begin(), target.end(), goal.v);
        // The final cost is not reported to callers.
        double cost = 0.0;
        // The colour first: black kept as estimated (not folded) and no
        // pull of the inks towards zero, which costs the inverse set's
        // own weighting 2 to 3 CIEDE2000 on in-gamut targets.
        return (coarse ? coarseContext_ : context_)->solveNode(device, &goal, &cost, nullptr, 0, 0, 1);
    }

private:
    // Borrowed, not owned; see the constructor.
    const PrinterRoad& road_;
    NxoSeparationParams params_{};
    NxoSeparationOptions options_, coarseOptions_;
    NxoForwardModel forward_;
    std::unique_ptr<NxoSeparationContext> context_, coarseContext_;
};

std::vector<double> withinLimit(const NxoColorValues& device, double limit)
{
    // Only the first four channels are kept. Clamping before the ink-limit scaling stops
    // out-of-range solver values from skewing the total that is checked against the limit.
    std::vector<double> out(device.v, device.v + 4);
    for (double& v : out)
        v = std::clamp(v, 0.0, 100.0);
    nxoScaleToInkLimit(out.data(), 4, limit);
    return out;
}

// The chart to print: the library's characterisation target for the patch
// budget, every patch scaled to the printer's ink limit (as its driver
// would print it) and kept once.
NxoErr characterisationChart(const huemaro::sim::Printer& printer, const RoadSettings& settings, double inkLimit,
                             Chart* chart)
{
    // Without the generated chart, the bench's own printer chart is used, and no scaling or
    // duplicate check is applied.
    if (!settings.generatedChart) {
        *chart = printerChart(printer, settings.chartPatches, settings.seed, true);
        return nxoNoErr;
    }
    TestChartDataImplementation* built = nullptr;
    const int requested = settings.chartPatches;
    NxoErr err = nxoBuildTarget(&built, &requested, nxoSigCMYK, nullptr, nullptr, nullptr);
    if (err != nxoNoErr)
        return err;
    const ChartPtr target(built);
    // Capacity for every target patch; the count is zeroed next so appending starts from an empty
    // set.
    ChartPtr kept(nxoCreateChartData(nxoSigCMYK, target->count(), 0));
    if (!kept)
        return nxoErrNoMemory;
    kept->setCount(0);
    // Stops at the first error from reading, scaling or appending, and that error is returned.
    for (int i = 0; i < target->count() && err == nxoNoErr; ++i) {
        NxoColorValues patch{};
        if ((err = target->getValues(std::int16_t(i), patch.v)) != nxoNoErr
            || (err = nxoScaleToInkLimit(patch.v, 4, inkLimit)) != nxoNoErr)
            break;
        // A patch within 1.0 of one already kept is dropped, so patches that coincide after
        // scaling appear once.
        err = nxoAppendIfDistinct(kept.get(), patch, 1.0);
    }
    // Appends to chart rather than replacing it; callers pass an empty chart.
    for (int i = 0; i < kept->count() && err == nxoNoErr; ++i) {
        std::vector<double> values(4);
        err = kept->getValues(std::int16_t(i), values.data());
        chart->push_back(values);
    }
    return err;
}

// The inverse sample set over the fitted model: the inverse sample-set
// builder directly, or the separation driver's entry point (which samples
// a CMYK printer over its CMY separation chart).
NxoErr buildInverseSet(PrinterRoad& road, const RoadSettings& settings, TestChartDataInterface* device,
                       TestChartDataInterface* lab)
{
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = road.inkLimit;
    NxoSeparationOptions options;
    nxoSeparationOptionsDefaults(&options);
    TestChartDataInterface* deviceOut = nullptr;
    TestChartDataInterface* labOut = nullptr;
    NxoErr err = nxoNoErr;
    // Either path receives printWithModel with the fitted model as its data, so road.model must
    // already be fitted.
    if (settings.separationDriver) {
        err = nxoBuildSeparation(device, lab, nullptr, &options, &params, nullptr, nullptr, 0.0, 1.0, &deviceOut,
                                 &labOut, printWithModel, road.model.get());
    } else {
        NxoB2ABuilder builder(device, lab, nullptr, nullptr, nullptr, 0.0, 1.0, &options, &params, nullptr, nullptr, 0,
                              printWithModel, road.model.get());
        err = builder.build(&deviceOut, &labOut, nullptr);
    }
    // The outputs are taken into road even when err is set, so anything already built is still
    // freed with the road.
    road.inverseDevice.reset(deviceOut);
    road.inverseLab.reset(labOut);
    return err;
}

const NxoTransferCurves* deviceCurves(const PrinterRoad& road, const RoadSettings& settings)
{
    // Null when device curves are off; the tables are then written without them.
    return settings.deviceCurves ? &road.model->curves : nullptr;
}

NxoErr sampleA2B(PrinterRoad& road, const RoadSettings& settings)
{
    const int grid = settings.a2bGrid;
    const NxoTransferCurves* curves = deviceCurves(road, settings);
    // One node per combination of grid steps in each of the four inks, three 16-bit Lab words
    // each.
    const std::size_t nodes = std::size_t(std::pow(grid, 4));
    road.a2b.assign(nodes * 3, 0);
    for (std::size_t i = 0; i < nodes; ++i) {
        // The node's place on the curves' side, back to device values.
        std::vector<double> device(4);
        NxoErr err = nxoNoErr;
        // Digits of i, least significant first, fill channels 3 down to 0, so C varies slowest.
        // With grid 9 and i 10, K and Y sit at place 12.5, and C and M sit at 0.
        for (std::size_t c = 0, rest = i; c < 4 && err == nxoNoErr; ++c, rest /= grid) {
            const double place = 100.0 * double(rest % grid) / (grid - 1);
            // The grid is even on the curves' side; the inverse curve turns each place back into
            // the device value to print.
            err = nxoTransferCurvesInverse(curves, nxoSigCMYK, int(3 - c), place, &device[3 - c]);
        }
        if (err != nxoNoErr)
            return err;
        // Media-relative, so zero ink encodes as L 100 whatever the paper's colour.
        const Lab3 lab = toMediaRelative(modelLab(road.model.get(), device), road.paper);
        nxoEncodeEngineColor16(nxoSigLab, lab.data(), &road.a2b[i * 3]);
    }
    return nxoNoErr;
}

NxoErr sampleB2A(PrinterRoad& road, const RoadSettings& settings)
{
    const int grid = settings.b2aGrid;
    const NxoTransferCurves* curves = deviceCurves(road, settings);
    const NodeSolver solver(road);
    // One node per Lab grid point, with four 16-bit ink words each.
    const std::size_t nodes = std::size_t(grid) * grid * grid;
    road.b2a.assign(nodes * 4, 0);
    for (std::size_t i = 0; i < nodes; ++i) {
        // The node's place in the engine's Lab words, on which the writers
        // lay the grid.
        const double place[3] = {double(i / (grid * grid)) / (grid - 1), double(i / grid % grid) / (grid - 1),
                                 double(i % grid) / (grid - 1)};
        Lab3 relative{};
        for (int k = 0; k < 3; ++k)
            relative[k] = nxoChannelMinimum(nxoSigLab, k)
                          + place[k] * (nxoEngineChannelMaximum(nxoSigLab, k) - nxoChannelMinimum(nxoSigLab, k));
        // The model and the inverse set work in absolute Lab, so the media-relative node is moved
        // back under the paper white.
        const Lab3 target = toAbsolute(relative, road.paper);
        NxoErr err = nxoNoErr;
        NxoColorValues device{};
        int found = 0;
        if (err == nxoNoErr)
            err = solver.estimate(target, &device, &found);
        // The estimate alone serves when it was interpolated and b2aBySolver is off. Otherwise the
        // solver refines it, coarsely only for targets the set did not surround and only when
        // coarseOutside is set.
        if (err == nxoNoErr && (settings.b2aBySolver || !found))
            err = solver.solve(target, &device, settings.coarseOutside && !found);
        if (err != nxoNoErr)
            return err;
        // Stored on the curves' side: the output curves take it back.
        std::vector<double> inks = withinLimit(device, road.inkLimit);
        for (int c = 0; c < 4 && err == nxoNoErr; ++c)
            err = nxoTransferCurvesApply(curves, nxoSigCMYK, c, inks[c], &inks[c]);
        if (err != nxoNoErr)
            return err;
        nxoEncodeEngineColor16(nxoSigCMYK, inks.data(), &road.b2a[i * 4]);
    }
    return nxoNoErr;
}

NxoErr writeTables(NxoProfile* p, const PrinterRoad& road, const RoadSettings& settings, int version)
{
    NxoErr err = nxoNoErr;
    const NxoTransferCurves* curves = deviceCurves(road, settings);
    // Below version 4 the tables are lut16 tags, with the curves as A2B input and B2A output
    // curves. From version 4 they are lutAtoB and lutBtoA grids with the same curves.
    if (version < 4) {
        const NxoLut16Request a2b{p,       tagA2B0, nxoSigCMYK,       curves, nxoSigLab,
                                  nullptr, nullptr, settings.a2bGrid, 1024,   road.a2b.data()};
        const NxoLut16Request b2a{p,      tagB2A0, nxoSigLab,        nullptr, nxoSigCMYK,
                                  curves, nullptr, settings.b2aGrid, 1024,    road.b2a.data()};
        if ((err = nxoSetProfileLut16FromCurves(&a2b)) != nxoNoErr
            || (err = nxoSetProfileLut16FromCurves(&b2a)) != nxoNoErr)
            return err;
    } else if ((err = nxoSetProfileLutABGrid(p, tagA2B0, nxoSigCMYK, curves, nxoSigLab, nullptr, settings.a2bGrid, 1024,
                                             road.a2b.data()))
                   != nxoNoErr
               || (err = nxoSetProfileLutABGrid(p, tagB2A0, nxoSigLab, nullptr, nxoSigCMYK, curves, settings.b2aGrid,
                                                1024, road.b2a.data()))
                      != nxoNoErr)
        return err;
    // No gamut mapping of its own: every intent takes the colorimetric tables.
    if ((err = nxoDuplicateProfileTag(p, tagA2B0, tagA2B1)) != nxoNoErr)
        return err;
    return nxoDuplicateProfileTag(p, tagB2A0, tagB2A1);
}

} // namespace

Lab3 toMediaRelative(const Lab3& lab, const std::array<double, 3>& paper)
{
    // Maps the paper white onto D50, so paper becomes L 100; toAbsolute undoes it.
    return underOtherWhite(lab, paper.data(), d50);
}

Lab3 toAbsolute(const Lab3& lab, const std::array<double, 3>& paper)
{
    return underOtherWhite(lab, d50, paper.data());
}

Lab3 modelLab(const NxoDeviceTransform* model, const std::vector<double>& device)
{
    NxoColorValues colour{};
    // Copies the given values into the colour; modelLab's callers pass four inks.
    std::copy(device.begin(), device.end(), colour.v);
    Lab3 lab{};
    nxoDeviceTransformColor(nxoSigCMYK, colour, nxoSigLab, lab.data(), model);
    return lab;
}

NxoErr solveForTarget(const PrinterRoad& road, const Lab3& target, std::vector<double>* device)
{
    // A fresh solver for each call. Unlike the B2A sampling, the solve always runs from the
    // estimate and never in its coarse pass.
    const NodeSolver solver(road);
    NxoColorValues values{};
    int found = 0;
    NxoErr err = solver.estimate(target, &values, &found);
    if (err == nxoNoErr)
        err = solver.solve(target, &values);
    if (err == nxoNoErr)
        *device = withinLimit(values, road.inkLimit);
    return err;
}

PrinterRoad runPrintRoad(const huemaro::sim::Printer& printer, const RoadSettings& settings)
{
    PrinterRoad road;
    // Without an ink limit in the model, 400, all four inks at 100 %, leaves the total unbounded.
    road.inkLimit = printer.model().inkLimit > 0.0 ? printer.model().inkLimit : 400.0;
    auto fail = [&road](NxoErr err, const char* step) {
        road.error = err;
        road.failedStep = step;
        // Returns the road built so far with the error and failed step set; later fields stay
        // empty.
        return std::move(road);
    };

    auto started = std::chrono::steady_clock::now();
    NxoErr err = characterisationChart(printer, settings, road.inkLimit, &road.chart);
    if (err != nxoNoErr)
        return fail(err, "chart");
    // Readings follow chart order, so row i of the device set and row i of the Lab set describe
    // the same patch.
    for (const auto& patch : printer.print(road.chart, settings.seed))
        road.readings.push_back({patch.lab.L, patch.lab.a, patch.lab.b});
    std::vector<const double*> deviceRows, labRows;
    for (std::size_t i = 0; i < road.chart.size(); ++i) {
        deviceRows.push_back(road.chart[i].data());
        labRows.push_back(road.readings[i].data());
    }
    ChartPtr device = chartDataSet(nxoSigCMYK, deviceRows);
    ChartPtr lab = chartDataSet(nxoSigLab, labRows);
    // The chart time includes printing the simulated chart and building both sets.
    road.times.chart = secondsSince(started);
    if (!device || !lab)
        return fail(nxoErrNoMemory, "chart");

    started = std::chrono::steady_clock::now();
    road.model.reset(nxoDeviceTransformNew());
    err = road.model ? nxoDeviceFit(device.get(), lab.get(), settings.fitRadius, settings.maxFits, road.model.get(),
                                    nullptr, 0, 0.0f, 1.0f, 0, 0, 0, 0, 0)
                     : nxoErrNoMemory;
    road.times.fit = secondsSince(started);
    if (err != nxoNoErr)
        return fail(err, "forward model");
    double paperXYZ[3];
    // The model's colour at zero ink is taken as the paper. Its XYZ becomes the white for
    // media-relative conversion and the wtpt tag.
    const Lab3 paperLab = modelLab(road.model.get(), {0.0, 0.0, 0.0, 0.0});
    nxoLabToXYZ(paperLab[0], paperLab[1], paperLab[2], paperXYZ, d50[0], d50[1], d50[2]);
    road.paper = {paperXYZ[0], paperXYZ[1], paperXYZ[2]};

    started = std::chrono::steady_clock::now();
    // Needs the fitted model, which the builders sample through printWithModel.
    err = buildInverseSet(road, settings, device.get(), lab.get());
    road.times.inverseSet = secondsSince(started);
    if (err != nxoNoErr)
        return fail(err, "inverse sample set");

    started = std::chrono::steady_clock::now();
    // Needs road.paper for media-relative encoding.
    err = sampleA2B(road, settings);
    road.times.a2b = secondsSince(started);
    if (err != nxoNoErr)
        return fail(err, "A2B table");

    started = std::chrono::steady_clock::now();
    // Needs the inverse set, which NodeSolver interpolates and solves against.
    err = sampleB2A(road, settings);
    road.times.b2a = secondsSince(started);
    if (err != nxoNoErr)
        return fail(err, "B2A table");
    return road;
}

NxoErr writeOutputProfile(const PrinterRoad& road, const RoadSettings& settings, const std::string& path, int version,
                          const std::string& description)
{
    NxoFileSpec spec;
    NxoErr err = nxoFileSpecFromPath(&spec, path.c_str());
    if (err != nxoNoErr)
        return err;
    NxoProfile* p = nullptr;
    // An output-class profile with CMYK data and a Lab connection space; the header carries
    // version4 only from version 4.
    if ((err = nxoCreateProfile(&p, &spec, 0, nxoSig('p', 'r', 't', 'r'), nxoSigCMYK, nxoSigLab, 0,
                                version < 4 ? 0 : version4))
        != nxoNoErr)
        return err;
    // Each step runs only if the previous one succeeded, and the profile is saved only when all of
    // them did.
    if ((err = nxoSetProfileDescription(p, description.c_str())) == nxoNoErr
        && (err = nxoSetProfileCopyright(p, "No copyright")) == nxoNoErr
        && (err = nxoSetProfileXYZTag(p, nxoSig('w', 't', 'p', 't'), road.paper[0], road.paper[1], road.paper[2]))
               == nxoNoErr
        && (err = writeTables(p, road, settings, version)) == nxoNoErr)
        err = nxoSaveProfile(p);
    // Freed on every path once created, saved or not.
    nxoFreeProfile(p);
    if (err != nxoNoErr) {
        std::error_code ignored;
        // A failed write leaves no partial file. The removal's own error is ignored so the
        // original err is returned.
        std::filesystem::remove(path, ignored);
    }
    return err;
}

} // namespace huemaro::bench
