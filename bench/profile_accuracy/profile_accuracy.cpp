// Profile accuracy on the simulated displays. For each display of each shipped
// simulation: the engine's two target rounds measured with the display's noise,
// the profile built and saved, its 'vcgt' loaded as the display's ramp, then the
// profile's prediction against the noise-free truth on 300 held-out colours and
// a 33-step grey ramp.
//
//   bench_profile_accuracy [--runs N] [--version 2|4] [simulation.json ...]
//   (default: every shipped simulation, 1 run, version 4 profiles)
//
// With N runs each display is profiled N times with different measurement noise
// (the simulation's seed plus 0..N-1); the table gives the mean of each column
// over the runs, and for white dE and max the worst run.
#include "colour_math.h"
#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
namespace fs = std::filesystem;

const std::array<double, 2> kD65{0.3127, 0.3290};
constexpr double kGamma = 2.2;

using huemaro::verify::labRelativeTo;

double deltaE(const Vec3& a, const Vec3& b)
{
    CVColorRef ca = CVColorCreate(a.data(), 3, CV_COLORSPACE_LAB, nullptr);
    CVColorRef cb = CVColorCreate(b.data(), 3, CV_COLORSPACE_LAB, nullptr);
    const double d = CVCalculateDeltaE2000(ca, cb, 1, 1, 1, nullptr);
    CVColorRelease(ca);
    CVColorRelease(cb);
    return d;
}

// Inverse of a row-major 3x3 matrix (the profile's adaptation, never singular).
std::array<double, 9> inverse(const double* m)
{
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
            (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

Vec3 toVec(const huemaro::sim::Xyz& x)
{
    return {x.X, x.Y, x.Z};
}

struct Run {
    int patches = 0;
    huemaro::sim::Ramp ramp{};
    std::string profilePath;
    int error = 0;
};

// The engine's two rounds, measured on the display with noise through the identity ramp.
Run profileDisplay(const huemaro::sim::Simulation& sim, int display, const fs::path& folder, int version)
{
    Run run;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(nullptr);
    CVProfileDisplayParamsSetProfileVersion(params, version, nullptr);
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &run.error);
    const huemaro::sim::Ramp identity = huemaro::sim::identityRamp();
    std::vector<CVColorRef> targets, measurements;
    for (int round = 0; round < 2 && run.error == 0; ++round) {
        int count = 0;
        CVColorRef* chart = CVDisplayProfileObjectGetNextTarget(object, &count, &run.error);
        for (int i = 0; i < count; ++i) {
            double rgb[3];
            CVColorGetCoordinates(chart[i], rgb, 3, nullptr);
            const Vec3 xyz = toVec(sim.xyzForPixel(display, int(rgb[0]), int(rgb[1]), int(rgb[2]), identity, true));
            targets.push_back(CVColorCopy(chart[i], nullptr));
            measurements.push_back(CVColorCreate(xyz.data(), 3, CV_COLORSPACE_XYZ, nullptr));
        }
        CVReleaseChart(chart, count);
        if (run.error == 0)
            run.error = CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(),
                                                        static_cast<int>(targets.size()));
    }
    run.patches = static_cast<int>(targets.size());
    if (run.error == 0)
        run.error = CVDiplayProfileObjectBuildProfile(object);
    run.profilePath = (folder / ("display" + std::to_string(display) + ".icc")).string();
    std::u16string path(run.profilePath.begin(), run.profilePath.end());
    CVUniStringRef enginePath = CVUniStringCreate(path.c_str());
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

struct Stats {
    double whiteMean = 0, whiteError = 0, gamma = 0, gammaWorst = 0, greyBalance = 0, mean = 0, p95 = 0, max = 0;
};

Stats evaluate(const huemaro::sim::Simulation& sim, int display, Run& run)
{
    Stats s;
    cmsHPROFILE profile = cmsOpenProfileFromFile(run.profilePath.c_str(), "r");
    auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            run.ramp[c][i] = cmsEvalToneCurve16(vcgt[c], static_cast<cmsUInt16Number>(i * 257));
    const auto* chad = static_cast<const double*>(cmsReadTag(profile, cmsSigChromaticAdaptationTag));
    const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag));
    const std::array<double, 9> back = inverse(chad);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_DBL, xyzProfile, TYPE_XYZ_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    auto predicted = [&](int r, int g, int b) {
        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
        cmsCIEXYZ pcs;
        cmsDoTransform(transform, rgb, &pcs, 1);
        Vec3 out{};
        for (int row = 0; row < 3; ++row)
            out[row] = (back[3 * row] * pcs.X + back[3 * row + 1] * pcs.Y + back[3 * row + 2] * pcs.Z) * lumi->Y;
        return out;
    };
    auto truth = [&](int r, int g, int b) { return toVec(sim.xyzForPixel(display, r, g, b, run.ramp, false)); };

    const Vec3 white = truth(255, 255, 255);
    const Vec3 black = truth(0, 0, 0);
    const double wx = kD65[0] / kD65[1] * white[1], wz = (1 - kD65[0] - kD65[1]) / kD65[1] * white[1];
    s.whiteError = deltaE(labRelativeTo(white, {wx, white[1], wz}), {100, 0, 0});

    std::vector<std::array<int, 3>> colours;
    std::mt19937 random(20261210);
    std::uniform_int_distribution<int> level(0, 255);
    for (int i = 0; i < 300; ++i)
        colours.push_back({level(random), level(random), level(random)});
    int gammaCount = 0;
    for (int k = 0; k <= 32; ++k) {
        const int v = std::min(255, static_cast<int>(std::lround(255.0 * k / 32.0)));
        colours.push_back({v, v, v});
        const Vec3 grey = truth(v, v, v);
        const Vec3 greyLab = labRelativeTo(grey, white);
        if (greyLab[0] >= 20.0)
            s.greyBalance = std::max(s.greyBalance, std::hypot(greyLab[1], greyLab[2]));
        const double x = v / 255.0;
        if (x >= 0.1 && x <= 0.9) {
            const double g = std::log((grey[1] - black[1]) / (white[1] - black[1])) / std::log(x);
            s.gamma += g;
            s.gammaWorst = std::max(s.gammaWorst, std::fabs(g - kGamma));
            ++gammaCount;
        }
    }
    s.gamma /= gammaCount;

    std::vector<double> errors;
    for (const auto& c : colours)
        errors.push_back(
            deltaE(labRelativeTo(predicted(c[0], c[1], c[2]), white), labRelativeTo(truth(c[0], c[1], c[2]), white)));
    std::sort(errors.begin(), errors.end());
    for (double e : errors)
        s.mean += e / errors.size();
    s.p95 = errors[static_cast<std::size_t>(0.95 * (errors.size() - 1))];
    s.max = errors.back();
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(profile);
    return s;
}

// The simulation with its noise seed moved on by `offset`.
std::shared_ptr<const huemaro::sim::Simulation> withSeedOffset(const std::string& file, int offset)
{
    if (offset == 0)
        return huemaro::sim::Simulation::load(file);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::regex seed("\"seed\"\\s*:\\s*([0-9]+)");
    std::smatch match;
    long base = 1;
    if (std::regex_search(json, match, seed))
        base = std::stol(match[1].str());
    const std::string replacement = "\"seed\": " + std::to_string(base + offset);
    json = std::regex_search(json, seed)
               ? std::regex_replace(json, seed, replacement, std::regex_constants::format_first_only)
               : "{" + replacement + "," + json.substr(json.find('{') + 1);
    return huemaro::sim::Simulation::parse(json, file + "#" + std::to_string(offset));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    int runs = 1, version = 4;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--version" && i + 1 < argc)
            version = std::atoi(argv[++i]) == 2 ? 2 : 4;
        else
            files.push_back(argv[i]);
    }
    if (files.empty())
        for (const char* name : {"default.json", "wide-gamut.json", "interacting-channels.json", "two-displays.json"})
            files.push_back(std::string(HUEMARO_SIMULATIONS) + "/" + name);

    const fs::path folder = fs::temp_directory_path() / ("profile_accuracy_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("%-28s %-16s %7s %8s %8s %7s %7s %8s %7s %7s %7s\n", "simulation", "display", "patches", "white dE",
                "worst", "gamma", "gam.err", "grey dab", "mean", "p95", "max");
    int failures = 0;
    for (const std::string& file : files) {
        std::vector<std::shared_ptr<const huemaro::sim::Simulation>> sims;
        for (int k = 0; k < runs; ++k)
            sims.push_back(withSeedOffset(file, k));
        for (int d = 0; d < static_cast<int>(sims[0]->displays().size()); ++d) {
            const std::string name = sims[0]->displays()[d].name.empty() ? "(unnamed)" : sims[0]->displays()[d].name;
            Stats total;
            int patches = 0, error = 0;
            for (const auto& sim : sims) {
                Run run = profileDisplay(*sim, d, folder, version);
                error = run.error;
                if (error != 0)
                    break;
                patches = run.patches;
                const Stats s = evaluate(*sim, d, run);
                total.whiteError = std::max(total.whiteError, s.whiteError);
                total.whiteMean += s.whiteError / runs;
                total.gammaWorst = std::max(total.gammaWorst, s.gammaWorst);
                total.greyBalance = std::max(total.greyBalance, s.greyBalance);
                total.max = std::max(total.max, s.max);
                total.gamma += s.gamma / runs;
                total.mean += s.mean / runs;
                total.p95 += s.p95 / runs;
            }
            if (error != 0) {
                std::printf("%-28s %-16s engine error %d\n", fs::path(file).filename().c_str(), name.c_str(), error);
                ++failures;
                continue;
            }
            std::printf("%-28s %-16s %7d %8.3f %8.3f %7.3f %7.3f %8.3f %7.3f %7.3f %7.3f\n",
                        fs::path(file).filename().c_str(), name.substr(0, 16).c_str(), patches, total.whiteMean,
                        total.whiteError, total.gamma, total.gammaWorst, total.greyBalance, total.mean, total.p95,
                        total.max);
        }
    }
    fs::remove_all(folder);
    std::printf(
        "\n%d run(s) per display, version %d profiles. white dE: CIEDE2000 of the calibrated white against D65 at its "
        "luminance; gamma: mean effective\n"
        "gamma of the grey ramp (10%%..90%%, black subtracted), gam.err its largest deviation from 2.2;\n"
        "grey dab: largest a*b* distance from neutral of the greys with L* >= 20; mean/p95/max: CIEDE2000\n"
        "between profile prediction and truth on 300 random colours and 33 greys, through the loaded curves.\n"
        "Over several runs: white dE, gamma, mean and p95 are averaged; worst (white), gam.err, grey dab and max\n"
        "are the worst run.\n",
        runs, version);
    return failures == 0 ? 0 : 1;
}
