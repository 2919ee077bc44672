// Desktops for the monitor model's tests: an Xvfb of the test's own with
// several X screens (usually two, 1920x1080 and 1680x1050), a simulation whose
// two displays stand for those two, and a calibration-matrix list for both.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// The test's main: runs the tests under an Xvfb of their own with the given
// screens (Xvfb's -screen arguments).
inline int runUnderScreens(int argc, char** argv, const char* screens)
{
    if (qEnvironmentVariableIsEmpty("HUEMARO_TEST_OWN_XVFB")) {
        setenv("HUEMARO_TEST_OWN_XVFB", "1", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::string serverArguments = std::string(screens) + " -nolisten tcp";
        std::vector<char*> arguments{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                     serverArguments.data()};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execvp("xvfb-run", arguments.data());
        std::perror("xvfb-run");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

inline int runUnderTwoScreens(int argc, char** argv)
{
    return runUnderScreens(argc, argv, kTwoScreens);
}

} // namespace MonitorScreens
