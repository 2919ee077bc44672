// The whole print road on the simulated printers, beside ArgyllCMS's
// colprof fed the same readings in the same run: a characterisation chart is
// printed and measured (seeded noise), the forward model fitted, the
// inverse sample set and the B2A table solved over it, and a CMYK output
// profile written twice (lut16, version 2; lutAToB / lutBToA, version 4).
// Every profile is then scored against the noise-free simulation:
//  - A2B: held-out device values (not in the chart) to Lab;
//  - B2A round trip: Lab the printer can print (the simulation's colours of
//    held-out device values) to device values by the profile, printed by the
//    simulation and measured again;
//  - gamut: the Lab cells the profile's A2B reaches from a device grid
//    within the ink limit, against the simulation's own from that grid;
//  - the largest ink total the B2A table asks for over a Lab grid;
//  - build time (ours: chart data to written profile; colprof's run).
// LittleCMS answers every profile; the library's engine answers ours too,
// and the two engines' answers are compared. The RGB printer's press is
// driven by its inks (its CMYK side) to get a CMYK output profile.
//
//   bench_printer_profile [--patches N] [--fits N] [--radius R] [--seed S] [--b2a solve|interpolate]
//                         [--a2b-grid N] [--b2a-grid N] [--fine-outside] [--curves]
//                         [--separation-driver] [--random-chart] [--printer NAME] [--keep DIR]
//                         [--no-argyll] [printers.json]
#include "colprof_peer.h"
#include "print_road.h"
#include "profile_scoring.h"

#include "colour_math.h"
#include "sim/printer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace huemaro::bench;
using huemaro::sim::Printer;
using huemaro::verify::deltaE2000;

// What the scores are taken against, the same for every profile of a printer.
struct Reference {
    Chart held;                // held-out device values
    std::vector<Lab3> heldLab; // their noise-free colours
    std::vector<Lab3> targets; // in-gamut colours (of other held-out values)
    Chart probes;              // the gamut grid
    LabGamut gamut;            // the simulation's
    std::vector<Lab3> labGrid; // for the ink totals and the engines' B2A
};

Reference referenceFor(const Printer& printer, double inkLimit, unsigned seed)
{
    Reference r;
    r.held = printerChart(printer, 600, seed + 1000, false);
    for (const auto& d : r.held)
        r.heldLab.push_back(simulatedLab(printer, d));
    for (const auto& d : printerChart(printer, 600, seed + 2000, false))
        r.targets.push_back(simulatedLab(printer, d));
    r.probes = gamutProbes(inkLimit);
    for (const auto& d : r.probes)
        r.gamut.add(simulatedLab(printer, d));
    for (double L = 0; L <= 100; L += 5)
        for (double a = -128; a <= 127; a += 8)
            for (double b = -128; b <= 127; b += 8)
                r.labGrid.push_back({L, a, b});
    return r;
}

struct Score {
    Stats a2b, roundTrip;
    double volume = 0, volumeRatio = 0, covered = 0, worstInk = 0;
};

Score scoreProfile(const Printer& printer, const ProfileAnswers& answers, const Reference& r)
{
    Score s;
    std::vector<double> d;
    for (std::size_t i = 0; i < r.held.size(); ++i)
        d.push_back(deltaE2000(answers.toLab(r.held[i]), r.heldLab[i]));
    s.a2b = statsOf(d);
    d.clear();
    for (const Lab3& target : r.targets)
        d.push_back(deltaE2000(simulatedLab(printer, answers.toDevice(target)), target));
    s.roundTrip = statsOf(d);
    LabGamut gamut;
    for (const auto& probe : r.probes)
        gamut.add(answers.toLab(probe));
    s.volume = gamut.volume();
    s.volumeRatio = s.volume / r.gamut.volume();
    s.covered = r.gamut.coveredBy(gamut);
    for (const Lab3& lab : r.labGrid) {
        const auto device = answers.toDevice(lab);
        s.worstInk = std::max(s.worstInk, std::accumulate(device.begin(), device.end(), 0.0));
    }
    return s;
}

// LittleCMS against the engine on one profile: A2B on the held-out device
// values, B2A on the in-gamut targets and the Lab grid (the two device
// answers compared by what the simulation prints for them).
struct Agreement {
    Stats a2b, b2a;
};

Agreement agreement(const Printer& printer, const ProfileAnswers& lcms, const ProfileAnswers& ours, const Reference& r)
{
    Agreement a;
    std::vector<double> d;
    for (const auto& device : r.held)
        d.push_back(deltaE2000(lcms.toLab(device), ours.toLab(device)));
    a.a2b = statsOf(d);
    d.clear();
    // The whole Lab grid too: beyond a, b = 127 (media-relative) both engines
    // clip to the tables' edge alike.
    std::vector<Lab3> labs = r.targets;
    labs.insert(labs.end(), r.labGrid.begin(), r.labGrid.end());
    for (const Lab3& lab : labs)
        d.push_back(deltaE2000(simulatedLab(printer, lcms.toDevice(lab)), simulatedLab(printer, ours.toDevice(lab))));
    a.b2a = statsOf(d);
    return a;
}

std::string cells(const Stats& s, const char* between = " | ")
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s%.2f%s%.2f", s.mean, between, s.p95, between, s.max);
    return text;
}

void printScoreRow(const std::string& printer, const char* profile, const Score& s, double seconds)
{
    std::printf("| %s | %s | %s | %s | %.0f | %.3f | %.3f | %.1f | %.1f |\n", printer.c_str(), profile,
                cells(s.a2b).c_str(), cells(s.roundTrip).c_str(), s.volume, s.volumeRatio, s.covered, s.worstInk,
                seconds);
}

struct Findings {
    std::string printer;
    Stats noise, model, a2bTable, solver, b2aTable;
    RoadTimes times;
    int inverseSamples = 0;
    int patches = 0;
    Agreement v2, v4;
    bool engineOpened = false;
};

} // namespace

int main(int argc, char** argv)
{
    RoadSettings settings;
    bool argyll = true;
    std::string only, keep;
    std::string file = std::string(HUEMARO_SIMULATIONS) + "/printers.json";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        if (arg == "--patches" && value)
            settings.chartPatches = std::max(100, std::atoi(argv[++i]));
        else if (arg == "--fits" && value)
            settings.maxFits = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--radius" && value)
            settings.fitRadius = std::atof(argv[++i]);
        else if (arg == "--seed" && value)
            settings.seed = unsigned(std::atoi(argv[++i]));
        else if (arg == "--b2a" && value)
            settings.b2aBySolver = std::string(argv[++i]) != "interpolate";
        else if (arg == "--a2b-grid" && value)
            settings.a2bGrid = std::clamp(std::atoi(argv[++i]), 2, 33);
        else if (arg == "--b2a-grid" && value)
            settings.b2aGrid = std::clamp(std::atoi(argv[++i]), 2, 65);
        else if (arg == "--fine-outside")
            settings.coarseOutside = false;
        else if (arg == "--curves")
            settings.deviceCurves = true;
        else if (arg == "--separation-driver")
            settings.separationDriver = true;
        else if (arg == "--random-chart")
            settings.generatedChart = false;
        else if (arg == "--printer" && value)
            only = argv[++i];
        else if (arg == "--keep" && value)
            keep = argv[++i];
        else if (arg == "--no-argyll")
            argyll = false;
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(
                stderr,
                "usage: %s [--patches N] [--fits N] [--radius R] [--seed S] [--b2a solve|interpolate] [--a2b-grid N] "
                "[--b2a-grid N] [--fine-outside] [--curves] [--separation-driver] [--random-chart] "
                "[--printer NAME] [--keep DIR] [--no-argyll] [printers.json]\n",
                argv[0]);
            return 2;
        } else
            file = arg;
    }
    const fs::path folder =
        keep.empty() ? fs::temp_directory_path() / ("printer_profile_" + std::to_string(getpid())) : fs::path(keep);
    fs::create_directories(folder);

    std::printf(
        "| printer | profile | A2B mean | A2B p95 | A2B max | round trip mean | round trip p95 | round trip max "
        "| gamut (k) | of simulation's | simulation's covered | worst ink | build s |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    std::vector<Findings> findings;
    int failures = 0;
    for (const Printer& shipped : huemaro::sim::printersFromFile(file)) {
        if (!only.empty() && shipped.name() != only)
            continue;
        const bool rgb = shipped.model().input == huemaro::sim::PrinterInput::Rgb;
        const Printer printer = rgb ? shipped.withInput(huemaro::sim::PrinterInput::Inks) : shipped;
        if (printer.channelCount() != 4) {
            std::printf("| %s | (not CMYK: skipped) |\n", shipped.name().c_str());
            continue;
        }
        const std::string name = shipped.name() + (rgb ? " (by its inks)" : "");
        std::string base = shipped.name();
        std::replace(base.begin(), base.end(), ' ', '_');

        PrinterRoad road = runPrintRoad(printer, settings);
        if (road.error != nxoNoErr) {
            std::printf("| %s | failed at the %s: %d |\n", name.c_str(), road.failedStep.c_str(), road.error);
            ++failures;
            continue;
        }
        const std::string paths[2] = {(folder / (base + "_v2.icc")).string(), (folder / (base + "_v4.icc")).string()};
        NxoErr err = nxoNoErr;
        for (int v = 0; v < 2 && err == nxoNoErr; ++v) {
            const auto started = std::chrono::steady_clock::now();
            err = writeOutputProfile(road, settings, paths[v], v == 0 ? 2 : 4, name);
            if (v == 0)
                road.times.write = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        if (err != nxoNoErr) {
            std::printf("| %s | failed writing the profile: %d |\n", name.c_str(), err);
            ++failures;
            continue;
        }
        ColprofRun peer;
        if (argyll)
            peer = runColprof(folder.string(), base + "_colprof", printer, road.chart, road.readings);

        const Reference reference = referenceFor(printer, road.inkLimit, settings.seed);
        Findings f;
        f.printer = name;
        f.times = road.times;
        f.inverseSamples = road.inverseDevice->count();
        f.patches = int(road.chart.size());
        for (int v = 0; v < 2; ++v) {
            const auto lcms = answersByLittleCms(paths[v]);
            const auto ours = answersByEngine(paths[v]);
            if (!lcms) {
                std::printf("| %s | LittleCMS cannot open %s |\n", name.c_str(), paths[v].c_str());
                ++failures;
                continue;
            }
            const Score s = scoreProfile(printer, *lcms, reference);
            printScoreRow(name, v == 0 ? "ours, v2 lut16" : "ours, v4 mAB/mBA", s, road.times.total());
            if (v == 0) {
                f.a2bTable = s.a2b;
                f.b2aTable = s.roundTrip;
            }
            if (ours) {
                printScoreRow(name, v == 0 ? "ours, v2, our engine" : "ours, v4, our engine",
                              scoreProfile(printer, *ours, reference), road.times.total());
                (v == 0 ? f.v2 : f.v4) = agreement(printer, *lcms, *ours, reference);
                f.engineOpened = true;
            } else {
                std::printf("| %s | the engine cannot open %s |\n", name.c_str(), paths[v].c_str());
                ++failures;
            }
            std::fflush(stdout);
        }
        if (peer.ran) {
            if (const auto lcms = answersByLittleCms(peer.profile))
                printScoreRow(name, "colprof -qm", scoreProfile(printer, *lcms, reference), peer.seconds);
        }
        std::fflush(stdout);

        // Where the accuracy goes: the readings' noise, the model alone, the
        // node solver per target over the model (no table).
        std::vector<double> d;
        for (std::size_t i = 0; i < road.chart.size(); ++i)
            d.push_back(deltaE2000(road.readings[i], simulatedLab(printer, road.chart[i])));
        f.noise = statsOf(d);
        d.clear();
        for (std::size_t i = 0; i < reference.held.size(); ++i)
            d.push_back(deltaE2000(modelLab(road.model.get(), reference.held[i]), reference.heldLab[i]));
        f.model = statsOf(d);
        d.clear();
        for (const Lab3& target : reference.targets) {
            std::vector<double> device;
            if (solveForTarget(road, target, &device) == nxoNoErr)
                d.push_back(deltaE2000(simulatedLab(printer, device), target));
        }
        f.solver = statsOf(d);
        findings.push_back(f);
    }

    std::printf("\nWhere the accuracy goes (CIEDE2000 mean / p95 / max; ours, v2, answered by LittleCMS):\n\n"
                "| printer | readings' noise | model alone, held out | A2B table, held out | node solver per target, "
                "round trip | B2A table, round trip |\n|---|---|---|---|---|---|\n");
    for (const auto& f : findings)
        std::printf("| %s | %s | %s | %s | %s | %s |\n", f.printer.c_str(), cells(f.noise, " / ").c_str(),
                    cells(f.model, " / ").c_str(), cells(f.a2bTable, " / ").c_str(), cells(f.solver, " / ").c_str(),
                    cells(f.b2aTable, " / ").c_str());
    std::printf(
        "\nBuild steps (s):\n\n| printer | chart (patches) | fit | inverse set (samples) | A2B table | B2A table | "
        "write | total |\n|---|---|---|---|---|---|---|---|\n");
    for (const auto& f : findings)
        std::printf("| %s | %.2f (%d) | %.2f | %.2f (%d) | %.2f | %.2f | %.2f | %.2f |\n", f.printer.c_str(),
                    f.times.chart, f.patches, f.times.fit, f.times.inverseSet, f.inverseSamples, f.times.a2b,
                    f.times.b2a, f.times.write, f.times.total());
    std::printf("\nLittleCMS against the engine on our profiles (CIEDE2000 mean / max; B2A: what the simulation "
                "prints for the two device answers, over the in-gamut targets and the whole Lab grid):\n\n| printer | "
                "v2 A2B | v2 B2A | v4 A2B | v4 B2A |\n"
                "|---|---|---|---|---|\n");
    for (const auto& f : findings)
        if (f.engineOpened)
            std::printf("| %s | %.3f / %.3f | %.3f / %.3f | %.3f / %.3f | %.3f / %.3f |\n", f.printer.c_str(),
                        f.v2.a2b.mean, f.v2.a2b.max, f.v2.b2a.mean, f.v2.b2a.max, f.v4.a2b.mean, f.v4.a2b.max,
                        f.v4.b2a.mean, f.v4.b2a.max);
    std::printf(
        "\n%s of at most %d patches (noise seed %u), %d fits (radius %.2f), A2B grid %d, B2A grid %d (%s), %s; 600 "
        "held-out device values, "
        "600 in-gamut targets; gamut in thousands of cubic CIELAB units (cells of 2); colprof -qm, "
        "LittleCMS at the absolute colorimetric intent.\n",
        settings.generatedChart ? "The library's characterisation target"
                                : "A chart of ramps, grid and random "
                                  "patches",
        settings.chartPatches, settings.seed, settings.maxFits, settings.fitRadius, settings.a2bGrid, settings.b2aGrid,
        settings.b2aBySolver ? "every node solved" : "nodes interpolated in the inverse set",
        settings.deviceCurves ? "the model's ramp curves on the device side" : "no device curves");
    if (keep.empty())
        fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
