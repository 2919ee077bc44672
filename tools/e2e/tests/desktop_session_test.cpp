// One profiling run through the real programs (scripts/demo) in a desktop
// session's setting: the desktop's colour daemon runs on the system bus (the
// test's private bus, served by platform/vireon/tests/mock_colord.py), and the
// device broker is left to end by itself once the program has quit.
#include "demo_run.h"
#include "engine_text.h"
#include "mock_colord.h"

#include "vireon/vireon.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using huemaro::verify::EngineString;

namespace {

// The device framework's processes whose runtime folder is `runtime`: " <program> <pid>" each.
std::string frameworkProcesses(const std::string& runtime)
{
    // Walks every entry of /proc. Entries that are no process have no readable exe link, so the
    // error is set, the file name comes back empty and the entry is skipped.
    std::string found;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        const std::string folder = std::string("/proc/") + entry->d_name;
        std::error_code error;
        const std::string program = fs::read_symlink(folder + "/exe", error).filename().string();
        if (program != "cvdeviced" && program != "cvdevicehost")
            continue;
        // /proc/<pid>/environ separates its variables with NUL bytes. Matching
        // "XDG_RUNTIME_DIR=<runtime>" followed by a NUL needs the whole value, so "/w/runtime"
        // does not match "/w/runtime2". A process whose environ cannot be read gives empty text
        // and is not counted.
        const std::string environment = e2e::readText(folder + "/environ");
        if (environment.find(std::string("XDG_RUNTIME_DIR=") + runtime + '\0') != std::string::npos)
            found += " " + program + " " + entry->d_name;
    }
    if (proc)
        closedir(proc);
    // Empty when no such process remains, which is what the first test expects.
    return found;
}

class DesktopSession : public ::testing::Test {
protected:
    // Runs the demo once for the whole suite, and both tests read that one run. The mock colour
    // daemon starts first so that the run finds it on the bus. Only after the run are this
    // process's XDG variables pointed at the run's folders, so that engine calls in the tests read
    // the run's state. XDG_RUNTIME_DIR is read for the daemon's state file before it is replaced
    // below.
    static void SetUpTestSuite()
    {
        colord = new test::MockColord;
        const std::string state = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/colord.json";
        colord->start(state);
        // The broker's idle period: a second after the program has quit.
        run = new e2e::DemoRun(e2e::runDemo("CVDEVICED_IDLE_TIMEOUT=1"));
        setenv("XDG_CONFIG_HOME", (run->work + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (run->work + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (run->work + "/runtime").c_str(), 1);
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json", 1);
    }
    static void TearDownTestSuite()
    {
        // Frees in reverse order of creation.
        delete run;
        delete colord;
    }

    static test::MockColord* colord;
    static e2e::DemoRun* run;
};

test::MockColord* DesktopSession::colord = nullptr;
e2e::DemoRun* DesktopSession::run = nullptr;

TEST_F(DesktopSession, NoBrokerOrPluginProcessOfTheRunOutlivesTheProgram)
{
    ASSERT_EQ(run->exitCode, 0) << run->output;
    EXPECT_NE(run->output.find("the calibration program quit"), std::string::npos) << run->output;
    EXPECT_NE(run->output.find("the device broker and its plug-in processes ended after the program"),
              std::string::npos)
        << run->output;
    // The same runtime folder the demo's processes were given, as set up in SetUpTestSuite.
    EXPECT_EQ(frameworkProcesses(run->work + "/runtime"), "");
}

TEST_F(DesktopSession, TheColourDaemonHasTheNewProfileAsTheDisplaysDefaultWithOurMetadata)
{
    ASSERT_EQ(run->exitCode, 0) << run->output;
    int error = 0;
    // Display 0's active profile as the engine sees it, read through the run's folders.
    const std::string active = EngineString(CVGetActiveDisplayProfile(0, &error)).utf8();
    ASSERT_EQ(error, 0);
    ASSERT_FALSE(active.empty());

    const nlohmann::json state = colord->state();
    // Exactly one device must be registered with the mock daemon.
    ASSERT_EQ(state["devices"].size(), 1u) << state.dump(1);
    const nlohmann::json& device = state["devices"][0];
    EXPECT_EQ(device["properties"]["XRANDR_name"], "screen"); // the simulated display's output
    ASSERT_FALSE(device["profiles"].empty()) << state.dump(1);
    // The first profile in the device's list must be the one the engine reports as active.
    EXPECT_EQ(device["profiles"][0], active);

    CVProfileRef profile = CVProfileFromPathCreate(EngineString(active).get(), &error);
    ASSERT_EQ(error, 0);
    CVNameValueMapRef meta = CVProfileGetMetaDataMap(profile, &error);
    ASSERT_NE(meta, nullptr);
    // The missing flag is left unchecked; the comparisons below decide.
    const auto value = [&](const char* name) {
        int missing = 0;
        return EngineString(CVNameValueMapGetValue(meta, EngineString(name).get(), &missing)).utf8();
    };
    EXPECT_EQ(value("CreatorApp"), "HuemaroBellun");
    // The profile's metadata must carry the colour daemon's own id for the device.
    EXPECT_EQ(value("MAPPING_device_id"), device["id"]);
    EXPECT_EQ(value("DATA_source"), "calib");
    CVNameValueMapRelease(meta);
    CVProfileRelease(profile);
}

} // namespace
