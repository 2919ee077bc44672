// The run-time binding of the colour-system and monitor functions.
#include "NxoColourTestSupport.h"

#include "colour/NxoColorSystemBinding.h"
#include "colour/NxoColorSystemBindingInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Enumeration callback that gets the address of a vector of (handle, rectangle) pairs through the
// integer data argument, stores each monitor with a copy of its rectangle, and returns 1 so that
// enumeration goes on to the next monitor.
int collect(NxoMonitorHandle monitor, void*, NxoLongRect* rect, std::intptr_t data)
{
    auto* seen = reinterpret_cast<std::vector<std::pair<NxoMonitorHandle, NxoLongRect>>*>(data);
    seen->push_back({monitor, *rect});
    return 1;
}

// Counts its calls in the int that data points to and returns 0; the test below shows that this
// ends enumeration after the first monitor and that the enumeration still reports 1.
int stopAtFirst(NxoMonitorHandle, void*, NxoLongRect*, std::intptr_t data)
{
    ++*reinterpret_cast<int*>(data);
    return 0;
}

// Runs in order: the first test sees the binding untouched.
TEST(NxoColorSystemBinding, MonitorInfoBindsOnItsOwnFirstCall)
{
    EXPECT_FALSE(nxo::detail::monitorHalfBound());
    EXPECT_EQ(nxoSelectCMM(0), 0); // colour-system wrappers never bind
    EXPECT_FALSE(nxo::detail::monitorHalfBound());
    NxoMonitorInfo info{};
    info.size = sizeof info;
    // A null monitor handle makes the call fail with 0, yet the monitor half is bound afterwards,
    // so binding comes before the handle is checked.
    EXPECT_EQ(nxoGetMonitorInfoA(nullptr, &info), 0);
    EXPECT_TRUE(nxo::detail::monitorHalfBound());
}

TEST(NxoColorSystemBinding, TheColourSystemHalfIsNotSupported)
{
    // Called twice to show that the refusal repeats rather than being a one-time result, and that
    // it leaves the monitor binding from the previous test in place.
    EXPECT_EQ(nxoBindColorSystem(), nxoErrNotSupported);
    EXPECT_EQ(nxoBindColorSystem(), nxoErrNotSupported);
    EXPECT_TRUE(nxo::detail::monitorHalfBound());
    char directory[64] = "untouched";
    std::uint32_t size = sizeof directory;
    // With the colour-system half unavailable, each wrapper reports failure as 0 or null and
    // leaves the caller's buffer as it was.
    EXPECT_EQ(nxoGetColorDirectoryA(nullptr, directory, &size), 0);
    EXPECT_STREQ(directory, "untouched");
    EXPECT_EQ(nxoOpenColorProfileA(nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(nxoCreateMultiProfileTransform(nullptr, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(nxoInstallColorProfileA(nullptr, "x.icc"), 0);
}

TEST(NxoColorSystemBinding, EnumeratesTheSimulatedDisplays)
{
    nxotest::useShippedSimulation("two-displays.json");
    std::vector<std::pair<NxoMonitorHandle, NxoLongRect>> seen;
    ASSERT_EQ(nxoEnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<std::intptr_t>(&seen)), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second.left, 1920);
    EXPECT_EQ(seen[1].second.right, 1920 + 1680);

    NxoMonitorInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(nxoGetMonitorInfoA(seen[0].first, &info), 1);
    EXPECT_STREQ(info.deviceName, "Luveno L24");
    EXPECT_EQ(info.flags, nxoMonitorInfoPrimary);
    // A size that differs from sizeof info makes the same call fail, so the size field has to
    // match the structure.
    info.size = 72;
    EXPECT_EQ(nxoGetMonitorInfoA(seen[0].first, &info), 0);

    // A clip rectangle keeps the monitors it meets, cut to it.
    seen.clear();
    // The clip spans x 1900 to 2000 across the boundary at 1920, so the first monitor comes back
    // cut to right 1920 and the second to left 1920, right 2000.
    const NxoLongRect clip{1900, 10, 2000, 20};
    ASSERT_EQ(nxoEnumDisplayMonitors(nullptr, &clip, collect, reinterpret_cast<std::intptr_t>(&seen)), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second.right, 1920);
    EXPECT_EQ(seen[1].second.left, 1920);
    EXPECT_EQ(seen[1].second.right, 2000);

    int calls = 0;
    EXPECT_EQ(nxoEnumDisplayMonitors(nullptr, nullptr, stopAtFirst, reinterpret_cast<std::intptr_t>(&calls)), 1);
    EXPECT_EQ(calls, 1);
    int context = 0;
    // A non-null first argument makes the enumeration return 0; data is 0 here, so the test
    // depends on the callback not being called.
    EXPECT_EQ(nxoEnumDisplayMonitors(&context, nullptr, stopAtFirst, 0), 0);
}

TEST(NxoColorSystemBinding, MonitorFromWindowNeedsAnXServer)
{
    ::unsetenv("DISPLAY");
    // Unsetting DISPLAY changes the environment for the rest of the process; without an X server
    // the lookup gives null even when asked to fall back to the primary monitor.
    EXPECT_EQ(nxoMonitorFromWindow(1, nxoMonitorDefaultToPrimary), nullptr);
}

} // namespace
