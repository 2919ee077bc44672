// The simulation module as the layers see it: loaded at run time, answering for
// the file HUEMARO_SIMULATION names, sharing the virtual card with the library.
#include "sim/module_loader.h"
#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace huemaro::sim;

namespace {

// HUEMARO_SOURCE_DIR comes from the build, so the shipped two-display simulation is found wherever
// the tests run.
const std::string kTwoDisplays = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/two-displays.json";

// EXPECT records the loader's message; abort follows because an ASSERT cannot return from a
// function with a result, and no test can continue without the module.
const SimulationModule& module()
{
    std::string message;
    const SimulationModule* loaded = simulationModule(message);
    EXPECT_NE(loaded, nullptr) << message;
    if (!loaded)
        std::abort();
    return *loaded;
}

// An empty path clears HUEMARO_SIMULATION instead of setting it, which is how the no-simulation
// case is tested.
int openNamed(const std::string& path, std::string& message)
{
    if (path.empty())
        ::unsetenv("HUEMARO_SIMULATION");
    else
        ::setenv("HUEMARO_SIMULATION", path.c_str(), 1);
    // Zero-filled, so the message is empty when open writes nothing into it.
    char text[256] = {};
    const int result = module().open(text, sizeof text);
    message = text;
    return result;
}

TEST(SimulationModule, DescribesTheNamedSimulation)
{
    std::string message;
    // open answers 1 when a simulation was loaded, 0 when none is named and -1 when loading
    // failed.
    ASSERT_EQ(openNamed(kTwoDisplays, message), 1) << message;
    // The expected values come from loading the same file directly, so the module must report the
    // same displays and instruments.
    const auto expected = Simulation::load(kTwoDisplays);

    ASSERT_EQ(module().displayCount(), static_cast<int>(expected->displays().size()));
    for (int i = 0; i < module().displayCount(); ++i) {
        HsimDisplay display{};
        ASSERT_EQ(module().display(i, &display), 0);
        const Display& want = expected->displays()[static_cast<size_t>(i)];
        EXPECT_EQ(display.name, want.name);
        EXPECT_EQ(display.output, want.output);
        EXPECT_EQ(display.hardwareId, want.hardwareId);
        EXPECT_EQ(display.width, want.rect.width);
        // The C struct carries primary as an integer, so any non-zero value stands for true.
        EXPECT_EQ(display.primary != 0, want.primary);
    }
    ASSERT_EQ(module().instrumentCount(), static_cast<int>(expected->instruments().size()));
    HsimInstrument instrument{};
    ASSERT_EQ(module().instrument(0, &instrument), 0);
    EXPECT_EQ(instrument.hardwarePath, expected->instruments()[0].hardwarePath);
    EXPECT_EQ(module().instrumentOption(0, "no such option"), nullptr);

    HsimDisplay none{};
    EXPECT_EQ(module().display(-1, &none), -1);
    EXPECT_EQ(module().display(module().displayCount(), &none), -1);
    EXPECT_EQ(module().instrument(module().instrumentCount(), &instrument), -1);
}

TEST(SimulationModule, RampsGoToTheSharedVirtualCard)
{
    std::string message;
    ASSERT_EQ(openNamed(kTwoDisplays, message), 1) << message;
    std::vector<uint16_t> ramp(3 * HSIM_RAMP_SIZE);
    // Multiplying by 37 and truncating to 16 bits gives a pattern that differs between channels,
    // so a channel swap would be caught.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint16_t>(i * 37);
    char text[128] = {};
    ASSERT_EQ(module().writeRamp(1, ramp.data(), text, sizeof text), 0) << text;

    // A freshly loaded Simulation's card reads the same state file, which shows that the module's
    // write reached the shared virtual card.
    const Ramp seen = Simulation::load(kTwoDisplays)->card().ramp(1);
    for (size_t channel = 0; channel < 3; ++channel)
        for (size_t i = 0; i < HSIM_RAMP_SIZE; ++i)
            ASSERT_EQ(seen[channel][i], ramp[channel * HSIM_RAMP_SIZE + i]);

    std::vector<uint16_t> back(ramp.size());
    ASSERT_EQ(module().readRamp(1, back.data(), text, sizeof text), 0) << text;
    EXPECT_EQ(back, ramp);
    // An unknown display answers -1 and puts the out_of_range message into the caller's buffer.
    EXPECT_EQ(module().readRamp(7, back.data(), text, sizeof text), -1);
    EXPECT_STREQ(text, "no simulated display 7");
}

TEST(SimulationModule, NoSimulationAndABrokenOne)
{
    std::string message;
    EXPECT_EQ(openNamed("", message), 0);
    EXPECT_EQ(module().displayCount(), 0);

    const std::string broken = std::string(::getenv("XDG_RUNTIME_DIR")) + "/broken.json";
    // 1e400 is beyond the range of a double, so the file fails to load.
    std::ofstream(broken) << "{ \"displays\": [ { \"name\": 1e400 } ] }";
    EXPECT_EQ(openNamed(broken, message), -1);
    EXPECT_NE(message.find("broken.json"), std::string::npos) << message;
    // After a failed open the module reports no displays, even though a simulation was loaded
    // before.
    EXPECT_EQ(module().displayCount(), 0);
}

} // namespace
