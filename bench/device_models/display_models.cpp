// Device characterisation models on the simulated displays, beside the
// profile-building engine, from the same readings: the engine's two target
// rounds (173 patches) measured with the display's noise through the
// identity ramp. The engine builds its profile (which carries calibration
// curves); the models are fitted to the same readings. Each is then scored
// on held-out colours (300 random colours and 33 greys, CIEDE2000 against the
// noise-free display): the engine's profile through its loaded curves, the
// models on the display as it was measured.
//
//   bench_device_models_display [--runs N] [simulation.json ...]
//   (default: the shipped simulations, 5 runs with noise seeds seed..seed+N-1)
#include "chart_data_set.h"
#include "display_scoring.h"
#include "profile_ramp.h"
#include "seeded_simulation.h"
#include "sim/simulation.h"
#include "vireon/vireon.h"

#include "charts/NxoChartData.h"
#include "colour/NxoDisplayCalibration.h"
#include "colour/NxoDisplayModel.h"
#include "foundation/NxoMemory.h"
#include "print/NxoDeviceModel.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

using Vec3 = bench::Vec3;
namespace fs = std::filesystem;
using huemaro::verify::labRelativeTo;

// Readings in measuring order: rgb[i] was shown and xyz[i] read back, so both vectors always have
// the same length.
struct Readings {
    std::vector<Vec3> rgb, xyz;
};

Vec3 toVec(const huemaro::sim::Xyz& x)
{
    return {x.X, x.Y, x.Z};
}

// The engine's two rounds measured with noise; the profile built and saved.
int engineProfile(const huemaro::sim::Simulation& sim, int display, const std::string& path, Readings& readings)
{
    // Each engine step runs only while error is still 0, but the releases at the end run whatever
    // the outcome.
    int error = 0;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(nullptr);
    CVProfileDisplayParamsSetProfileVersion(params, 4, nullptr);
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &error);
    std::vector<CVColorRef> targets, measurements;
    // The second round's targets are requested only after the first round's patches have been
    // given to the engine.
    for (int round = 0; round < 2 && error == 0; ++round) {
        int count = 0;
        CVColorRef* chart = CVDisplayProfileObjectGetNextTarget(object, &count, &error);
        for (int i = 0; i < count; ++i) {
            Vec3 rgb{};
            CVColorGetCoordinates(chart[i], rgb.data(), 3, nullptr);
            // Noise on and the identity ramp: the display measured uncalibrated, as the engine's
            // readings would be.
            const Vec3 xyz = toVec(
                sim.xyzForPixel(display, int(rgb[0]), int(rgb[1]), int(rgb[2]), huemaro::sim::identityRamp(), true));
            readings.rgb.push_back(rgb);
            readings.xyz.push_back(xyz);
            targets.push_back(CVColorCreate(rgb.data(), 3, CV_COLORSPACE_RGB, nullptr));
            measurements.push_back(CVColorCreate(xyz.data(), 3, CV_COLORSPACE_XYZ, nullptr));
        }
        CVReleaseChart(chart, count);
        // targets and measurements build up across rounds, so the second call passes the patches
        // of both rounds.
        if (error == 0)
            error = CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(), int(targets.size()));
    }
    if (error == 0)
        error = CVDiplayProfileObjectBuildProfile(object);
    // Widens each byte of the path into one UTF-16 unit.
    std::u16string wide(path.begin(), path.end());
    CVUniStringRef enginePath = CVUniStringCreate(wide.c_str());
    if (error == 0)
        error = CVDisplayProfileObjectSaveProfile(object, nullptr, enginePath);
    CVUniStringRelease(enginePath);
    for (CVColorRef c : targets)
        CVColorRelease(c);
    for (CVColorRef c : measurements)
        CVColorRelease(c);
    CVDisplayProfileObjectRefRelease(object);
    CVProfileDisplayParamsRelease(params);
    return error;
}

// Inverse of a row-major 3x3 matrix: the transposed cofactors divided by the determinant, expanded
// along the first row; the identity gives back the identity.
std::array<double, 9> inverse(const double* m)
{
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
            (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// The engine's profile against the display showing its calibration curves.
bench::DisplayScore scoreEngine(const huemaro::sim::Simulation& sim, int display, const std::string& path)
{
    // Reopens the profile just saved, so the score covers what was written to disk.
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    // The display is simulated through the profile's own calibration curves, the state the profile
    // describes.
    const huemaro::sim::Ramp ramp = bench::rampOfProfile(profile);
    const auto* chad = static_cast<const double*>(cmsReadTag(profile, cmsSigChromaticAdaptationTag));
    const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag));
    // The inverse of the chromatic adaptation matrix takes PCS values back from D50 to the
    // display's own white.
    const std::array<double, 9> back = inverse(chad);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    // cmsFLAGS_NOOPTIMIZE makes LittleCMS evaluate the profile's pipeline as stored rather than an
    // optimised approximation.
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_DBL, xyzProfile, TYPE_XYZ_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    auto truth = [&](int r, int g, int b) { return toVec(sim.xyzForPixel(display, r, g, b, ramp, false)); };
    const Vec3 white = truth(255, 255, 255);
    const bench::DisplayScore score = bench::scoreDisplay(truth, [&](int r, int g, int b) {
        // TYPE_RGB_DBL takes 0..1, e.g. 128 becomes 0.502.
        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
        cmsCIEXYZ pcs;
        cmsDoTransform(transform, rgb, &pcs, 1);
        Vec3 out{};
        for (int row = 0; row < 3; ++row)
            out[row] = (back[3 * row] * pcs.X + back[3 * row + 1] * pcs.Y + back[3 * row + 2] * pcs.Z) * lumi->Y;
        // Prediction and truth are both taken to Lab against the same simulated white.
        return labRelativeTo(out, white);
    });
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(profile);
    return score;
}

using ChartPtr = huemaro::bench::ChartDataPtr;
using huemaro::bench::chartDataSet;

// The model configurations compared.
struct ModelKind {
    const char* name;
    // When set, nxoDeviceModelBuildFull is used and the integers below are not read.
    bool full;
    // Passed to nxoDeviceModelBuild in this order.
    int gamma, mode, smooth, residual, constant, extend, local, q1, q2, q3, q4;
};
// Row order here is the order of the printed model rows; each name is printed as the predictor
// label.
constexpr ModelKind kKinds[] = {
    {"model: calibration's (3 terms)", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"model: constant + 3 terms", false, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {"model: local-regression curves", false, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},
    {"model: grey-axis curves", false, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},
    {"model: 19 terms", true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// Sizes the per-model Row array in main.
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

// The model fitted to the readings (scaled so that the brightest reads Y = 100),
// against the display as measured; error is the build's code.
bench::DisplayScore scoreModel(const huemaro::sim::Simulation& sim, int display, const Readings& readings,
                               const ModelKind& kind, int* error, double* seconds)
{
    // The scale makes the brightest reading Y = 100, e.g. a brightest Y of 180 gives a scale of
    // 0.5556.
    double brightest = 0.0;
    for (const Vec3& xyz : readings.xyz)
        brightest = std::max(brightest, xyz[1]);
    const double scale = 100.0 / brightest;
    // Device values go in unscaled; only the readings are scaled.
    ChartPtr device = chartDataSet(nxoSigRGB, readings.rgb, 1.0);
    ChartPtr measured = chartDataSet(nxoSigXYZ, readings.xyz, scale);
    NxoDeviceModel* model = nullptr;
    // Only the build is timed; evaluation falls inside the scoring, outside this span.
    const auto started = std::chrono::steady_clock::now();
    *error = kind.full ? nxoDeviceModelBuildFull(device.get(), measured.get(), &model)
                       : nxoDeviceModelBuild(device.get(), measured.get(), &model, kind.gamma, kind.mode, kind.smooth,
                                             kind.residual, kind.constant, kind.extend, kind.local, kind.q1, kind.q2,
                                             kind.q3, kind.q4, nullptr);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A failed build returns an all-zero score, which the caller still averages; the row is then
    // printed from the error code.
    if (*error != 0)
        return {};
    // Noise off and the identity ramp: the display as it was measured, without calibration.
    auto truth = [&](int r, int g, int b) {
        return toVec(sim.xyzForPixel(display, r, g, b, huemaro::sim::identityRamp(), false));
    };
    const Vec3 white = truth(255, 255, 255);
    const bench::DisplayScore score = bench::scoreDisplay(truth, [&](int r, int g, int b) {
        const double rgb[3] = {double(r), double(g), double(b)};
        Vec3 xyz{};
        nxoDeviceModelEvaluate(rgb, nxoSigXYZ, xyz.data(), model);
        // The model answers on the Y = 100 scale; dividing by scale brings it back to the reading
        // scale, e.g. 100 / 0.5556 = 180.
        for (double& v : xyz)
            v /= scale;
        return labRelativeTo(xyz, white);
    });
    nxoFreePtr(model);
    return score;
}

// The display model against the display as measured, each relative to its
// own white (the display model's white is D50 by construction).
bench::DisplayScore scoreDisplayModel(const huemaro::sim::Simulation& sim, int display, const NxoDisplayModel& model)
{
    auto truth = [&](int r, int g, int b) {
        return toVec(sim.xyzForPixel(display, r, g, b, huemaro::sim::identityRamp(), false));
    };
    // The model's own white at full drive, so that both sides are compared relative to their own
    // whites.
    Vec3 modelWhite{};
    model.deviceToXYZ(255, 255, 255, modelWhite.data());
    return bench::scoreDisplay(truth, [&](int r, int g, int b) {
        Vec3 xyz{};
        model.deviceToXYZ(r, g, b, xyz.data());
        return labRelativeTo(xyz, modelWhite);
    });
}

// The display model built from a device characterisation of the readings
// (setFromCharacterisation: the calibration's three-term model).
bench::DisplayScore scoreCharacterisedDisplayModel(const huemaro::sim::Simulation& sim, int display,
                                                   const Readings& readings, int* error)
{
    ChartPtr device = chartDataSet(nxoSigRGB, readings.rgb, 1.0);
    double brightest = 0.0;
    for (const Vec3& xyz : readings.xyz)
        brightest = std::max(brightest, xyz[1]);
    // The same Y = 100 scaling as in scoreModel.
    ChartPtr measured = chartDataSet(nxoSigXYZ, readings.xyz, 100.0 / brightest);
    NxoDisplayModel model;
    *error = model.setFromCharacterisation(device.get(), measured.get());
    return *error == 0 ? scoreDisplayModel(sim, display, model) : bench::DisplayScore{};
}

// The display calibration's model from its own fourteen patches (primaries
// and an eleven-step grey ramp), measured with the display's noise.
bench::DisplayScore scoreFourteenPatchModel(const huemaro::sim::Simulation& sim, int display, int* error)
{
    // The lambda is called once per record patch and answers with the display's noisy XYZ.
    const std::vector<double> records = nxoMeasureDisplayRecords([&](int r, int g, int b, double* out) {
        const Vec3 xyz = toVec(sim.xyzForPixel(display, r, g, b, huemaro::sim::identityRamp(), true));
        std::copy(xyz.begin(), xyz.end(), out);
    });
    // The fourteenth record, at offset 13 * nxoDisplayRecordSize, is used as the white the
    // calibration aims at.
    const double* white = &records[13 * nxoDisplayRecordSize];
    nxo::nxoColor target, reached;
    target.setXYZ(white[0], white[1], white[2]);
    NxoVideoLut* lut = nxoCreateVideoLut();
    NxoDisplayModel model;
    *error = lut ? nxoCalibrateDisplay(lut, records.data(), target, 2.2, 1.0, &reached, nullptr, false, &model) : 21002;
    // Only the model filled in by the calibration is scored; the LUT is not needed afterwards.
    nxoDeleteVideoLut(lut);
    return *error == 0 ? scoreDisplayModel(sim, display, model) : bench::DisplayScore{};
}

// Accumulates one predictor's scores over all runs of a display.
struct Row {
    double mean = 0, p95 = 0, max = 0, seconds = 0;
    int error = 0;
};

// mean and p95 are averaged by adding each run's share, e.g. five runs of 1.0 add up to 1.0; max
// and seconds keep the worst run.
void add(Row& row, const bench::DisplayScore& s, double seconds, int runs)
{
    row.mean += s.mean / runs;
    row.p95 += s.p95 / runs;
    row.max = std::max(row.max, s.max);
    row.seconds = std::max(row.seconds, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    // At least one run, so that the averages in add never divide by zero.
    int runs = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: %s [--runs N] [simulation.json ...]\n", argv[0]);
            return 2;
        } else
            files.push_back(arg);
    }
    if (files.empty())
        for (const char* name : {"default.json", "wide-gamut.json", "interacting-channels.json", "two-displays.json"})
            files.push_back(std::string(HUEMARO_SIMULATIONS) + "/" + name);

    // The process id keeps the folders of concurrent runs apart; the same display.icc is
    // overwritten on every run.
    const fs::path folder = fs::temp_directory_path() / ("device_models_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("| simulation | display | predictor | readings | mean | p95 | max | fit s "
                "|\n|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const std::string& file : files) {
        std::vector<std::shared_ptr<const huemaro::sim::Simulation>> sims;
        // Run k loads the same file with its noise seed offset by k.
        for (int k = 0; k < runs; ++k)
            sims.push_back(bench::simulationWithSeedOffset(file, k));
        // The display list is taken from the first run, since every run loads the same file.
        for (int d = 0; d < int(sims[0]->displays().size()); ++d) {
            const std::string name = sims[0]->displays()[d].name.empty() ? "(unnamed)" : sims[0]->displays()[d].name;
            Row engine, models[kKindCount], characterised, fourteen;
            int count = 0;
            for (int k = 0; k < runs; ++k) {
                Readings readings;
                const std::string path = (folder / "display.icc").string();
                // An engine failure ends this display's runs; only the engine error is printed for
                // it, counted as one failure.
                engine.error = engineProfile(*sims[k], d, path, readings);
                if (engine.error != 0)
                    break;
                // The reading count of the latest run, printed in every row that was fitted to the
                // readings.
                count = int(readings.rgb.size());
                // The engine is not timed, so its fit-seconds column stays empty.
                add(engine, scoreEngine(*sims[k], d, path), 0.0, runs);
                for (int m = 0; m < kKindCount; ++m) {
                    double seconds = 0.0;
                    const bench::DisplayScore s =
                        scoreModel(*sims[k], d, readings, kKinds[m], &models[m].error, &seconds);
                    add(models[m], s, seconds, runs);
                }
                add(characterised, scoreCharacterisedDisplayModel(*sims[k], d, readings, &characterised.error), 0.0,
                    runs);
                add(fourteen, scoreFourteenPatchModel(*sims[k], d, &fourteen.error), 0.0, runs);
            }
            const std::string sim = fs::path(file).filename().string();
            if (engine.error != 0) {
                std::printf("| %s | %s | engine | error %d |\n", sim.c_str(), name.c_str(), engine.error);
                ++failures;
                continue;
            }
            std::printf("| %s | %s | engine profile | %d | %.3f | %.3f | %.3f | |\n", sim.c_str(), name.c_str(), count,
                        engine.mean, engine.p95, engine.max);
            for (int m = 0; m < kKindCount; ++m) {
                if (models[m].error != 0) {
                    std::printf("| %s | %s | %s | %d | error %d | | | |\n", sim.c_str(), name.c_str(), kKinds[m].name,
                                count, models[m].error);
                    ++failures;
                    continue;
                }
                std::printf("| %s | %s | %s | %d | %.3f | %.3f | %.3f | %.4f |\n", sim.c_str(), name.c_str(),
                            kKinds[m].name, count, models[m].mean, models[m].p95, models[m].max, models[m].seconds);
            }
            // The two display-model rows share one printing loop.
            const std::pair<const char*, const Row*> displayRows[] = {
                {"display model: from the characterisation", &characterised},
                {"display model: calibration's 14 patches", &fourteen}};
            for (const auto& [label, row] : displayRows) {
                if (row->error != 0) {
                    std::printf("| %s | %s | %s | | error %d | | | |\n", sim.c_str(), name.c_str(), label, row->error);
                    ++failures;
                    continue;
                }
                std::printf("| %s | %s | %s | %d | %.3f | %.3f | %.3f | |\n", sim.c_str(), name.c_str(), label,
                            row == &fourteen ? nxoDisplayRecordCount : count, row->mean, row->p95, row->max);
            }
            std::fflush(stdout);
        }
    }
    fs::remove_all(folder);
    std::printf("\n%d run(s) per display (noise seeds seed..seed+%d). mean, p95: CIEDE2000 over 300 random colours "
                "and 33 greys, averaged over the runs; max: the worst run's worst colour; fit s: the slowest model "
                "build.\n",
                runs, runs - 1);
    // Exits with 1 when any printed row is an error.
    return failures == 0 ? 0 : 1;
}
