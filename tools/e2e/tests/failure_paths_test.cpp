// The failures a user meets, each worked by scripts/demo on a simulation that
// provokes it, or by a fault brought on during the run: the demo names the cause
// and exits with 1, and the run leaves no profile and no record of one behind.
#include "demo_run.h"

#include "vud3sdk/vud3SimControl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct FailureCase {
    const char* name;
    const char* defaultText;     // in default.json
    const char* replacement;     // what provokes the failure
    const char* expectedMessage; // the demo's word for it
    bool runStarts = true;       // false: the program refuses to start the run
};

// default.json with one piece of text replaced, written below the test's folder.
std::string provokingSimulation(const FailureCase& c)
{
    std::string text = e2e::readText(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    const auto at = text.find(c.defaultText);
    if (at == std::string::npos)
        return {};
    text.replace(at, std::string(c.defaultText).size(), c.replacement);
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + c.name + ".json";
    std::ofstream(path) << text;
    return path;
}

void expectNoProfileLeft(const e2e::DemoRun& run, bool runStarted = true)
{
    ASSERT_FALSE(run.work.empty()) << run.output;
    EXPECT_EQ(e2e::programLog(run).find("New profile set: ") != std::string::npos, runStarted);
    EXPECT_EQ(e2e::programSettings(run).find("ProfileFilename="), std::string::npos);
    const fs::path colourDirectory = run.work + "/data/icc";
    EXPECT_TRUE(!fs::exists(colourDirectory) || fs::is_empty(colourDirectory));
}

class FailurePath : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailurePath, IsNamedAndLeavesNoProfile)
{
    const FailureCase& c = GetParam();
    const std::string simulation = provokingSimulation(c);
    ASSERT_FALSE(simulation.empty()) << "default.json no longer holds " << c.defaultText;
    const e2e::DemoRun run = e2e::runDemo("HUEMARO_SIMULATION='" + simulation + "'");

    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(std::string("demo: ") + c.expectedMessage), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the last lines of the program's log"), std::string::npos) << run.output;
    expectNoProfileLeft(run, c.runStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, FailurePath,
    ::testing::Values(FailureCase{"detached", "\"diffuser\": \"closed\"",
                                  "\"diffuser\": \"closed\", \"attached\": false",
                                  "no instrument: the program found no colorimeter to measure with", false},
                      FailureCase{"on_no_display", "\"display\": 0,", "\"display\": -1,",
                                  "the instrument failed: Device got error: "},
                      FailureCase{"diffuser_open", "\"diffuser\": \"closed\"", "\"diffuser\": \"open\"",
                                  "the program could not use the instrument's reading (is its diffuser open?)"},
                      // On the desk: white and black read the same dim room light.
                      FailureCase{"off_the_screen", "\"diffuser\": \"closed\"",
                                  "\"diffuser\": \"closed\", \"readings\": [[0.40, 0.42, 0.45], [0.40, 0.42, 0.45]]",
                                  "the instrument does not see the screen (the on-screen test failed)"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// Keeps the run's folder once the demo's output has named it.
void noteRunFolder(const std::string& line, std::string& work)
{
    if (work.empty())
        work = e2e::firstMatch(line, "the run's folders: (\\S+)");
}

// The id of the instrument's plug-in process, from its log's name "<plug-in's device name>_<pid>.log".
pid_t pluginProcess(const std::string& work)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(work + "/data/CalvoraDevice/Logs", error)) {
        const std::string pid = e2e::firstMatch(entry.path().filename().string(), "_([0-9]+)\\.log$");
        if (!pid.empty())
            return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}

// The plug-in process killed while the patches are measured: the run cannot go on.
TEST(PluginProcess, DyingMidRunIsNamed)
{
    std::string work;
    pid_t plugin = 0;
    const e2e::DemoRun run = e2e::runDemo("", [&](const std::string& line) {
        noteRunFolder(line, work);
        if (plugin == 0 && line.find("patches measured so far") != std::string::npos
            && (plugin = pluginProcess(work)) > 0)
            kill(plugin, SIGKILL);
    });
    ASSERT_GT(plugin, 0) << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(
        run.output.find("demo: the instrument's plug-in process (" + std::to_string(plugin) + ") ended during the run"),
        std::string::npos)
        << run.output;
    EXPECT_NE(e2e::programLog(run).find("The run stopped: the instrument went away"), std::string::npos);
    expectNoProfileLeft(run);
}

// The patches the demo says were measured so far, or -1 when the line says nothing of it.
int measuredSoFar(const std::string& line)
{
    const std::string count = e2e::firstMatch(line, "demo: ([0-9]+) patches measured so far");
    return count.empty() ? -1 : std::stoi(count);
}

// Runs fn with the environment variable set to value, then puts it back.
template <typename Fn>
void withEnvironment(const char* name, const std::string& value, Fn fn)
{
    const char* old = std::getenv(name);
    const std::string saved = old ? old : "";
    setenv(name, value.c_str(), 1);
    fn();
    if (old)
        setenv(name, saved.c_str(), 1);
    else
        unsetenv(name);
}

// The instrument lifted off the screen for a moment late in the run: a few
// readings of the room's dim light among the second round's patches. The
// engine refuses readings that no display could give, and the run says so.
TEST(Engine, RefusingTheReadingsIsNamed)
{
    std::string work;
    bool lifted = false;
    const e2e::DemoRun run = e2e::runDemo("", [&](const std::string& line) {
        noteRunFolder(line, work);
        // Past the first round (about 96 readings with white and black).
        if (lifted || measuredSoFar(line) < 100)
            return;
        // The simulated instrument of the run, steered through its state files.
        withEnvironment("XDG_RUNTIME_DIR", work + "/runtime", [] {
            withEnvironment("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json", [] {
                const std::vector<vud3sim::Device> devices = vud3sim::devices();
                ASSERT_FALSE(devices.empty());
                for (int i = 0; i < 4; ++i)
                    vud3sim::scriptXYZ(devices.front().path, 0.40, 0.42, 0.45);
            });
        });
        lifted = true;
    });
    ASSERT_TRUE(lifted) << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("demo: the engine could not build the profile from the readings: "), std::string::npos)
        << run.output;
    EXPECT_NE(e2e::programLog(run).find("The run stopped: "), std::string::npos);
    expectNoProfileLeft(run);
}

} // namespace
