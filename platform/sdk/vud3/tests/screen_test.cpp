// Measuring a real X screen: windows of known colour under the instrument,
// read through the virtual card's ramp and the display model.
#include "sdk_fixture.h"

// Xlib's macros after the fixture's names.
#include "colour_window.h"

#include "huemaro_test/Eventually.h"
#include "sim/virtual_card.h"

#include <X11/Xlib.h>

#include <cmath>
#include <memory>

namespace {

class Vud3Screen : public Vud3Sdk {
protected:
    void SetUp() override
    {
        Vud3Sdk::SetUp();
        mX.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(mX) << "needs an X server";
    }

    void TearDown() override
    {
        simulation()->card().setRamp(0, huemaro::sim::identityRamp());
        Vud3Sdk::TearDown();
    }

    static std::shared_ptr<const huemaro::sim::Simulation> simulation()
    {
        return huemaro::sim::Simulation::fromEnvironment();
    }

    std::unique_ptr<Display, DisplayCloser> mX;
};

TEST_F(Vud3Screen, ReadsTheWindowUnderTheInstrumentThroughTheCurrentRamp)
{
    // The simulated display fills the screen; the instrument sits at its centre.
    ColourWindow patch(mX.get(), 860, 440, 200, 200, 200, 120, 40);
    const vud3Handle handle = opened(closedPath);
    expectReading(handle, predicted(200, 120, 40));

    huemaro::sim::Ramp ramp = huemaro::sim::identityRamp();
    for (auto& channel : ramp)
        for (uint16_t& level : channel)
            level = static_cast<uint16_t>(level * 0.6);
    simulation()->card().setRamp(0, ramp);
    const huemaro::sim::Xyz dimmed = predicted(200, 120, 40);
    EXPECT_LT(dimmed.Y, 0.6 * predicted(255, 255, 255).Y);
    expectReading(handle, dimmed);
}

TEST_F(Vud3Screen, AveragesTheLightOfAPatchThatStraddlesTwoColours)
{
    // The sensor's 9 x 9 patch around (960, 540): 4 columns left, 5 right.
    ColourWindow left(mX.get(), 760, 340, 200, 400, 255, 0, 0);
    ColourWindow right(mX.get(), 960, 340, 200, 400, 0, 0, 255);
    const huemaro::sim::Xyz red = predicted(255, 0, 0);
    const huemaro::sim::Xyz blue = predicted(0, 0, 255);
    expectReading(opened(closedPath),
                  {(4 * red.X + 5 * blue.X) / 9, (4 * red.Y + 5 * blue.Y) / 9, (4 * red.Z + 5 * blue.Z) / 9});
}

TEST_F(Vud3Screen, TheDefaultSimulationReadsWithinItsNoise)
{
    setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json", 1);
    vud3Destroy();
    vud3Initialize();
    ColourWindow patch(mX.get(), 860, 440, 200, 200, 90, 200, 160);
    const vud3Handle handle = opened("sim:usb-1-4");
    const huemaro::sim::Xyz expected = predicted(90, 200, 160);
    vud3XYZ xyz{};
    const auto reads = [&](double value, double wanted) { return std::abs(value - wanted) <= 0.02 * wanted; };
    // Its panel takes a moment to leave the colour before; once a reading
    // finds it settled, every later one reads the patch within the noise.
    ASSERT_TRUE(huemaro_test::eventually(
        [&] {
            return vud3MeasureXYZ(handle, &xyz) == VUD3_SUCCESS && reads(xyz.X, expected.X) && reads(xyz.Y, expected.Y)
                   && reads(xyz.Z, expected.Z);
        },
        30))
        << "the panel never settled on the patch: last read " << xyz.X << ", " << xyz.Y << ", " << xyz.Z;
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    EXPECT_NEAR(xyz.X, expected.X, 0.02 * expected.X);
    EXPECT_NEAR(xyz.Y, expected.Y, 0.02 * expected.Y);
    EXPECT_NEAR(xyz.Z, expected.Z, 0.02 * expected.Z);
}

} // namespace
