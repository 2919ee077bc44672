// The simulation file, the display model and the shipped simulations.
#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

using namespace huemaro::sim;

namespace {

// Shipped simulation files are read from the source tree, so these tests rely on
// HUEMARO_SOURCE_DIR being defined as a string at build time.
const std::string kSimulations = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/";

// Returns the SimulationError message for text that fails to parse, or an empty string when
// parsing succeeds, so a case that wrongly parses fails the substring checks that follow.
std::string errorOf(const std::string& text)
{
    try {
        Simulation::parse(text, "test.json");
    } catch (const SimulationError& e) {
        return e.what();
    }
    return "";
}

// Every shipped file must load with at least one display and one instrument. The two-display file
// is then checked in detail for placement, the primary flag and the display its first instrument
// watches.
TEST(SimulationFile, ShippedSimulationsLoad)
{
    for (const char* name : {"default.json", "wide-gamut.json", "interacting-channels.json", "two-displays.json"}) {
        SCOPED_TRACE(name);
        auto sim = Simulation::load(kSimulations + name);
        ASSERT_FALSE(sim->displays().empty());
        EXPECT_FALSE(sim->instruments().empty());
    }
    auto two = Simulation::load(kSimulations + "two-displays.json");
    ASSERT_EQ(two->displays().size(), 2u);
    EXPECT_EQ(two->displays()[1].rect.x, 1920);
    EXPECT_TRUE(two->displays()[0].primary);
    EXPECT_FALSE(two->displays()[1].primary);
    // The first instrument is attached to display index 1, the one that is not primary.
    EXPECT_EQ(two->instruments()[0].display, 1);
}

// Each case pairs a broken file with a fragment its error must contain. The fragments name the
// JSON path of the offending value, such as displays[0].model.red.x, so a message points to the
// exact place.
TEST(SimulationFile, BrokenFilesGiveClearErrors)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{ \"displays\": [ ", "not valid JSON"},
        // A number out of range is the JSON library's other kind of error.
        {R"({"seed": 1e400})", "not valid JSON"},
        {"[]", "expected an object"},
        {R"({"displays": [{"name": "A"}]})", "displays[0].rect: missing"},
        {R"({"displays": [{"rect": {"width": 0, "height": 10}}]})", "displays[0].rect: needs a width"},
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"red": {"x": "a", "y": 1}}}]})",
         "displays[0].model.red.x: expected a number"},
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"blackLuminance": 5, "whiteLuminance": 2}}]})",
         "needs whiteLuminance > blackLuminance"},
        // Primaries on one line would make every reading black; a white outside
        // their triangle would need negative light from a channel.
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"green": {"x": 0.64, "y": 0.33}}}]})",
         "displays[0].model: the primaries must span a triangle around the white"},
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"white": {"x": 0.7, "y": 0.29}}}]})",
         "displays[0].model: the primaries must span a triangle around the white"},
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"lightLoss": [[0, 0.1, 0]]}}]})",
         "displays[0].model.lightLoss: expected three rows of three numbers"},
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"products": [{"first": "red", "second": "cyan", "xyz": [1, 1, 1]}]}}]})",
         "displays[0].model.products[0].second: expected red, green or blue"},
        {R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {"products": [{"first": "red", "second": "blue", "xyz": [1, 1]}]}}]})",
         "displays[0].model.products[0].xyz: expected three numbers"},
        {R"({"instruments": [{"kind": "vud3", "hardwarePath": "p", "display": 0}]})",
         "instruments[0].display: no such display"},
        {R"({"instruments": [{"kind": "vud3"}]})", "instruments[0].hardwarePath: missing"},
        {R"({"instruments": [{"kind": "a", "hardwarePath": "p"}, {"kind": "b", "hardwarePath": "p"}]})", "used twice"},
        {R"({"instruments": [{"kind": "a", "hardwarePath": "p", "faults": [{"code": 3}]}]})",
         "instruments[0].faults[0].call: missing"},
        {R"({"instruments": [{"kind": "a", "hardwarePath": "p", "readings": [[1, 2, 3], [1, -2, 3]]}]})",
         "instruments[0].readings[1]: expected [X, Y, Z] of numbers at least 0"},
        {R"({"instruments": [{"kind": "a", "hardwarePath": "p", "readings": [[1, 2]]}]})",
         "instruments[0].readings[0]: expected [X, Y, Z]"},
    };
    // Every message must also carry the file name handed to parse, here test.json, after the word
    // simulation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = errorOf(c.text);
        EXPECT_NE(error.find("simulation test.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // A path that does not exist also throws SimulationError.
    EXPECT_THROW(Simulation::load(kSimulations + "no-such-file.json"), SimulationError);
}

// Reads every instrument field back from one file. A times of -1 is kept as given. Option values
// are stored as strings whatever their JSON type, so the number 4 comes back as "4".
TEST(SimulationFile, InstrumentStateIsRead)
{
    auto sim = Simulation::parse(R"({"displays": [{"rect": {"width": 10, "height": 10}}],
        "instruments": [{"kind": "Huemaro", "serial": "D-1", "hardwarePath": "sim:usb-9", "display": 0,
                          "diffuser": "open", "dial": 3, "attached": false, "buttonPressesMs": [500, 900],
                          "faults": [{"call": "Measure", "code": 7, "times": -1}],
                          "readings": [[0.4, 0.42, 0.45], [0, 0.5, 1e3]],
                          "options": {"rows": 4, "name": "x"}}]})",
                                 "state.json");
    const Instrument& i = sim->instruments().at(0);
    EXPECT_EQ(i.kind, "Huemaro");
    EXPECT_EQ(i.diffuser, "open");
    EXPECT_EQ(i.dial, 3);
    EXPECT_FALSE(i.attached);
    EXPECT_EQ(i.buttonPressesMs, (std::vector<int>{500, 900}));
    ASSERT_EQ(i.faults.size(), 1u);
    EXPECT_EQ(i.faults[0].call, "Measure");
    EXPECT_EQ(i.faults[0].times, -1);
    ASSERT_EQ(i.readings.size(), 2u);
    // Readings keep their exact doubles, including 1e3 written in exponent form.
    EXPECT_EQ(i.readings[0].Y, 0.42);
    EXPECT_EQ(i.readings[1].Z, 1000.0);
    EXPECT_EQ(i.options.at("rows"), "4");
    EXPECT_EQ(i.options.at("name"), "x");
}

// With the identity ramp and noise off, full white must give the model's declared white luminance.
// It must also give the declared chromaticity, computed as x = X / (X + Y + Z) and y = Y / (X + Y
// + Z).
TEST(DisplayModel, WhiteBlackAndPrimariesMatchTheDeclaredModel)
{
    auto sim = Simulation::load(kSimulations + "default.json");
    const DisplayModel& m = sim->displays()[0].model;
    const Ramp identity = identityRamp();

    const Xyz white = sim->xyzForPixel(0, 255, 255, 255, identity, false);
    EXPECT_NEAR(white.Y, m.whiteLuminance, 1e-9);
    EXPECT_NEAR(white.X / (white.X + white.Y + white.Z), m.white.x, 1e-4);
    EXPECT_NEAR(white.Y / (white.X + white.Y + white.Z), m.white.y, 1e-4);

    const Xyz black = sim->xyzForPixel(0, 0, 0, 0, identity, false);
    EXPECT_NEAR(black.Y, m.blackLuminance, 0.01); // the red channel's positive offset lifts it a little
    EXPECT_GT(black.Y, 0.0);

    // Each channel's tone response differs: half drive gives different light fractions.
    const double k = m.blackLuminance;
    // Subtracting the black level k leaves each channel's own light. Red at drive 128 must then
    // give a smaller fraction of its full light than blue at 128 does.
    const double redHalf = (sim->xyzForPixel(0, 128, 0, 0, identity, false).Y - k);
    const double redFull = (sim->xyzForPixel(0, 255, 0, 0, identity, false).Y - k);
    const double blueHalf = (sim->xyzForPixel(0, 0, 0, 128, identity, false).Y - k);
    const double blueFull = (sim->xyzForPixel(0, 0, 0, 255, identity, false).Y - k);
    EXPECT_LT(redHalf / redFull, blueHalf / blueFull);
}

// Halving every ramp entry must act exactly like driving the model at half. A full-white pixel
// passes through the ramp first, and the model only sees the ramp's output.
TEST(DisplayModel, TheRampComesBeforeTheModel)
{
    auto sim = Simulation::load(kSimulations + "default.json");
    Ramp halved = identityRamp();
    for (auto& channel : halved)
        for (auto& v : channel)
            v = static_cast<uint16_t>(v / 2);
    // The top entry halved by integer division is 32767, which is why the direct call uses 32767 /
    // 65535 as its drive.
    const Xyz viaRamp = sim->xyzForPixel(0, 255, 255, 255, halved, false);
    const Xyz direct = sim->displays()[0].model.xyzForDrive(32767.0 / 65535.0, 32767.0 / 65535.0, 32767.0 / 65535.0);
    EXPECT_DOUBLE_EQ(viaRamp.Y, direct.Y);
    // Half drive must give less than 30 percent of white's luminance.
    EXPECT_LT(viaRamp.Y, 0.3 * sim->displays()[0].model.whiteLuminance);
}

// In the interacting-channels file, crosstalk must make red plus green differ from the sum of each
// alone by more than 2 percent of the mixed luminance.
TEST(DisplayModel, InteractionAndTablesShapeTheResponse)
{
    auto sim = Simulation::load(kSimulations + "interacting-channels.json");
    const DisplayModel& m = sim->displays()[0].model;
    const Xyz r = m.xyzForDrive(0.5, 0, 0), g = m.xyzForDrive(0, 0.5, 0), rg = m.xyzForDrive(0.5, 0.5, 0);
    const double k = m.blackLuminance;
    // With crosstalk, red and green together are not the sum of each alone.
    EXPECT_GT(std::fabs((rg.Y - k) - ((r.Y - k) + (g.Y - k))), 0.02 * rg.Y);

    // The table's three entries sit at evenly spaced inputs 0, 0.5 and 1. Input 0.25 lies halfway
    // from 0 to 0.25, giving 0.125. Input 0.75 lies halfway from 0.25 to 1, giving 0.625. Input
    // 2.0 clamps to the last value, 1.
    ToneCurve table;
    table.table = {0.0, 0.25, 1.0};
    EXPECT_DOUBLE_EQ(table(0.25), 0.125);
    EXPECT_DOUBLE_EQ(table(0.75), 0.625);
    EXPECT_DOUBLE_EQ(table(2.0), 1.0);
}

// Light lost in the light domain and a product of two channels' light: both
// leave single channels alone and change only what the channels show together.
TEST(DisplayModel, LightLossAndChannelProductsActOnMixedLight)
{
    // The same display with no model block is the baseline that the extra terms are measured
    // against.
    auto plain = Simulation::parse(R"({"displays": [{"rect": {"width": 10, "height": 10}}]})", "plain.json");
    // Row 0, column 1 of lightLoss takes light from red according to green. The product adds
    // green's light times blue's light, scaled by XYZ (1, 2, 3).
    auto sim = Simulation::parse(R"({"displays": [{"rect": {"width": 10, "height": 10}, "model": {
        "lightLoss": [[0, 0.1, 0], [0, 0, 0], [0, 0, 0]],
        "products": [{"first": "green", "second": "blue", "xyz": [1, 2, 3]}]}}]})",
                                 "terms.json");
    const DisplayModel& base = plain->displays()[0].model;
    const DisplayModel& m = sim->displays()[0].model;
    // Each drive lights one channel only, so neither term may change its luminance.
    for (const auto& drive : {std::array<double, 3>{0.5, 0, 0}, {0, 0.7, 0}, {0, 0, 1}}) {
        EXPECT_DOUBLE_EQ(m.xyzForDrive(drive[0], drive[1], drive[2]).Y,
                         base.xyzForDrive(drive[0], drive[1], drive[2]).Y);
    }
    const double red = base.xyzForDrive(1, 0, 0).Y;
    // Red loses a tenth of its light when green is full.
    EXPECT_NEAR(m.xyzForDrive(1, 1, 0).Y, base.xyzForDrive(1, 1, 0).Y - 0.1 * red, 1e-9);
    // With green and blue both full, their light product is 1, so the added XYZ is exactly (1, 2,
    // 3).
    const Xyz gb = m.xyzForDrive(0, 1, 1), gbBase = base.xyzForDrive(0, 1, 1);
    EXPECT_NEAR(gb.X - gbBase.X, 1.0, 1e-9);
    EXPECT_NEAR(gb.Z - gbBase.Z, 3.0, 1e-9);
    // At green 0.5, green's light is 0.5^2.2, about 0.218, and blue's light is 1. Y therefore
    // rises by 2 × 0.218 ≈ 0.435.
    EXPECT_NEAR(m.xyzForDrive(0, 0.5, 1).Y - base.xyzForDrive(0, 0.5, 1).Y, 2.0 * std::pow(0.5, 2.2), 1e-9);
}

// Two simulations parsed from the same text with seed 5 must draw identical noise. With relative
// noise 0.01, each noisy reading must stay within 6 percent of the exact one. The mean of 200
// draws must stay within 0.5 percent.
TEST(DisplayModel, NoiseIsSeededAndSmall)
{
    const std::string text = R"({"seed": 5, "displays": [{"rect": {"width": 10, "height": 10},
        "model": {"whiteLuminance": 100, "noise": {"relative": 0.01}}}]})";
    auto a = Simulation::parse(text, "noise-a.json");
    auto b = Simulation::parse(text, "noise-b.json");
    const Ramp identity = identityRamp();
    const Xyz exact = a->xyzForPixel(0, 200, 200, 200, identity, false);
    double sum = 0;
    for (int i = 0; i < 200; ++i) {
        const Xyz na = a->xyzForPixel(0, 200, 200, 200, identity, true);
        const Xyz nb = b->xyzForPixel(0, 200, 200, 200, identity, true);
        EXPECT_DOUBLE_EQ(na.Y, nb.Y); // the same seed gives the same readings
        EXPECT_NEAR(na.Y, exact.Y, 0.06 * exact.Y);
        sum += na.Y;
    }
    EXPECT_NEAR(sum / 200, exact.Y, 0.005 * exact.Y);
    // The overload without ramp and noise arguments adds noise, while xyzForPixelNoiseFree gives
    // the exact value.
    EXPECT_NE(a->xyzForPixel(0, 200, 200, 200).Y, exact.Y);
    EXPECT_EQ(a->xyzForPixelNoiseFree(0, 200, 200, 200).Y, exact.Y);
    // With only one display, indices 1 and -1 throw out_of_range.
    EXPECT_THROW(a->xyzForPixel(1, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(a->xyzForPixel(-1, 0, 0, 0, identity, false), std::out_of_range);
}

// fromEnvironment gives null while HUEMARO_SIMULATION is unset. With the variable set, repeated
// calls return the same instance. A missing named file throws. The variable is cleared at the end
// so later tests start unset.
TEST(SimulationFile, EnvironmentNamesTheSimulation)
{
    ::unsetenv("HUEMARO_SIMULATION");
    EXPECT_EQ(Simulation::fromEnvironment(), nullptr);
    ::setenv("HUEMARO_SIMULATION", (kSimulations + "default.json").c_str(), 1);
    auto sim = Simulation::fromEnvironment();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim, Simulation::fromEnvironment());
    EXPECT_EQ(sim->displays()[0].name, "Luveno L24");
    ::setenv("HUEMARO_SIMULATION", (kSimulations + "missing.json").c_str(), 1);
    EXPECT_THROW(Simulation::fromEnvironment(), SimulationError);
    ::unsetenv("HUEMARO_SIMULATION");
}

} // namespace
