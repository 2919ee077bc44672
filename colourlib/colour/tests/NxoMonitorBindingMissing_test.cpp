// Without the X client libraries the monitor functions answer 0 and the
// monitor list stays empty, even with displays to list.
#include "NxoColourTestSupport.h"

#include "colour/NxoColorSystemBinding.h"
#include "colour/NxoColorSystemBindingInternal.h"
#include "colour/TMultiScreenHandler.h"

#include <gtest/gtest.h>

namespace {

// Enumeration callback that counts its calls through the int whose address travels in data.
int count(NxoMonitorHandle, void*, NxoLongRect*, std::intptr_t data)
{
    ++*reinterpret_cast<int*>(data);
    return 1;
}

TEST(NxoMonitorBindingMissing, DegradesToAnEmptyList)
{
    // Both library names point at files that do not exist, so binding fails while the simulation
    // still reports two displays.
    nxo::detail::setMonitorLibraryNames("libhuemaro-no-such-x11.so", "libhuemaro-no-such-xrandr.so");
    nxotest::useShippedSimulation("two-displays.json");
    ASSERT_EQ(nxotest::engineDisplayNames().size(), 2u);

    EXPECT_EQ(nxoBindColorSystem(), nxoErrNotSupported);
    // After the failed bind neither library is half bound, and every monitor query below answers
    // as if there were no monitors.
    EXPECT_FALSE(nxo::detail::monitorHalfBound());
    int calls = 0;
    EXPECT_EQ(nxoEnumDisplayMonitors(nullptr, nullptr, count, reinterpret_cast<std::intptr_t>(&calls)), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(nxoMonitorFromWindow(1, nxoMonitorDefaultToNearest), nullptr);

    const TMultiScreenHandler handler;
    EXPECT_EQ(TMultiScreenHandler::monitorCount(), 0);
    EXPECT_EQ(nxoCanSetMonitorVideoLut(0), 0);
    nxotest::LutPtr lut(nxoCreateVideoLut());
    // With no monitors, setting a LUT on monitor 0 fails. The LUT itself is still created and
    // released by LutPtr.
    EXPECT_NE(nxoSetMonitorVideoLut(lut.get(), 0), nxoNoErr);
}

} // namespace
