// Plug-in processes for real: two processes that serve the same hardware path
// attach it one after the other (the path's system lock), and a failed connect
// ends the process with the restart code.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "huemaro_test/Eventually.h"

// environ is handed to posix_spawn so each probe inherits the variables that SetUp and the test
// set with setenv, such as the trace path, TEST_DEVICE_CONNECT_RESULT and PROBE_END.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// One spawned plug-in process. The module copy and hardware path go in; the pid is filled by start
// and the wait status by finish, and both stay -1 until then.
struct Probe {
    fs::path module;
    std::string hardwarePath;
    pid_t pid = -1;
    int status = -1;
};

// A copy of the test plug-in whose connections are guarded by its own family
// lock, so that only the hardware path can keep two copies apart.
fs::path moduleCopy(const fs::path& folder, const std::string& family)
{
    fs::create_directories(folder);
    const fs::path module = folder / "TestDevice.cvdevice";
    // overwrite_existing lets runOne and runTwo reuse the same folder name without failing on a
    // file left from the copy step.
    fs::copy_file(TEST_DEVICE_MODULE, module, fs::copy_options::overwrite_existing);
    // The properties sit beside the copy under its name plus ".json". The stream is flushed and
    // closed when it goes out of scope at the return, so the file is complete before start spawns
    // a process that reads it.
    std::ofstream properties(module.string() + ".json");
    properties << R"({"CVPluginDeviceName": "TestDevice", "CVDevicePluginSharedFamilyLockName": ")" << family
               << R"(", "CVDevicePluginVendorID": 4660, "CVDevicePluginProductID": 66,)"
               << R"( "CVDevicePluginDeviceClassx86": "TestDeviceClass",)"
               << R"( "CVDevicePluginDeviceClassx64": "TestDeviceClass"})";
    return module;
}

class DevicePluginProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* data = std::getenv("XDG_DATA_HOME");
        // The per-test folder lives under XDG_DATA_HOME, so an unset variable stops SetUp here
        // instead of writing to a relative path.
        ASSERT_NE(data, nullptr);
        // Naming the folder after the test keeps one test's trace and module copies apart from
        // another's.
        mFolder = fs::path(data) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(mFolder);
        mTrace = mFolder / "connect-trace";
        setenv("TEST_DEVICE_CONNECT_TRACE", mTrace.c_str(), 1);
        // setenv changes this process's own environment, which outlives a test, so variables a
        // previous test set are removed here before any probe inherits them.
        unsetenv("TEST_DEVICE_CONNECT_RESULT");
        unsetenv("TEST_DEVICE_CONNECT_MEET");
        unsetenv("PROBE_END");
    }

    void start(Probe& probe)
    {
        // argv points into this string and into probe.hardwarePath, so both must live until
        // posix_spawn has returned.
        const std::string module = probe.module.string();
        char* argv[] = {const_cast<char*>(ATTACH_PROBE), const_cast<char*>(module.c_str()),
                        const_cast<char*>(probe.hardwarePath.c_str()), nullptr};
        // An ASSERT in a void helper returns from start only; the caller goes on with pid still
        // -1.
        ASSERT_EQ(posix_spawn(&probe.pid, ATTACH_PROBE, nullptr, nullptr, argv, environ), 0);
    }

    // Waits for every probe; one that hangs (far past any slow start) is killed
    // and fails the test.
    void finish(std::vector<Probe>& probes)
    {
        for (Probe& probe : probes) {
            // waitpid with WNOHANG returns 0 while the child still runs and its pid once it ended,
            // so any nonzero value ends the wait.
            if (!huemaro_test::eventually([&] { return waitpid(probe.pid, &probe.status, WNOHANG) != 0; }, 120)) {
                kill(probe.pid, SIGKILL);
                // The blocking waitpid after SIGKILL reaps the child and fills status, so the
                // later WIFEXITED checks see a signal death.
                waitpid(probe.pid, &probe.status, 0);
                ADD_FAILURE() << "a plug-in process did not end";
            }
        }
    }

    std::vector<std::string> traceLines() const
    {
        std::vector<std::string> lines;
        std::ifstream trace(mTrace);
        for (std::string line; std::getline(trace, line);)
            lines.push_back(line.substr(0, line.find(' ')));
        return lines;
    }

    int runOne(const std::string& path)
    {
        std::vector<Probe> probes = {{moduleCopy(mFolder / "a", "FamilyA"), path}};
        start(probes[0]);
        finish(probes);
        // WEXITSTATUS is meaningful only when the process exited. EXPECT rather than ASSERT lets
        // the caller still get the low byte to compare.
        EXPECT_TRUE(WIFEXITED(probes[0].status)) << "status " << probes[0].status;
        return WEXITSTATUS(probes[0].status);
    }

    void runTwo(const std::string& firstPath, const std::string& secondPath)
    {
        // Different folders and different family locks leave the hardware path as the only lock
        // the two copies can share.
        std::vector<Probe> probes = {{moduleCopy(mFolder / "a", "FamilyA"), firstPath},
                                     {moduleCopy(mFolder / "b", "FamilyB"), secondPath}};
        // Both processes are started before either is waited on, so their connects can run at the
        // same time.
        for (Probe& probe : probes)
            start(probe);
        finish(probes);
        for (const Probe& probe : probes) {
            ASSERT_TRUE(WIFEXITED(probe.status)) << "status " << probe.status;
            EXPECT_EQ(WEXITSTATUS(probe.status), 0) << "a removed instrument ends its process with 0";
        }
    }

    fs::path mFolder;
    fs::path mTrace;
};

TEST_F(DevicePluginProcesses, TwoProcessesNeverAttachTheSameHardwarePathAtOnce)
{
    // The paths differ only in case. A strict begin, end, begin, end trace shows that the second
    // connect began only after the first ended, so both spellings took the same lock.
    runTwo("sim:shared/1", "SIM:Shared/1");
    EXPECT_EQ(traceLines(), (std::vector<std::string>{"begin", "end", "begin", "end"}));
}

TEST_F(DevicePluginProcesses, DifferentHardwarePathsConnectSideBySide)
{
    // Each connect waits for the other's begin: only side-by-side connects end.
    setenv("TEST_DEVICE_CONNECT_MEET", "1", 1);
    runTwo("sim:own/1", "sim:own/2");
    const std::vector<std::string> lines = traceLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "begin");
    // A second "begin" before any "end" means both connects were under way together.
    EXPECT_EQ(lines[1], "begin") << "the connects did not overlap";
}

TEST_F(DevicePluginProcesses, AFailedConnectEndsWithTheRestartCode)
{
    setenv("TEST_DEVICE_CONNECT_RESULT", "2", 1);
    // An exit status keeps only the low byte, so the restart code -1020 arrives as -1020 & 0xff,
    // which is 4.
    EXPECT_EQ(runOne("sim:failing/1"), -1020 & 0xff);
}

TEST_F(DevicePluginProcesses, AConnectThatThrowsCountsAsFailedAndEndsWithTheRestartCode)
{
    setenv("TEST_DEVICE_CONNECT_RESULT", "99", 1);
    EXPECT_EQ(runOne("sim:throwing/1"), -1020 & 0xff);
}

TEST_F(DevicePluginProcesses, ABusyInstrumentIsTriedOnceMoreThenTheProcessEnds)
{
    setenv("TEST_DEVICE_CONNECT_RESULT", "3", 1);
    EXPECT_EQ(runOne("sim:busy/1"), -1020 & 0xff);
    // The retry shows as a second begin/end pair in the trace before the process ends with the
    // same code as a plain failure.
    EXPECT_EQ(traceLines(), (std::vector<std::string>{"begin", "end", "begin", "end"})) << "two connects";
}

TEST_F(DevicePluginProcesses, DieAQuickDeathEndsWithZero)
{
    setenv("PROBE_END", "die", 1);
    // With PROBE_END set to "die", the probe's early end must still give exit status 0.
    EXPECT_EQ(runOne("sim:dying/1"), 0);
}

} // namespace
