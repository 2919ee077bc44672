// The calibration program's road on a real X screen: a known colour under the
// simulated colorimeter (the default simulation), measured through
// the plug-in, reads what the simulation predicts; a new ramp on the virtual
// card changes the reading accordingly.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ColorimeterClient.h"
#include "sim/simulation.h"
#include "sim/virtual_card.h"

// Last: Xlib's macros (None, Status, ...) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

constexpr char kInstrumentPath[] = "sim:usb-1-4"; // the default simulation's colorimeter

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Paints the whole screen, the colorimeter's place included, in one colour:
// the root window's background (no window manager runs under Xvfb).
void fillScreen(Display* display, int r, int g, int b)
{
    const int screen = DefaultScreen(display);
    XColor colour{};
    colour.red = static_cast<unsigned short>(r * 257);
    colour.green = static_cast<unsigned short>(g * 257);
    colour.blue = static_cast<unsigned short>(b * 257);
    ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, screen), &colour));
    XSetWindowBackground(display, RootWindow(display, screen), colour.pixel);
    XClearWindow(display, RootWindow(display, screen));
    XSync(display, False);
}

class Vud3Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json", 1);
        mX.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(mX) << "needs an X server";
        simulation()->card().setRamp(0, huemaro::sim::identityRamp());
    }

    void TearDown() override { simulation()->card().setRamp(0, huemaro::sim::identityRamp()); }

    static std::shared_ptr<const huemaro::sim::Simulation> simulation()
    {
        return huemaro::sim::Simulation::fromEnvironment();
    }

    // The XYZ of one "Measure" through the plug-in.
    static std::vector<double> measure(ColorimeterClient& colorimeter)
    {
        EXPECT_TRUE(colorimeter.send("Measure"));
        EXPECT_EQ(colorimeter.lastCode("Measure"), 0);
        const std::vector<MeasuredColour> colours = colorimeter.measuredColours();
        if (colours.size() != 1 || colours[0].space != "XYZ" || colours[0].values.size() != 3) {
            ADD_FAILURE() << "not one XYZ colour";
            return {0, 0, 0};
        }
        return colours[0].values;
    }

    // Within the default display's measurement noise.
    static void expectNear(const std::vector<double>& xyz, const huemaro::sim::Xyz& predicted)
    {
        EXPECT_NEAR(xyz[0], predicted.X, 0.02 * predicted.X + 0.01);
        EXPECT_NEAR(xyz[1], predicted.Y, 0.02 * predicted.Y + 0.01);
        EXPECT_NEAR(xyz[2], predicted.Z, 0.02 * predicted.Z + 0.01);
    }

    std::unique_ptr<Display, DisplayCloser> mX;
};

TEST_F(Vud3Screen, APatchReadsWhatTheSimulationPredictsThroughTheCurrentRamp)
{
    const std::optional<vud3sim::Device> instrument = vud3sim::device(kInstrumentPath);
    ASSERT_TRUE(instrument) << "the default simulation has a colorimeter at " << kInstrumentPath;
    const std::unique_ptr<ColorimeterClient> colorimeter = openColorimeter("HuemaroDisplayLite", *instrument);
    ASSERT_EQ(colorimeter->calibrationStatus(), 1) << "the colorimeter did not connect";

    fillScreen(mX.get(), 90, 200, 160);
    const std::vector<double> identity = measure(*colorimeter);
    const huemaro::sim::Xyz predicted = simulation()->xyzForPixelNoiseFree(0, 90, 200, 160);
    expectNear(identity, predicted);

    huemaro::sim::Ramp dimmer = huemaro::sim::identityRamp();
    for (auto& channel : dimmer)
        for (uint16_t& level : channel)
            level = static_cast<uint16_t>(level * 0.6);
    simulation()->card().setRamp(0, dimmer);
    const std::vector<double> dimmed = measure(*colorimeter);
    const huemaro::sim::Xyz predictedDimmed = simulation()->xyzForPixelNoiseFree(0, 90, 200, 160);
    EXPECT_LT(predictedDimmed.Y, 0.5 * predicted.Y);
    expectNear(dimmed, predictedDimmed);
}

} // namespace
