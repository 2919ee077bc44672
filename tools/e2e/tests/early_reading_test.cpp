// A whole profiling run whose program measures each patch as soon as the X
// server has drawn it, without letting the panel settle (the setting
// "PatchSettleTime" 0): the readings mix in the patches before, and the engine
// refuses them or the profile misses its accuracy goals. The simulated panel
// is the default one, slowed to a minute (10 % to 90 %), so that no pace of
// the machine lets it settle by chance between the drawing and the command's
// arrival; the profiling run test shows the program with its wait meeting the
// goals.
#include "demo_run.h"
#include "display_choice.h"
#include "verification.h"

#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace huemaro::verify;

namespace {

// Replaces `from` in `text` by `to`; false when `text` does not hold it.
bool replaceIn(std::string& text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

std::string slowPanelSimulation()
{
    std::string text = e2e::readText(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    if (!replaceIn(text, "\"responseMs\": 40.0", "\"responseMs\": 60000.0"))
        return {};
    // White and black only show that the instrument sees the screen: scripted
    // as a settled panel reads them, so that the run goes on to the profile's
    // patches. The instrument reads the screen from the first of those on.
    if (!replaceIn(text, "\"diffuser\": \"closed\"",
                   "\"diffuser\": \"closed\", \"readings\": [[175.65, 186.0, 213.31], [0.23, 0.24, 0.28]]"))
        return {};
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/slow-panel.json";
    std::ofstream(path) << text;
    return path;
}

TEST(EarlyReading, AProfileFromReadingsBeforeThePanelSettledMissesTheGoals)
{
    const std::string simulation = slowPanelSimulation();
    ASSERT_FALSE(simulation.empty()) << "default.json no longer gives its panel's response time and instrument";
    const e2e::DemoRun run = e2e::runDemo("HUEMARO_DEMO_SETTLE_MS=0 HUEMARO_SIMULATION='" + simulation + "'");
    ASSERT_FALSE(run.work.empty()) << run.output;
    const std::string log = e2e::programLog(run);
    EXPECT_NE(log.find("A patch settles 0 ms on the screen before it is measured"), std::string::npos);
    EXPECT_NE(log.find("Got Measureent data XYZ: "), std::string::npos) << log;

    // Readings that far off either stop the engine, or make a profile that misses the goals.
    if (run.exitCode != 0) {
        EXPECT_NE(run.output.find("demo: the engine could not build the profile from the readings"), std::string::npos)
            << run.output;
        return;
    }
    EXPECT_NE(run.output.find("the verification misses the engine benchmark's goals"), std::string::npos) << run.output;
    setenv("XDG_CONFIG_HOME", (run.work + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (run.work + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (run.work + "/runtime").c_str(), 1);
    setenv("HUEMARO_SIMULATION", simulation.c_str(), 1);
    VerifyOptions options;
    options.noise = false;
    const Verification v = verifyDisplay(*huemaro::sim::Simulation::fromEnvironment(), chooseDisplay("0"), options);
    // Far off, not at the edge of a goal.
    EXPECT_GT(v.heldOut.max, 2 * 0.6);
}

} // namespace
