// The monitor list's storage and records, filled by hand.
#include "colour/NxoColorSystemBindingInternal.h"
#include "colour/TMultiScreenHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The storage starts with five empty records. Building a handler runs the enumeration, which sets
// enumerated even when no display is found, so the count stays 0 and no device context can be
// made.
TEST(NxoMonitorStorage, StartsEmptyWithRoomForFiveAndGrowsByFive)
{
    // No display at all: the enumeration finds nothing.
    ::unsetenv("HUEMARO_SIMULATION");
    ::unsetenv("DISPLAY");
    NxoMonitorStorage& storage = nxoMonitorStorage();
    EXPECT_EQ(storage.records.size(), 5u);
    EXPECT_EQ(storage.count, 0);
    EXPECT_FALSE(storage.enumerated);

    const TMultiScreenHandler handler;
    EXPECT_TRUE(storage.enumerated);
    EXPECT_EQ(TMultiScreenHandler::monitorCount(), 0);
    EXPECT_EQ(handler.createDC(0), nullptr);

    // Six monitors overflow the five records, so the sixth grows them to ten. Monitor 3 gets a
    // null name, which reads back as an empty string, and only monitor 0 is primary.
    for (int i = 0; i < 6; ++i)
        TMultiScreenHandler::addMonitor(i, NxoShortRect::fromEdges(i * 100, 0, i * 100 + 100, 50), i == 0,
                                        i == 3 ? nullptr : "m");
    EXPECT_EQ(storage.records.size(), 10u);
    EXPECT_EQ(TMultiScreenHandler::monitorCount(), 6);
    EXPECT_EQ(handler.monitorId(5), 5);
    EXPECT_EQ(handler.monitorRect(5).left(), 500);
    EXPECT_EQ(TMultiScreenHandler::deviceNameStd(3), "");
    EXPECT_EQ(TMultiScreenHandler::deviceNameStd(4), "m");
    EXPECT_EQ(TMultiScreenHandler::isPrimary(0), 1);
}

TEST(NxoShortRect, CoordinatesAreCutToSixteenBits)
{
    const NxoShortRect left = NxoShortRect::fromEdges(-1280, -24, 0, 1000);
    EXPECT_EQ(left.left(), -1280);
    EXPECT_EQ(left.top(), -24);
    EXPECT_EQ(left.right(), 0);
    EXPECT_EQ(left.bottom(), 1000);
    // Each edge keeps its low 16 bits as a signed value: 32768 becomes -32768, 65541 becomes 5,
    // and 70000 becomes 4464.
    const NxoShortRect far = NxoShortRect::fromEdges(32768, 0, 65536 + 5, 70000);
    EXPECT_EQ(far.left(), -32768);
    EXPECT_EQ(far.right(), 5);
    EXPECT_EQ(far.bottom(), 70000 - 65536);
}

} // namespace
