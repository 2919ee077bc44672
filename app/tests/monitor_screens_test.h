// Desktops for the monitor model's tests: an Xvfb of the test's own with
// several X screens (usually two, 1920x1080 and 1680x1050), a simulation whose
// two displays stand for those two, and a calibration-matrix list for both.
#pragma once

#include "TestSupport.h"
#include "huemaro_test/PrivateXServer.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace MonitorScreens {

// The first display is named, the second is not (it becomes DISPLAY1).
inline constexpr char kSimulation[] = R"({ "seed": 3, "displays": [
 { "name": "Luveno L24", "hardwareId": "LVN2417", "output": "screen", "primary": true,
   "rect": { "x": 0, "y": 0, "width": 1920, "height": 1080 },
   "model": { "white": { "x": 0.3055, "y": 0.3235 }, "whiteLuminance": 186.0, "blackLuminance": 0.24,
              "tone": { "red": { "gamma": 2.2 }, "green": { "gamma": 2.2 }, "blue": { "gamma": 2.2 } } } },
 { "name": "", "hardwareId": "ORV0522", "output": "screen",
   "rect": { "x": 0, "y": 0, "width": 1680, "height": 1050 },
   "model": { "white": { "x": 0.32, "y": 0.338 }, "whiteLuminance": 140.0, "blackLuminance": 0.35,
              "tone": { "red": { "gamma": 2.2 }, "green": { "gamma": 2.2 }, "blue": { "gamma": 2.2 } } } }
], "instruments": [] })";

// CCFL for the first display, white LED for the second.
inline constexpr char kMatrixList[] = R"(<DisplayList>
  <Display Key="lvn2417" Type="3"/>
  <Display Key="ORV0522" Type="9"/>
</DisplayList>)";

// Writes the simulation and the list into the test's folders and points the
// engine at the simulation; answers the simulation's path.
inline QString prepareFiles()
{
    const QString simulation = TestFiles::runtimeDir() + QStringLiteral("/two-displays.json");
    TestFiles::write(simulation, kSimulation);
    qputenv("HUEMARO_SIMULATION", simulation.toLocal8Bit());
    TestFiles::write(TestFiles::dataHome() + QStringLiteral("/Calvora/HuemaroBellun/displayTechTypes.xml"),
                     kMatrixList);
    return simulation;
}

inline constexpr char kTwoScreens[] = "-screen 0 1920x1080x24 -screen 1 1680x1050x24";

// The test's main: runs the tests in a child process under an Xvfb of their
// own with the given screens (Xvfb's -screen arguments, split at spaces). The
// server picks a free display itself and names it, so that tests starting
// together never meet on one; it outlives the child, whose toolkit keeps its
// connection to the end.
inline int runUnderScreens(int argc, char** argv, const char* screens)
{
    if (!qEnvironmentVariableIsEmpty("HUEMARO_TEST_OWN_XVFB")) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    std::vector<std::string> serverArguments;
    std::istringstream words(screens);
    for (std::string word; words >> word;)
        serverArguments.push_back(word);
    huemaro_test::PrivateXServer server(serverArguments);
    if (server.name().empty()) {
        std::fprintf(stderr, "The test's Xvfb did not start\n");
        return 1;
    }
    setenv("HUEMARO_TEST_OWN_XVFB", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", server.name().c_str(), 1);
    pid_t child = 0;
    if (const int err = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ)) {
        std::fprintf(stderr, "The tests could not be started: %s\n", std::strerror(err));
        return 1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // As a shell reports it: a child ended by a signal gives 128 and its number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int runUnderTwoScreens(int argc, char** argv)
{
    return runUnderScreens(argc, argv, kTwoScreens);
}

} // namespace MonitorScreens
