// The panel's response time against the instrument's reading, on the real
// X screen, in a process of its own: its first reading finds the screen settled.
#include "sdk_fixture.h"

// Xlib's macros after the fixture's names.
#include "colour_window.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

class Vud3SlowPanel : public Vud3Sdk {
protected:
    void SetUp() override
    {
        Vud3Sdk::SetUp();
        mX.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(mX) << "needs an X server";
    }

    std::unique_ptr<Display, DisplayCloser> mX;
};

// A panel that takes a minute to change: whatever the machine's pace, a
// reading taken seconds after the new colour was drawn still sees mostly the
// colour before; the instrument reads from the command's arrival on, not
// from a moment the screen happens to show.
TEST_F(Vud3SlowPanel, AReadingBeforeThePanelSettledMixesInTheColourBefore)
{
    std::ifstream in(simulationFile());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string model = "\"model\": {";
    const size_t at = text.find(model);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + model.size(), " \"responseMs\": 60000,");
    const std::string slow = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/slow-panel.json";
    std::ofstream(slow) << text;
    setenv("HUEMARO_SIMULATION", slow.c_str(), 1);
    vud3Destroy();
    vud3sim::reset();
    vud3Initialize();
    const vud3Handle handle = opened(closedPath);

    const huemaro::sim::Xyz white = predicted(255, 255, 255);
    const huemaro::sim::Xyz black = predicted(0, 0, 0);
    vud3XYZ xyz{};
    ColourWindow before(mX.get(), 860, 440, 200, 200, 255, 255, 255);
    // The first reading of the process: what the screen shows counts as settled.
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    EXPECT_NEAR(xyz.Y, white.Y, 1e-6 * white.Y);
    ColourWindow after(mX.get(), 860, 440, 200, 200, 0, 0, 0);
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    EXPECT_GT(xyz.Y, black.Y + 0.5 * (white.Y - black.Y));
    EXPECT_LT(xyz.Y, white.Y);
}

} // namespace
