// Display calibration from fourteen patches on the simulated displays, scored
// the way bench_profile_accuracy scores the engine's profiles. For each display
// of each simulation: the fourteen patches measured with the display's noise
// through the identity ramp, the colour library's calibration LUT towards D65
// at the display's white luminance and gamma 2.2 loaded into the virtual card,
// the fourteen patches measured again through it, the matrix/TRC profile of
// that model saved with the card's ramp as its 'vcgt'; then the profile's
// prediction against the noise-free truth through the loaded curves on the
// same 300 held-out colours and 33-step grey ramp.
//
//   bench_display_calibration [simulation.json ...]
//   (default: every shipped simulation)
//
// The monitor list is read once per process, so each simulation runs in a
// child process of its own.
#include "colour/NxoDisplayCalibration.h"
#include "colour_math.h"
#include "display_scoring.h"
#include "profile_ramp.h"
#include "sim/simulation.h"

#include <lcms2.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Vec3 = huemaro::verify::Vec3;
namespace fs = std::filesystem;
using huemaro::verify::deltaE2000;
using huemaro::verify::labRelativeTo;

const std::array<double, 2> kD65{0.3127, 0.3290};
const Vec3 kD50{96.42, 100.0, 82.49};

Vec3 toVec(const huemaro::sim::Xyz& x)
{
    return {x.X, x.Y, x.Z};
}

std::vector<double> measure(const huemaro::sim::Simulation& sim, int display, const huemaro::sim::Ramp& ramp)
{
    return nxoMeasureDisplayRecords([&](int r, int g, int b, double* out) {
        const Vec3 xyz = toVec(sim.xyzForPixel(display, r, g, b, ramp, true));
        std::copy(xyz.begin(), xyz.end(), out);
    });
}

using Stats = bench::DisplayScore;

// Calibrates, profiles and scores one display; false with a message on failure.
bool run(const huemaro::sim::Simulation& sim, int display, const fs::path& folder, Stats& s, std::string& message)
{
    const std::vector<double> raw = measure(sim, display, huemaro::sim::identityRamp());
    const double whiteY = raw[13 * nxoDisplayRecordSize + 1];
    nxo::nxoColor target, reached;
    target.setXYZ(kD65[0] / kD65[1] * whiteY, whiteY, (1 - kD65[0] - kD65[1]) / kD65[1] * whiteY);
    NxoVideoLut* lut = nxoCreateVideoLut();
    NxoErr err = nxoCalibrateDisplay(lut, raw.data(), target, bench::kTargetGamma, 1.0, &reached, nullptr, true);
    if (err == nxoNoErr)
        err = nxoSetMonitorVideoLut(lut, display);
    huemaro::sim::Ramp ramp{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ramp[std::size_t(c)][std::size_t(i)] = lut->words[c * 256 + i];
    NxoDisplayModel model;
    if (err == nxoNoErr) {
        const std::vector<double> calibrated = measure(sim, display, ramp);
        err = nxoCalibrateDisplay(lut, calibrated.data(), target, bench::kTargetGamma, 1.0, &reached, nullptr, false,
                                  &model);
    }
    nxoDeleteVideoLut(lut);
    const fs::path path = folder / ("display" + std::to_string(display) + ".icc");
    NxoFileSpec spec;
    if (err == nxoNoErr)
        err = nxoFileSpecFromPath(&spec, path.c_str());
    if (err == nxoNoErr)
        err = model.saveProfile(spec, nullptr, display);
    if (err != nxoNoErr) {
        message = "library error " + std::to_string(err);
        return false;
    }

    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile) {
        message = "LittleCMS cannot open the profile";
        return false;
    }
    // The curves the profile carries are the ones the display shows through.
    ramp = bench::rampOfProfile(profile);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_DBL, xyzProfile, TYPE_XYZ_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    // A version 2 matrix/TRC profile: the PCS is the colour relative to the
    // white, adapted to D50 by scaling XYZ, as CIELAB relative to the white is.
    auto predicted = [&](int r, int g, int b) {
        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
        cmsCIEXYZ pcs;
        cmsDoTransform(transform, rgb, &pcs, 1);
        return labRelativeTo({pcs.X * 100, pcs.Y * 100, pcs.Z * 100}, kD50);
    };
    auto truth = [&](int r, int g, int b) { return toVec(sim.xyzForPixel(display, r, g, b, ramp, false)); };

    s = bench::scoreDisplay(truth, predicted);
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(profile);
    return true;
}

// Every display of one simulation; the number of displays that failed.
int benchSimulation(const std::string& file, const fs::path& folder)
{
    ::setenv("HUEMARO_SIMULATION", file.c_str(), 1);
    std::shared_ptr<const huemaro::sim::Simulation> sim;
    try {
        sim = huemaro::sim::Simulation::load(file);
    } catch (const huemaro::sim::SimulationError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    int failures = 0;
    for (int d = 0; d < static_cast<int>(sim->displays().size()); ++d) {
        const std::string name = sim->displays()[d].name.empty() ? "(unnamed)" : sim->displays()[d].name;
        Stats s;
        std::string message;
        if (!run(*sim, d, folder, s, message)) {
            std::printf("%-28s %-16s %s\n", fs::path(file).filename().c_str(), name.substr(0, 16).c_str(),
                        message.c_str());
            ++failures;
            continue;
        }
        std::printf("%-28s %-16s %7d %8.3f %7.3f %7.3f %8.3f %7.3f %7.3f %7.3f\n", fs::path(file).filename().c_str(),
                    name.substr(0, 16).c_str(), 2 * nxoDisplayRecordCount, s.whiteError, s.gamma, s.gammaWorst,
                    s.greyBalance, s.mean, s.p95, s.max);
    }
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty())
        for (const char* name : {"default.json", "wide-gamut.json", "interacting-channels.json", "two-displays.json"})
            files.push_back(std::string(HUEMARO_SIMULATIONS) + "/" + name);

    const fs::path folder = fs::temp_directory_path() / ("display_calibration_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // The virtual card keeps its ramps under the runtime folder: use our own.
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::printf("%-28s %-16s %7s %8s %7s %7s %8s %7s %7s %7s\n", "simulation", "display", "patches", "white dE",
                "gamma", "gam.err", "grey dab", "mean", "p95", "max");
    std::fflush(stdout);
    int failures = 0;
    for (const std::string& file : files) {
        const pid_t child = fork();
        if (child == 0) {
            const int failed = benchSimulation(file, folder);
            std::fflush(stdout);
            _exit(failed == 0 ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    fs::remove_all(folder);
    std::printf(
        "\nColumns as in bench_profile_accuracy: white dE: CIEDE2000 of the calibrated white against D65 at its\n"
        "luminance; gamma: mean effective gamma of the grey ramp (10%%..90%%, black subtracted), gam.err its largest\n"
        "deviation from 2.2; grey dab: largest a*b* distance from neutral of the greys with L* >= 20; mean/p95/max:\n"
        "CIEDE2000 between profile prediction and truth on 300 random colours and 33 greys, through the loaded\n"
        "curves. patches: 14 to calibrate, 14 more to profile the calibrated display.\n");
    return failures == 0 ? 0 : 1;
}
