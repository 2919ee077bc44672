// The regression device model on the simulated printers, beside ArgyllCMS's
// colprof fed the same readings: a characterisation chart of 1600 patches
// within the printer's ink limit (the ramps of every ink, a coarse grid and
// space-filling random patches) is printed and measured with the printer's
// noise; both fit their device-to-PCS model from those readings, and both
// are scored (CIEDE2000) against the noise-free simulation on 600 held-out
// patches. colprof is run by hand here only (Debian's argyll), its profile
// evaluated with LittleCMS (absolute colorimetric, as the readings are).
//
//   bench_device_models_printer [--fits N] [--radius R] [--rgb-options a,b,c,d,e] [--seed S]
//                               [--no-argyll] [printers.json]
//   (default: the shipped printers, 400 fits, radius 0.05, RGB options 0, seed 1)
#include "chart_data_set.h"
#include "colour_math.h"
#include "printer_chart.h"
#include "sim/printer.h"
#include "timed_command.h"

#include "charts/NxoChartData.h"
#include "print/NxoDeviceTransform.h"

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using huemaro::bench::Chart;
using huemaro::verify::deltaE2000;
using huemaro::verify::Vec3;

// Copies the simulator's Lab into the three-component vector that deltaE2000 and the scores take,
// in L, a, b order.
Vec3 toVec(const huemaro::sim::Lab& lab)
{
    return {lab.L, lab.a, lab.b};
}

using ChartPtr = huemaro::bench::ChartDataPtr;
using huemaro::bench::chartDataSet;

// Mean and largest CIEDE2000 over a set of patches; both start at zero, so an empty set scores 0
// for each.
struct Score {
    double mean = 0.0, max = 0.0;
};

// Scores predict(patches[i]) against truth[i], paired by index, so truth must hold at least as
// many entries as patches. The mean is built as d/n at each step: with 600 patches each one adds
// d/600, and no final division is needed.
template <typename Predict>
Score score(const Chart& patches, const std::vector<Vec3>& truth, Predict predict)
{
    Score s;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const double d = deltaE2000(predict(patches[i]), truth[i]);
        s.mean += d / patches.size();
        s.max = std::max(s.max, d);
    }
    return s;
}

// Result of one regression fit: the library's error code, the fit's wall-clock time, the number of
// fits the model holds, and the transform, owned here and released through nxoDeviceTransformFree.
struct Fitted {
    NxoErr error = 0;
    double seconds = 0.0;
    int fits = 0;
    std::unique_ptr<NxoDeviceTransform, void (*)(NxoDeviceTransform*)> transform{nullptr, nxoDeviceTransformFree};
};

// The fit's own settings: the narrowest local fit's radius (0: the
// default) and the RGB input-curve options.
struct Settings {
    // Defaults match the usage line: 400 fits, radius 0.05 and all five RGB options zero.
    int maxFits = 400;
    double radius = 0.05;
    int options[5] = {};
};

// maxFits is passed apart from settings so that main can fit, from the same readings, a
// global-only model (1) and the local model (settings.maxFits).
Fitted fitModel(TestChartDataInterface* device, TestChartDataInterface* lab, int maxFits, const Settings& settings)
{
    Fitted f;
    f.transform.reset(nxoDeviceTransformNew());
    const int* o = settings.options;
    const auto started = std::chrono::steady_clock::now();
    f.error = nxoDeviceFit(device, lab, settings.radius, maxFits, f.transform.get(), nullptr, 0, 0.0f, 1.0f, o[0], o[1],
                           o[2], o[3], o[4]);
    // Only the nxoDeviceFit call is timed, not the allocation of the transform.
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Read from the transform's model after the fit, whatever error it returned.
    f.fits = nxoRegressionModelCount(f.transform->model);
    return f;
}

// Copies the device values into the colour record's leading components (three for RGB, four for
// CMYK) and asks the transform for Lab from the given input signature.
Vec3 predictModel(const NxoDeviceTransform* transform, NxoSignature signature, const std::vector<double>& device)
{
    NxoColorValues colour{};
    std::copy(device.begin(), device.end(), colour.v);
    Vec3 lab{};
    nxoDeviceTransformColor(signature, colour, nxoSigLab, lab.data(), transform);
    return lab;
}

// ran is set only once a LittleCMS transform was built and the held-out patches scored; otherwise
// main prints dashes in colprof's columns.
struct Argyll {
    bool ran = false;
    double seconds = 0.0;
    Score held;
};

Argyll runColprof(const fs::path& folder, const huemaro::sim::Printer& printer, const Chart& chart,
                  const std::vector<Vec3>& lab, const Chart& held, const std::vector<Vec3>& heldTruth)
{
    Argyll a;
    const fs::path base = folder / "printer";
    huemaro::bench::writeArgyllTi3(base.string() + ".ti3", printer, chart, lab);
    // The device-to-PCS table alone: no inverse (B2A) tables.
    const std::string command = "colprof -qm -b n " + base.string() + " > " + base.string() + ".log 2>&1";
    // The whole shell line, redirection included, is timed; seconds is kept even when colprof
    // fails.
    const huemaro::bench::TimedCommand timed = huemaro::bench::runTimedCommand(command);
    a.seconds = timed.wall;
    if (!timed.ok) {
        std::fprintf(stderr, "colprof failed (%d), see %s.log\n", timed.status, base.c_str());
        return a;
    }
    // colprof writes its profile as base.icc; if LittleCMS cannot open it, ran stays false.
    cmsHPROFILE profile = cmsOpenProfileFromFile((base.string() + ".icc").c_str(), "r");
    if (!profile)
        return a;
    const bool rgb = printer.model().input == huemaro::sim::PrinterInput::Rgb;
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    // The input format follows the printer's input model, which matches the chart's channel count
    // checked in main.
    cmsHTRANSFORM transform = cmsCreateTransform(profile, rgb ? TYPE_RGB_DBL : TYPE_CMYK_DBL, labProfile, TYPE_Lab_DBL,
                                                 INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    if (transform) {
        a.held = score(held, heldTruth, [&](const std::vector<double>& p) {
            // Holds up to four channels; RGB values go from 0..255 to the 0..1 that TYPE_RGB_DBL
            // takes, while CMYK values are passed as they stand.
            double in[4] = {};
            for (std::size_t c = 0; c < p.size(); ++c)
                in[c] = rgb ? p[c] / 255.0 : p[c];
            cmsCIELab out;
            cmsDoTransform(transform, in, &out, 1);
            return Vec3{out.L, out.a, out.b};
        });
        a.ran = true;
        // The transform is deleted before the two profiles it was built from are closed.
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(labProfile);
    cmsCloseProfile(profile);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    unsigned seed = 1;
    bool argyll = true;
    std::string file = std::string(HUEMARO_SIMULATIONS) + "/printers.json";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value below 1, or one atoi cannot read (giving 0), becomes 1: the global fit alone.
        if (arg == "--fits" && i + 1 < argc)
            settings.maxFits = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--radius" && i + 1 < argc)
            settings.radius = std::atof(argv[++i]);
        else if (arg == "--rgb-options" && i + 1 < argc)
            std::sscanf(argv[++i], "%d,%d,%d,%d,%d", &settings.options[0], &settings.options[1], &settings.options[2],
                        &settings.options[3], &settings.options[4]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = unsigned(std::atoi(argv[++i]));
        else if (arg == "--no-argyll")
            argyll = false;
        else if (arg.rfind("--", 0) == 0) {
            // Any other option starting with "--" exits with 2 before the temporary folder is
            // made.
            std::fprintf(stderr,
                         "usage: %s [--fits N] [--radius R] [--rgb-options a,b,c,d,e] [--seed S] [--no-argyll] "
                         "[printers.json]\n",
                         argv[0]);
            return 2;
        } else
            file = arg;
    }
    // Named by process id so that runs at the same time do not share colprof's files.
    const fs::path folder = fs::temp_directory_path() / ("printer_models_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("| printer | noise mean | noise max | model mean | model max | global only mean | global only max | "
                "worst patch: global -> local | fits | fit s | colprof mean | colprof max | colprof s |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const huemaro::sim::Printer& printer : huemaro::sim::printersFromFile(file)) {
        const bool rgb = printer.model().input == huemaro::sim::PrinterInput::Rgb;
        // Only RGB printers and four-channel non-RGB printers are fitted; others are skipped
        // without counting as a failure.
        if (!rgb && printer.channelCount() != 4) {
            std::printf("| %s | (not CMYK or RGB: skipped) |\n", printer.name().c_str());
            continue;
        }
        const NxoSignature signature = rgb ? nxoSigRGB : nxoSigCMYK;
        // The held-out chart uses seed + 1000, so its patches are drawn apart from the 1600 the
        // fits see.
        const Chart chart = huemaro::bench::printerChart(printer, 1600, seed, true);
        const Chart held = huemaro::bench::printerChart(printer, 600, seed + 1000, false);
        std::vector<Vec3> readings, chartTruth, heldTruth;
        // One noisy print of the chart with the same seed; readings stay paired with chart by
        // index.
        for (const auto& p : printer.print(chart, seed))
            readings.push_back(toVec(p.lab));
        for (const auto& p : chart)
            chartTruth.push_back(toVec(printer.measureNoiseFree(p).lab));
        for (const auto& p : held)
            heldTruth.push_back(toVec(printer.measureNoiseFree(p).lab));
        // The noise floor: how far the readings the fits learn from already are from the
        // noise-free truth, accumulated the same way as score.
        Score noise;
        for (std::size_t i = 0; i < chart.size(); ++i) {
            const double d = deltaE2000(readings[i], chartTruth[i]);
            noise.mean += d / chart.size();
            noise.max = std::max(noise.max, d);
        }

        ChartPtr device = chartDataSet(signature, chart);
        Chart labValues;
        for (const Vec3& v : readings)
            labValues.push_back({v[0], v[1], v[2]});
        ChartPtr lab = chartDataSet(nxoSigLab, labValues);
        // One fit only, the global model, against which the local fits are compared.
        const Fitted global = fitModel(device.get(), lab.get(), 1, settings);
        const Fitted local = fitModel(device.get(), lab.get(), settings.maxFits, settings);
        // Either failure skips the printer and counts it; the transforms are still freed by their
        // owners.
        if (global.error != 0 || local.error != 0) {
            std::printf("| %s | fit error %d / %d |\n", printer.name().c_str(), global.error, local.error);
            ++failures;
            continue;
        }
        // Captures f by reference; global and local outlive every predictor, which is used only
        // within this iteration.
        auto predictor = [&](const Fitted& f) {
            return
                [&f, signature](const std::vector<double>& p) { return predictModel(f.transform.get(), signature, p); };
        };
        const Score heldGlobal = score(held, heldTruth, predictor(global));
        const Score heldLocal = score(held, heldTruth, predictor(local));
        // The chart's worst patch (against its reading) before and after the local fits.
        const Score trainGlobal = score(chart, readings, predictor(global));
        const Score trainLocal = score(chart, readings, predictor(local));

        Argyll a;
        if (argyll)
            a = runColprof(folder, printer, chart, readings, held, heldTruth);
        // fits and fit s are the local fit's; the global fit's time is not printed.
        std::printf("| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f -> %.2f | %d | %.2f | ",
                    printer.name().c_str(), noise.mean, noise.max, heldLocal.mean, heldLocal.max, heldGlobal.mean,
                    heldGlobal.max, trainGlobal.max, trainLocal.max, local.fits, local.seconds);
        if (a.ran)
            std::printf("%.3f | %.3f | %.2f |\n", a.held.mean, a.held.max, a.seconds);
        else
            std::printf("- | - | - |\n");
        // Flushed so each printer's row appears as soon as it is done.
        std::fflush(stdout);
    }
    // Removed only after every printer, so colprof's files from all of them remain until the end.
    fs::remove_all(folder);
    std::printf("\nCIEDE2000 against the noise-free simulation on 600 held-out patches (mean, max); noise: the "
                "chart's readings against the noise-free truth. worst patch: the chart's worst reproduced reading "
                "with the global fit alone and with the local fits; fits: fits in the model (global included, at most "
                "%d); fit s and colprof s: wall-clock seconds of the fit and of colprof -qm -b n (the A2B table "
                "only).\n",
                settings.maxFits);
    // Only fit errors make the exit status 1; a colprof failure prints dashes but does not count.
    return failures == 0 ? 0 : 1;
}
