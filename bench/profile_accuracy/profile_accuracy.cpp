// Profile accuracy on simulated displays. For each display of each simulation
// and each patch set: the readings measured with the display's noise, the profile
// built and saved, its 'vcgt' loaded as the display's ramp, then the profile's
// prediction against the noise-free truth on 300 held-out colours, a 33-step grey
// ramp and every grey darker than L* 10.
//
//   bench_profile_accuracy [--runs N] [--version 2|4] [--sets a,b,...] [--noise-free] [simulation.json ...]
//   (default: the shipped simulations and the benchmark's own displays, 5 runs,
//   version 4 profiles, every patch set)
//
// Patch sets: "engine" (the engine's two target rounds, 173 readings), "grid" (a
// uniform 6 x 6 x 6 grid), "fill" (173 colours spread over the cube, a new set each
// run), "mixed1000" (ramps of 32 steps and random colours, 1000 readings). The
// foreign sets are fed to the engine's build directly.
//
// With N runs each display is profiled N times with different measurement noise
// (the simulation's seed plus 0..N-1); the table gives the mean of each column
// over the runs, and for white dE, max and build time the worst run. The last
// column names the goals a row misses. With --noise-free the readings carry no
// noise: what a row then still misses, the patch set or the model cannot tell,
// however good the instrument.
#include "colour_math.h"
#include "display_scoring.h"
#include "patch_sets.h"
#include "profile_ramp.h"
#include "seeded_simulation.h"
#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Vec3 = bench::Vec3;
namespace fs = std::filesystem;

using huemaro::verify::deltaE2000;
using huemaro::verify::labRelativeTo;

// Inverse of a row-major 3x3 matrix (the profile's adaptation, never singular).
std::array<double, 9> inverse(const double* m)
{
    // Expands along the first row; the adaptation tag is relied on to be invertible.
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Adjugate divided by the determinant, in row-major order; the identity maps to itself.
    return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
            (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// Converts the simulation's XYZ into the vector type the scoring code takes.
Vec3 toVec(const huemaro::sim::Xyz& x)
{
    return {x.X, x.Y, x.Z};
}

// The outcome of one profiling of one display; error 0 means every engine step so far succeeded.
struct Run {
    int patches = 0;
    double buildSeconds = 0.0;
    // Stays empty in profileDisplay; evaluate fills it from the saved profile's 'vcgt'.
    huemaro::sim::Ramp ramp{};
    std::string profilePath;
    int error = 0;
};

enum class PatchSet {
    Engine,
    Grid,
    Fill,
    Mixed1000
};

struct PatchSetName {
    PatchSet set;
    const char* name;
};
// The order here is the default run order and the names --sets accepts.
constexpr PatchSetName kPatchSets[] = {{PatchSet::Engine, "engine"},
                                       {PatchSet::Grid, "grid"},
                                       {PatchSet::Fill, "fill"},
                                       {PatchSet::Mixed1000, "mixed1000"}};

// Gives "?" for a value missing from kPatchSets.
const char* nameOf(PatchSet set)
{
    for (const PatchSetName& p : kPatchSets)
        if (p.set == set)
            return p.name;
    return "?";
}

// Engine yields no patches, since the engine supplies its own targets. Fill is reseeded by run
// (1000 + run), so each run gets a new set; Mixed1000 keeps seed 2000, so every run sees the same
// colours.
std::vector<profile_accuracy::Rgb> foreignPatches(PatchSet set, int runIndex)
{
    switch (set) {
    case PatchSet::Grid:
        return profile_accuracy::uniformGrid(6);
    case PatchSet::Fill:
        return profile_accuracy::spaceFilling(173, 1000u + static_cast<unsigned>(runIndex));
    case PatchSet::Mixed1000:
        return profile_accuracy::rampsAndRandom(1000, 32, 2000u);
    case PatchSet::Engine:
        break;
    }
    return {};
}

// The readings: the engine's two rounds, or a foreign set, measured on the display
// with noise through the identity ramp; then the build, timed, and the profile saved.
Run profileDisplay(const huemaro::sim::Simulation& sim, int display, const fs::path& folder, int version, PatchSet set,
                   int runIndex, bool noisy)
{
    Run run;
    // The parameter and version calls report no error; only object creation writes run.error.
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(nullptr);
    CVProfileDisplayParamsSetProfileVersion(params, version, nullptr);
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &run.error);
    const huemaro::sim::Ramp identity = huemaro::sim::identityRamp();
    std::vector<CVColorRef> targets, measurements;
    // Reads the display through the identity ramp, so no calibration shapes the readings. Each
    // target and its measurement go into matching positions of the two vectors and are released at
    // the end.
    auto measure = [&](const double rgb[3]) {
        const Vec3 xyz = toVec(sim.xyzForPixel(display, int(rgb[0]), int(rgb[1]), int(rgb[2]), identity, noisy));
        targets.push_back(CVColorCreate(rgb, 3, CV_COLORSPACE_RGB, nullptr));
        measurements.push_back(CVColorCreate(xyz.data(), 3, CV_COLORSPACE_XYZ, nullptr));
    };
    if (set == PatchSet::Engine) {
        // The two vectors are not cleared between rounds, so the second SetPatches call gets the
        // first round's readings again together with the second round's.
        for (int round = 0; round < 2 && run.error == 0; ++round) {
            int count = 0;
            CVColorRef* chart = CVDisplayProfileObjectGetNextTarget(object, &count, &run.error);
            for (int i = 0; i < count; ++i) {
                double rgb[3];
                CVColorGetCoordinates(chart[i], rgb, 3, nullptr);
                measure(rgb);
            }
            // The chart can go once its coordinates are copied, because measure made its own
            // colour objects.
            CVReleaseChart(chart, count);
            if (run.error == 0)
                run.error = CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(),
                                                            static_cast<int>(targets.size()));
        }
    } else {
        for (const auto& c : foreignPatches(set, runIndex)) {
            const double rgb[3] = {double(c[0]), double(c[1]), double(c[2])};
            measure(rgb);
        }
        run.error = CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(),
                                                    static_cast<int>(targets.size()));
    }
    // After both engine rounds this is the total of all readings.
    run.patches = static_cast<int>(targets.size());
    if (run.error == 0) {
        // Only the build is timed, not the measurements or the save.
        const auto started = std::chrono::steady_clock::now();
        run.error = CVDiplayProfileObjectBuildProfile(object);
        run.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // The path depends only on the display index, so each run and patch set overwrites the last
    // profile; evaluate must read it before the next profileDisplay call.
    run.profilePath = (folder / ("display" + std::to_string(display) + ".icc")).string();
    // Each byte becomes one UTF-16 unit, which reproduces the path only for ASCII characters.
    std::u16string path(run.profilePath.begin(), run.profilePath.end());
    CVUniStringRef enginePath = CVUniStringCreate(path.c_str());
    // The save is skipped after any earlier error; the releases below happen in either case.
    if (run.error == 0)
        run.error = CVDisplayProfileObjectSaveProfile(object, nullptr, enginePath);
    CVUniStringRelease(enginePath);
    for (CVColorRef c : targets)
        CVColorRelease(c);
    for (CVColorRef c : measurements)
        CVColorRelease(c);
    CVDisplayProfileObjectRefRelease(object);
    CVProfileDisplayParamsRelease(params);
    return run;
}

// The base scores plus the dark-grey error and build times; in main's totals, whiteError holds the
// worst run and whiteMean the mean.
struct Stats : bench::DisplayScore {
    double whiteMean = 0, dark = 0, buildMean = 0, buildWorst = 0;
};

// Opens the saved profile and loads its 'vcgt' into run.ramp, so truth is computed through the
// calibration the profile carries. It then predicts absolute XYZ from the profile and scores it
// against the noise-free display.
Stats evaluate(const huemaro::sim::Simulation& sim, int display, Run& run)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(run.profilePath.c_str(), "r");
    run.ramp = bench::rampOfProfile(profile);
    // Both tags must be present: the inverse adaptation and the luminance scale depend on them.
    const auto* chad = static_cast<const double*>(cmsReadTag(profile, cmsSigChromaticAdaptationTag));
    const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag));
    const std::array<double, 9> back = inverse(chad);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    // cmsFLAGS_NOOPTIMIZE makes LittleCMS evaluate the profile's own tags rather than an optimised
    // approximation of them.
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_DBL, xyzProfile, TYPE_XYZ_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    auto predicted = [&](int r, int g, int b) {
        // TYPE_RGB_DBL takes channels in 0..1.
        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
        cmsCIEXYZ pcs;
        cmsDoTransform(transform, rgb, &pcs, 1);
        Vec3 out{};
        for (int row = 0; row < 3; ++row)
            out[row] = (back[3 * row] * pcs.X + back[3 * row + 1] * pcs.Y + back[3 * row + 2] * pcs.Z) * lumi->Y;
        return out;
    };
    // Noise-free, and through the loaded ramp, so truth and prediction both describe the
    // calibrated display.
    auto truth = [&](int r, int g, int b) { return toVec(sim.xyzForPixel(display, r, g, b, run.ramp, false)); };
    // Both sides convert to Lab relative to this one white, so a white-point error shows as an
    // error rather than cancelling out.
    const Vec3 white = truth(255, 255, 255);

    Stats s;
    // Assigns only the base-class part; the extra fields keep their zeros until filled below.
    static_cast<bench::DisplayScore&>(s) =
        bench::scoreDisplay(truth, [&](int r, int g, int b) { return labRelativeTo(predicted(r, g, b), white); });

    // Every grey darker than L* 10, where a coarse noise floor near black shows.
    int darkCount = 0;
    // Walks up from black and stops at the first grey above L* 10, so it counts on L* rising with
    // the grey level.
    for (int v = 0; v < 256; ++v) {
        const Vec3 grey = truth(v, v, v);
        const Vec3 greyLab = labRelativeTo(grey, white);
        if (greyLab[0] > 10.0)
            break;
        s.dark += deltaE2000(labRelativeTo(predicted(v, v, v), white), greyLab);
        ++darkCount;
    }
    // If black itself is above L* 10, no grey is counted and dark stays 0 instead of dividing by
    // zero.
    s.dark /= std::max(darkCount, 1);
    // Frees the transform before the profiles it was built from.
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(profile);
    return s;
}

// The displays whose physics the engine's model (black + primaries x tone curves,
// crosstalk of the drive signals) does not describe.
bool modelFits(const std::string& file)
{
    // Compares only the file name, so the folder a simulation comes from does not matter.
    const std::string name = fs::path(file).filename().string();
    return name != "light-loss.json" && name != "channel-product.json" && name != "bumpy-tone.json";
}

// The goals a row misses, as text ("" when it meets them all).
std::string missedGoals(const Stats& s, PatchSet set, bool fits)
{
    std::string out;
    // Joins the missed goals with commas, for example "max,time".
    auto miss = [&out](bool missed, const char* what) {
        if (missed)
            out += out.empty() ? what : std::string(",") + what;
    };
    if (set == PatchSet::Engine) {
        // A mean of 0.12 passes on light-loss.json but misses "mean" on default.json.
        miss(s.mean > (fits ? 0.10 : 0.15), "mean");
        miss(s.max > 0.6, "max");
        miss(s.whiteError > 0.2, "white");
        miss(s.gammaWorst > 0.02, "gamma");
        miss(s.dark > 0.3, "dark");
    } else if (set != PatchSet::Mixed1000) {
        miss(s.max > 1.0, "max");
    }
    // Every set has a time goal, judged on the slowest run.
    miss(s.buildWorst > (set == PatchSet::Mixed1000 ? 3.0 : 1.0), "time");
    return out;
}

} // namespace

// Parses options, falls back to the default simulations and every patch set, then profiles each
// display once per run and per set. For each pair it prints one row averaged or worst-cased over
// the runs.
int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::vector<PatchSet> sets;
    int runs = 5, version = 4;
    bool noisy = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // A non-numeric value gives atoi 0, which becomes 1 run.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--version" && i + 1 < argc) {
            // Any value other than 2 selects version 4.
            version = std::atoi(argv[++i]) == 2 ? 2 : 4;
        } else if (arg == "--noise-free") {
            noisy = false;
        } else if (arg == "--sets" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            // A name listed twice is run twice; one unknown name ends the program with status 2.
            for (std::string name; std::getline(list, name, ',');) {
                const auto* found = std::find_if(std::begin(kPatchSets), std::end(kPatchSets),
                                                 [&](const PatchSetName& p) { return name == p.name; });
                if (found == std::end(kPatchSets)) {
                    std::fprintf(stderr, "unknown patch set '%s' (engine, grid, fill, mixed1000)\n", name.c_str());
                    return 2;
                }
                sets.push_back(found->set);
            }
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--version 2|4] [--noise-free] [--sets engine,grid,fill,mixed1000] "
                         "[simulation.json ...]\n",
                         argv[0]);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        for (const char* name : {"default.json", "wide-gamut.json", "interacting-channels.json", "two-displays.json"})
            files.push_back(std::string(HUEMARO_SIMULATIONS) + "/" + name);
        for (const char* name : {"light-loss.json", "channel-product.json", "bumpy-tone.json", "coarse-floor.json"})
            files.push_back(std::string(BENCH_DISPLAYS) + "/" + name);
    }
    if (sets.empty())
        for (const PatchSetName& p : kPatchSets)
            sets.push_back(p.set);

    // The process id keeps concurrent runs apart; the folder is removed after the last row.
    const fs::path folder = fs::temp_directory_path() / ("profile_accuracy_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("%-26s %-16s %-9s %7s %8s %8s %7s %7s %8s %7s %7s %7s %7s %7s %7s  %s\n", "simulation", "display",
                "patches", "count", "white dE", "worst", "gamma", "gam.err", "grey dab", "mean", "p95", "max", "dark",
                "build s", "worst", "misses");
    int failures = 0;
    for (const std::string& file : files) {
        // Run k uses the simulation's seed plus k. All runs are loaded before any profiling, so a
        // file that fails to load is skipped whole and counted as a failure.
        std::vector<std::shared_ptr<const huemaro::sim::Simulation>> sims;
        try {
            for (int k = 0; k < runs; ++k)
                sims.push_back(bench::simulationWithSeedOffset(file, k));
        } catch (const huemaro::sim::SimulationError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failures;
            continue;
        }
        // Takes the display list and names from the first run's simulation.
        for (int d = 0; d < static_cast<int>(sims[0]->displays().size()); ++d) {
            const std::string name = sims[0]->displays()[d].name.empty() ? "(unnamed)" : sims[0]->displays()[d].name;
            for (PatchSet set : sets) {
                Stats total;
                int patches = 0, error = 0;
                // The first failing run ends the row, which is then printed as an engine error
                // instead of scores.
                for (int k = 0; k < runs; ++k) {
                    Run run = profileDisplay(*sims[k], d, folder, version, set, k, noisy);
                    error = run.error;
                    if (error != 0)
                        break;
                    patches = run.patches;
                    const Stats s = evaluate(*sims[k], d, run);
                    total.whiteError = std::max(total.whiteError, s.whiteError);
                    // Dividing each run's value by runs before adding yields the mean once all
                    // runs have passed.
                    total.whiteMean += s.whiteError / runs;
                    total.gammaWorst = std::max(total.gammaWorst, s.gammaWorst);
                    total.greyBalance = std::max(total.greyBalance, s.greyBalance);
                    total.max = std::max(total.max, s.max);
                    total.gamma += s.gamma / runs;
                    total.mean += s.mean / runs;
                    total.p95 += s.p95 / runs;
                    total.dark += s.dark / runs;
                    total.buildMean += run.buildSeconds / runs;
                    total.buildWorst = std::max(total.buildWorst, run.buildSeconds);
                }
                if (error != 0) {
                    std::printf("%-26s %-16s %-9s engine error %d\n", fs::path(file).filename().c_str(),
                                name.substr(0, 16).c_str(), nameOf(set), error);
                    ++failures;
                    continue;
                }
                std::printf(
                    "%-26s %-16s %-9s %7d %8.3f %8.3f %7.3f %7.3f %8.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f  %s\n",
                    fs::path(file).filename().c_str(), name.substr(0, 16).c_str(), nameOf(set), patches,
                    total.whiteMean, total.whiteError, total.gamma, total.gammaWorst, total.greyBalance, total.mean,
                    total.p95, total.max, total.dark, total.buildMean, total.buildWorst,
                    missedGoals(total, set, modelFits(file)).c_str());
                // Flushes each row so progress shows even when the output is piped.
                std::fflush(stdout);
            }
        }
    }
    fs::remove_all(folder);
    std::printf(
        "\n%d run(s) per display, version %d profiles%s. white dE: CIEDE2000 of the calibrated white against D65 at "
        "its "
        "luminance; gamma: mean effective\n"
        "gamma of the grey ramp (10%%..90%%, black subtracted), gam.err its largest deviation from 2.2;\n"
        "grey dab: largest a*b* distance from neutral of the greys with L* >= 20; mean/p95/max: CIEDE2000\n"
        "between profile prediction and truth on 300 random colours and 33 greys, through the loaded curves;\n"
        "dark: mean CIEDE2000 of every grey with L* <= 10; build s: seconds the build of one profile takes.\n"
        "Over several runs: white dE, gamma, mean, p95, dark and build s are averaged; worst (white), gam.err,\n"
        "grey dab, max and worst (build) are the worst run.\n"
        "Goals (misses): engine patches: mean <= 0.10 (0.15 where the display's physics is not the model's), max <= "
        "0.6,\n"
        "white <= 0.2, gam.err <= 0.02, dark <= 0.3; grid and fill: max <= 1.0; build under 1 s (3 s at 1000 "
        "readings).\n",
        runs, version, noisy ? "" : ", readings without noise");
    // Missed goals leave the exit status at 0; only load failures and engine errors give 1.
    return failures == 0 ? 0 : 1;
}
