// The installed suite: the tree installed into a DESTDIR (test install_destdir)
// and the calibration program started from there under this test's Xvfb, with
// the installed default simulation. It must find everything through its own
// location: its library through its RUNPATH, the broker relative to that
// library, the plug-in host and the plug-in relative to the broker, its QML
// relative to itself; none of it in the build tree. Then it quits on Ctrl+Q.
#include "demo_run.h"
#include "run_command.h"
#include "huemaro_test/Eventually.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Only keeps a broken program from hanging the test.
constexpr double kHangSeconds = 60;

// Canonical, as /proc names the files a process runs and maps.
const fs::path kPrefix = fs::weakly_canonical(HUEMARO_STAGED_PREFIX);
const fs::path kProgram = kPrefix / HUEMARO_INSTALL_BINDIR / "Huemaro Bellun";
const fs::path kHelpers = kPrefix / HUEMARO_INSTALL_HELPERDIR;
const fs::path kLibraries = kPrefix / HUEMARO_INSTALL_LIBDIR;
const fs::path kPlugins = kPrefix / HUEMARO_INSTALL_PLUGINDIR;
const fs::path kSimulation = kPrefix / HUEMARO_INSTALL_SIMULATIONDIR / "default.json";

std::string environmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path processFile(long pid)
{
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

bool maps(long pid, const fs::path& file)
{
    return e2e::readText("/proc/" + std::to_string(pid) + "/maps").find(file.string()) != std::string::npos;
}

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_regular_file(kProgram))
            << kProgram << " is missing: the test install_destdir installs the build tree there";
        // Nothing may point the programs at the build tree.
        for (const char* name : {"CVDEVICE_BROKER_PROGRAM", "CVDEVICE_HOST_PROGRAM", "CVDEVICE_PLUGIN_PATH",
                                 "CVDEVICE_TRANSPORT", "LD_LIBRARY_PATH"})
            unsetenv(name);
        setenv("HUEMARO_SIMULATION", kSimulation.c_str(), 1);
    }

    void TearDown() override
    {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        // The broker the program started, by the id in its lock.
        const long broker = brokerPid();
        if (broker > 0 && processFile(broker).filename() == "cvdeviced")
            kill(static_cast<pid_t>(broker), SIGTERM);
    }

    void start()
    {
        const std::string path = kProgram.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&program, path.c_str(), nullptr, nullptr, argv, environ), 0);
    }

    // The program's exit code once it ended; -1 while it runs or when a signal ended it.
    int ended()
    {
        int status = 0;
        if (waitpid(program, &status, WNOHANG) != program)
            return -1;
        program = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string log()
    {
        return e2e::readText(environmentFolder("XDG_DATA_HOME")
                             + "/Calvora/HuemaroBellun/Logger/HuemaroBellunLogger.txt");
    }
    static bool logged(const std::string& pattern) { return std::regex_search(log(), std::regex(pattern)); }

    static long brokerPid()
    {
        const std::string lock = e2e::readText(environmentFolder("XDG_RUNTIME_DIR") + "/cvdeviced.lock");
        return lock.empty() ? 0 : std::atol(lock.c_str());
    }
    // The plug-in process, by the log it keeps as "<plug-in's device name>_<pid>.log".
    static long hostPid()
    {
        std::error_code error;
        const fs::path logs = environmentFolder("XDG_DATA_HOME") + "/CalvoraDevice/Logs";
        for (const auto& entry : fs::directory_iterator(logs, error)) {
            const std::string pid = e2e::firstMatch(entry.path().filename().string(), "_([0-9]+)\\.log$");
            if (!pid.empty())
                return std::atol(pid.c_str());
        }
        return 0;
    }

    pid_t program = 0;
};

TEST_F(InstalledProgram, StartsFindsItsInstrumentThroughTheInstalledPartsAndQuits)
{
    start();
    ASSERT_TRUE(huemaro_test::eventually([] { return logged("INFO  Start-up done; entering the event loop\\."); },
                                         kHangSeconds))
        << log();
    EXPECT_FALSE(logged("The QML folder .* is missing")) << log();
    ASSERT_TRUE(huemaro_test::eventually([] { return logged("INFO  Instrument .* connected"); }, kHangSeconds))
        << log();

    EXPECT_TRUE(maps(program, kLibraries / "libcvdevice.so"))
        << "the program's libcvdevice.so is not the installed one";
    const long broker = brokerPid();
    ASSERT_GT(broker, 0);
    EXPECT_EQ(processFile(broker), kHelpers / "cvdeviced");
    long host = 0;
    ASSERT_TRUE(huemaro_test::eventually(
        [&] { return (host = hostPid()) > 0 && maps(host, kPlugins / "HuemaroDisplayLite.cvdevice"); }, kHangSeconds))
        << "no plug-in process runs the installed HuemaroDisplayLite.cvdevice";
    EXPECT_EQ(processFile(host), kHelpers / "cvdevicehost");
    EXPECT_TRUE(maps(host, kLibraries / "libcvdevice.so"));

    // The user quits from the keyboard: the main view, from the installed QML, takes Ctrl+Q.
    const std::string window = "xdotool search --onlyvisible --name '^Huemaro ?Bellun$' | head -n 1";
    std::string id;
    ASSERT_TRUE(
        huemaro_test::eventually([&] { return !(id = test_support::runCommand(window).output).empty(); }, kHangSeconds))
        << "the program's window did not appear";
    id.erase(id.find_last_not_of('\n') + 1);
    test_support::runCommand("xdotool windowactivate --sync " + id + " 2>/dev/null || xdotool windowfocus --sync "
                             + id);
    ASSERT_EQ(test_support::runCommand("xdotool key --clearmodifiers ctrl+q").exitCode, 0);
    int code = -1;
    EXPECT_TRUE(huemaro_test::eventually([&] { return (code = ended()) != -1 || program == 0; }, kHangSeconds))
        << "Ctrl+Q did not end the program";
    EXPECT_EQ(code, 0);
}

} // namespace
