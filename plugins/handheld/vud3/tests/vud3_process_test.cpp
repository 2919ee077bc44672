// The colorimeter plug-in in a process of its own: when it cannot connect the
// colorimeter at its hardware path, it says so in its log and the process ends
// with the restart code.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "huemaro_test/Eventually.h"

#include "vud3sdk/vud3SimControl.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// An exit status keeps only its low 8 bits, so -1020 is compared as 4 (-1020 + 1024 = 4).
constexpr int kRestartExitStatus = -1020 & 0xff;

struct Ended {
    int status = -1;
    std::string log;
};

class Vud3Process : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/plugins/handheld/vud3/tests/data/noise-free-display.json", 1);
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(data, nullptr);
        // Each test gets a log folder named after itself, so the two tests' plug-in logs do not
        // mix; CVDEVICE_LOG_DIR below points the spawned process there.
        mLogs = fs::path(data) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(mLogs);
        setenv("CVDEVICE_LOG_DIR", mLogs.c_str(), 1);
        vud3sim::reset();
    }

    // Runs the vud3 module for the hardware path; a process that does not end
    // within 20 s is killed and fails the test.
    Ended run(const std::string& hardwarePath)
    {
        const std::string module = VUD3_MODULE;
        // The probe gets the module and the hardware path as its arguments; posix_spawn takes
        // non-const strings, hence the casts, and module and hardwarePath must stay alive until
        // the call returns.
        char* argv[] = {const_cast<char*>(VUD3_PROBE), const_cast<char*>(module.c_str()),
                        const_cast<char*>(hardwarePath.c_str()), nullptr};
        pid_t pid = -1;
        Ended ended;
        // The child inherits environ, which carries the simulation file and log folder that SetUp
        // put there.
        if (posix_spawn(&pid, VUD3_PROBE, nullptr, nullptr, argv, environ) != 0) {
            ADD_FAILURE() << "cannot start " << VUD3_PROBE;
            return ended;
        }
        // With WNOHANG, waitpid answers 0 while the child runs and its pid once it has ended (or
        // -1 on error), filling ended.status; a killed child is still reaped, so status then
        // records the signal.
        if (!huemaro_test::eventually([&] { return waitpid(pid, &ended.status, WNOHANG) != 0; }, 20)) {
            kill(pid, SIGKILL);
            waitpid(pid, &ended.status, 0);
            ADD_FAILURE() << "the plug-in process did not end";
        }
        // The log is looked for as vud3_<pid>.log; if the file is missing, the log text stays
        // empty and the find checks in the tests fail.
        std::ifstream log(mLogs / ("vud3_" + std::to_string(pid) + ".log"));
        std::ostringstream text;
        text << log.rdbuf();
        ended.log = text.str();
        return ended;
    }

    fs::path mLogs;
};

TEST_F(Vud3Process, NoColorimeterAtThePathEndsWithTheRestartCode)
{
    // The only colorimeter sits at sim:usb-2-1, a prefix of the requested sim:usb-2-10; connect
    // compares whole paths, so the prefix is no match and it logs "NO DEVICES FOUND".
    vud3sim::Device elsewhere;
    elsewhere.path = "sim:usb-2-1";
    elsewhere.serial = "V3-ELSEWHERE";
    vud3sim::addDevice(elsewhere);

    const Ended ended = run("sim:usb-2-10");
    // A death by signal, such as the SIGKILL after 20 s, fails here before the exit code is read.
    ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
    EXPECT_EQ(WEXITSTATUS(ended.status), kRestartExitStatus);
    EXPECT_NE(ended.log.find("NO DEVICES FOUND"), std::string::npos) << ended.log;
}

TEST_F(Vud3Process, AColorimeterThatCannotBeOpenedEndsWithTheRestartCode)
{
    vud3sim::Device colorimeter;
    colorimeter.path = "sim:usb-2-2";
    vud3sim::addDevice(colorimeter);
    // Each quick open of this path fails with -102; the device is still found at index 0 first,
    // then connect logs the failing call's name and gives up.
    vud3sim::injectFault("vud3DeviceQuickOpen", -102, vud3sim::Repeat::Always, colorimeter.path);

    const Ended ended = run(colorimeter.path);
    ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
    EXPECT_EQ(WEXITSTATUS(ended.status), kRestartExitStatus);
    EXPECT_NE(ended.log.find("Found device at index 0 with path: sim:usb-2-2"), std::string::npos) << ended.log;
    EXPECT_NE(ended.log.find("vud3DeviceQuickOpen"), std::string::npos) << ended.log;
}

} // namespace
