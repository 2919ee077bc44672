/*
 * Test helpers that find simulation files and scratch paths, and that build a profile through the
 * engine the way a profiling run does. buildEngineProfile creates default parameters at profile
 * version 4 and asks the engine for two rounds of target patches. It reads each patch through the
 * simulation with linear curves and noise, hands the gathered patches back after each round, then
 * builds and saves the profile. Patches owns every colour reference it gathers and releases them
 * when the function returns.
 */
#include "engine_profile.h"

#include "engine_text.h"

#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <cstdlib>
#include <vector>

namespace verify_test {

std::string simulationFile(const std::string& name)
{
    // Paths are rooted at HUEMARO_SOURCE_DIR, so they do not depend on the working directory.
    return std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/" + name;
}

std::string runtimePath(const std::string& name)
{
    // Falls back to /tmp when XDG_RUNTIME_DIR is unset.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime ? runtime : "/tmp") + "/" + name;
}

namespace {

struct Patches {
    std::vector<CVColorRef> targets, readings;
    // Releases both lists, so copies and readings from either round are freed even when a later
    // engine call fails.
    ~Patches()
    {
        for (CVColorRef c : targets)
            CVColorRelease(c);
        for (CVColorRef c : readings)
            CVColorRelease(c);
    }
};

} // namespace

int buildEngineProfile(const huemaro::sim::Simulation& simulation, int display, const std::string& path)
{
    int error = 0;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(&error);
    CVProfileDisplayParamsSetProfileVersion(params, 4, &error);
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &error);
    const huemaro::sim::Ramp linear = huemaro::sim::identityRamp();
    Patches patches;
    // The loop stops once any call sets error. The second round's patches are appended to the
    // first round's, and the whole list is set again.
    for (int round = 0; round < 2 && error == 0; ++round) {
        int count = 0;
        CVColorRef* chart = CVDisplayProfileObjectGetNextTarget(object, &count, &error);
        for (int i = 0; i < count; ++i) {
            double rgb[3];
            CVColorGetCoordinates(chart[i], rgb, 3, nullptr);
            // The engine's coordinates are doubles and are truncated to ints to form the 8-bit
            // pixel.
            const huemaro::sim::Xyz xyz =
                simulation.xyzForPixel(display, int(rgb[0]), int(rgb[1]), int(rgb[2]), linear, true);
            const double reading[3] = {xyz.X, xyz.Y, xyz.Z};
            patches.targets.push_back(CVColorCopy(chart[i], nullptr));
            patches.readings.push_back(CVColorCreate(reading, 3, CV_COLORSPACE_XYZ, nullptr));
        }
        // The chart is released right after it is read, while the copies held in Patches stay
        // alive.
        CVReleaseChart(chart, count);
        if (error == 0)
            error = CVDiplayProfileObjectSetPatches(object, patches.targets.data(), patches.readings.data(),
                                                    static_cast<int>(patches.targets.size()));
    }
    if (error == 0)
        error = CVDiplayProfileObjectBuildProfile(object);
    if (error == 0)
        error = CVDisplayProfileObjectSaveProfile(object, nullptr, huemaro::verify::EngineString(path).get());
    // The object and the parameters are released on every path, and the first error code is
    // returned.
    CVDisplayProfileObjectRefRelease(object);
    CVProfileDisplayParamsRelease(params);
    return error;
}

} // namespace verify_test
