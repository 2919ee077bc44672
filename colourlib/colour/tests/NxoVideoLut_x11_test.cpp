// The monitor list and the video LUT on a real X server (Xvfb) without a
// simulation: XRandR outputs and their CRTC gamma ramps.
#include "NxoColourTestSupport.h"

#include "colour/NxoColorSystemBinding.h"
#include "colour/NxoVideoLut.h"
#include "colour/TMultiScreenHandler.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None.
#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

using nxotest::LutPtr;

namespace {

class NxoVideoLutX11 : public testing::Test {
protected:
    // Xvfb resets itself, ramps included, whenever its last client leaves;
    // one connection held for the whole run stands in for the desktop's
    // clients, as each gamma-ramp call makes and ends a connection of its own.
    static void SetUpTestSuite()
    {
        ::unsetenv("HUEMARO_SIMULATION");
        session = XOpenDisplay(nullptr);
        ASSERT_NE(session, nullptr);
    }
    static void TearDownTestSuite() { XCloseDisplay(session); }

    static Display* session;
};

Display* NxoVideoLutX11::session = nullptr;

TEST_F(NxoVideoLutX11, MonitorListIsTheEngineList)
{
    const std::vector<std::string> engine = nxotest::engineDisplayNames();
    ASSERT_FALSE(engine.empty());
    const TMultiScreenHandler handler;
    ASSERT_EQ(TMultiScreenHandler::monitorCount(), static_cast<int>(engine.size()));
    for (std::size_t i = 0; i < engine.size(); ++i)
        EXPECT_EQ(TMultiScreenHandler::deviceNameStd(static_cast<int>(i)), engine[i]);
    EXPECT_EQ(TMultiScreenHandler::isPrimary(0), 1);
}

TEST_F(NxoVideoLutX11, ALoadedLutReadsBackWordForWord)
{
    LutPtr lut(nxoCreateVideoLut());
    ASSERT_EQ(nxoBuildVideoLut(lut.get(), 0, 0, 0, 255, 255, 255, 1, 1, 1), nxoNoErr);
    ASSERT_EQ(nxoSetMonitorVideoLut(lut.get(), 0), nxoNoErr);
    LutPtr back(nxoCreateVideoLut());
    ASSERT_EQ(nxoGetMonitorVideoLut(back.get(), 0), nxoNoErr);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(back->words[i], (i % 256) * 257) << i;

    // A ramp no builder makes, different per channel.
    ASSERT_EQ(nxoBuildVideoLut(lut.get(), 10, 0, 30, 250, 200, 255, 2.2, 1.0, 0.6), nxoNoErr);
    lut->words[42] = 4242;
    ASSERT_EQ(nxoSetMonitorVideoLut(lut.get(), 0), nxoNoErr);
    ASSERT_EQ(nxoGetMonitorVideoLut(back.get(), 0), nxoNoErr);
    EXPECT_EQ(std::vector<std::uint16_t>(back->words, back->words + 768),
              std::vector<std::uint16_t>(lut->words, lut->words + 768));

    EXPECT_EQ(nxoCanSetMonitorVideoLut(0), 1);
    nxoFlashMonitor(0);
    ASSERT_EQ(nxoGetMonitorVideoLut(back.get(), 0), nxoNoErr);
    EXPECT_EQ(back->words[42], 4242);

    const int past = TMultiScreenHandler::monitorCount();
    EXPECT_NE(nxoSetMonitorVideoLut(lut.get(), past), nxoNoErr);
    EXPECT_EQ(nxoCanSetMonitorVideoLut(past), 0);
}

TEST_F(NxoVideoLutX11, MonitorFromWindow)
{
    Display* display = session;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 120, 200, 100, 0, 0, 0);
    XSync(display, False);

    const NxoMonitorHandle monitor = nxoMonitorFromWindow(window, nxoMonitorDefaultToNull);
    ASSERT_NE(monitor, nullptr);
    NxoMonitorInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(nxoGetMonitorInfoA(monitor, &info), 1);
    EXPECT_EQ(info.deviceName, TMultiScreenHandler::deviceNameStd(0));

    // A window id the server does not know gives no monitor, and the process lives on.
    EXPECT_EQ(nxoMonitorFromWindow(window + 1000, nxoMonitorDefaultToPrimary), nullptr);

    // Off every monitor: null, the primary monitor or the nearest one, as asked.
    XMoveWindow(display, window, 5000, 5000);
    XSync(display, False);
    EXPECT_EQ(nxoMonitorFromWindow(window, nxoMonitorDefaultToNull), nullptr);
    EXPECT_EQ(nxoMonitorFromWindow(window, nxoMonitorDefaultToPrimary), monitor);
    EXPECT_EQ(nxoMonitorFromWindow(window, nxoMonitorDefaultToNearest), monitor);

    XDestroyWindow(display, window);
}

} // namespace
