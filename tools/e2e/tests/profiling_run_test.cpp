// One whole profiling run of the default simulated display through the real
// programs and processes (the calibration program, the broker, the colorimeter's
// plug-in process, the engine), worked by scripts/demo with the keyboard under
// this test's Xvfb; then the traces it must leave: the profile file, the display's
// record, the log of the run, the active profile and the curves in the card.
#include "demo_run.h"
#include "display_choice.h"
#include "engine_text.h"
#include "verification.h"

#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace huemaro::verify;

namespace {

// The local date of `when`, as the display's record gives it: "2026-01-31".
std::string localDate(std::time_t when)
{
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&when));
    return date;
}

class ProfilingRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        runDate = localDate(std::time(nullptr));
        run = new e2e::DemoRun(e2e::runDemo(""));
        // From here on the engine sees the run's folders and simulation.
        setenv("XDG_CONFIG_HOME", (run->work + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (run->work + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (run->work + "/runtime").c_str(), 1);
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json", 1);
    }
    static void TearDownTestSuite() { delete run; }

    static std::string log() { return e2e::programLog(*run); }
    static std::string settings() { return e2e::programSettings(*run); }
    static std::string profilePath() { return e2e::firstMatch(settings(), "ProfileFilename=([^\\n]+)"); }

    static e2e::DemoRun* run;
    static std::string runDate; // when the run began
};

e2e::DemoRun* ProfilingRun::run = nullptr;
std::string ProfilingRun::runDate;

TEST_F(ProfilingRun, FinishesAndPrintsItsVerification)
{
    ASSERT_EQ(run->exitCode, 0) << run->output;
    ASSERT_FALSE(run->work.empty());
    for (const char* line : {"a profiling run started", "the profile went to ", "the profile is installed and active",
                             "Calibrated white: ", "Effective gamma: ", "Held-out check: ",
                             "the verification meets the engine benchmark's goals"})
        EXPECT_NE(run->output.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << run->output;
}

// The demo reports the run's length for its count of readings; how long the
// run takes depends on the machine and is judged by bench/run_time alone.
TEST_F(ProfilingRun, ReportsItsRunTimeForEveryReading)
{
    const std::string line = e2e::firstMatch(run->output, "(run time: [^\\n]+)");
    ASSERT_FALSE(line.empty()) << run->output;
    EXPECT_EQ(e2e::firstMatch(line, "for ([0-9]+) readings"), "175") << line;
    EXPECT_FALSE(e2e::firstMatch(line, "run time: ([0-9.]+) s").empty()) << line;
}

TEST_F(ProfilingRun, SavesTheProfileWithItsRecord)
{
    const std::string path = profilePath();
    ASSERT_FALSE(path.empty()) << settings();
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    int error = 0;
    CVProfileRef profile = CVProfileFromPathCreate(EngineString(path).get(), &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(EngineString(CVProfileGetDeviceClass(profile, nullptr)).utf8(), "mntr");
    CVProfileRelease(profile);

    // Made during the run, which may cross midnight.
    const std::string created = e2e::firstMatch(settings(), "ProfileCreatedDate=([0-9-]{10})");
    EXPECT_GE(created, runDate) << settings();
    EXPECT_LE(created, localDate(std::time(nullptr))) << settings();
}

TEST_F(ProfilingRun, LogsEveryStepOfTheRun)
{
    const std::string text = log();
    EXPECT_NE(text.find("Instrument V3-104857 connected"), std::string::npos);
    EXPECT_NE(text.find("New profile set: "), std::string::npos);
    const std::string delta =
        e2e::firstMatch(text, "Puck on screen test: Black Y = [^,]+, White Y = [^,]+, Delta = ([0-9.e+]+)");
    ASSERT_FALSE(delta.empty()) << text;
    EXPECT_GT(std::stod(delta), 10.0);
    const std::regex reading("Got Measureent data XYZ: ");
    const auto readings =
        std::distance(std::sregex_iterator(text.begin(), text.end(), reading), std::sregex_iterator());
    EXPECT_EQ(readings, 2 + 173); // white and black, then the engine's two rounds
    EXPECT_NE(text.find("********* [ Display Index: 0 ]"), std::string::npos);
    for (const char* failure : {"Error setting measurement", "Error building proflie", "Error saving profile",
                                "no instrument to measure with", "Device got error", "The run stopped: "})
        EXPECT_EQ(text.find(failure), std::string::npos) << failure;
}

TEST_F(ProfilingRun, ActivatesTheProfileAndLoadsItsCurves)
{
    const std::string path = profilePath();
    int error = 0;
    const std::string active = EngineString(CVGetActiveDisplayProfile(0, &error)).utf8();
    ASSERT_EQ(error, 0);
    EXPECT_EQ(fs::path(active).filename(), fs::path(path).filename());

    std::vector<uint16_t> card(768), curves(768);
    int count = 0;
    CVGetLUTs(0, card.data(), 768, &count, &error);
    ASSERT_EQ(error, 0);
    CVProfileExtractLutData(EngineString(active).get(), curves.data(), 768, &count, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(card, curves);
    EXPECT_NE(card[128], 128 * 257); // not the linear curves of the run
}

TEST_F(ProfilingRun, MeetsTheEngineAccuracyGoals)
{
    const auto simulation = huemaro::sim::Simulation::fromEnvironment();
    VerifyOptions options;
    options.noise = false;
    const Verification v = verifyDisplay(*simulation, chooseDisplay("0"), options);
    EXPECT_LT(v.white.deltaE, 0.3);
    ASSERT_TRUE(v.gamma.target);
    EXPECT_NEAR(v.gamma.gamma, *v.gamma.target, 0.02);
    EXPECT_LE(v.heldOut.mean, 0.10);
    EXPECT_LE(v.heldOut.p95, 0.25);
    EXPECT_LE(v.heldOut.max, 0.6);
}

} // namespace
