// The monitor list over the simulation's displays.
#include "NxoColourTestSupport.h"

#include "colour/NxoMonitorContext.h"
#include "colour/TMultiScreenHandler.h"
#include "foundation/NxoString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TMultiScreenHandlerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nxotest::useShippedSimulation("two-displays.json");
        const TMultiScreenHandler first;
    }
};

TEST_F(TMultiScreenHandlerTest, ListsTheEngineDisplaysInEngineOrder)
{
    const std::vector<std::string> engine = nxotest::engineDisplayNames();
    ASSERT_EQ(engine.size(), 2u);
    ASSERT_EQ(TMultiScreenHandler::monitorCount(), 2);
    const TMultiScreenHandler handler;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(TMultiScreenHandler::deviceNameStd(i), engine[static_cast<std::size_t>(i)]);
        EXPECT_EQ(handler.monitorId(i), i);
    }
    EXPECT_EQ(TMultiScreenHandler::isPrimary(0), 1);
    EXPECT_EQ(TMultiScreenHandler::isPrimary(1), 0);

    const NxoShortRect second = handler.monitorRect(1);
    EXPECT_EQ(second.left(), 1920);
    EXPECT_EQ(second.top(), 0);
    EXPECT_EQ(second.right(), 1920 + 1680);
    EXPECT_EQ(second.bottom(), 1050);
}

TEST_F(TMultiScreenHandlerTest, EnumeratesOncePerProcess)
{
    nxotest::useShippedSimulation("default.json"); // one display only
    const TMultiScreenHandler later;
    EXPECT_EQ(TMultiScreenHandler::monitorCount(), 2);
    EXPECT_EQ(TMultiScreenHandler::deviceNameStd(0), "Luveno L24");
    nxotest::useShippedSimulation("two-displays.json");
}

TEST_F(TMultiScreenHandlerTest, NotFoundIsMinusOneNeverTheFirstMonitor)
{
    const TMultiScreenHandler handler;
    EXPECT_EQ(handler.indexOfDeviceName("Luveno L24"), 0);
    EXPECT_EQ(handler.indexOfDeviceName(NxoString("Luveno L24")), 0);
    EXPECT_EQ(handler.indexOfDeviceName("luveno l24"), TMultiScreenHandler::notFound);
    EXPECT_EQ(handler.indexOfDeviceName("Luveno"), TMultiScreenHandler::notFound);
    EXPECT_EQ(handler.indexOfDeviceName(static_cast<const char*>(nullptr)), TMultiScreenHandler::notFound);
    EXPECT_EQ(handler.indexOfDeviceName(NxoString("nobody")), TMultiScreenHandler::notFound);
    EXPECT_EQ(handler.indexOfMonitorId(1), 1);
    EXPECT_EQ(handler.indexOfMonitorId(7), TMultiScreenHandler::notFound);
}

TEST_F(TMultiScreenHandlerTest, AccessorsOutsideTheList)
{
    const TMultiScreenHandler handler;
    for (int index : {-1, 2}) {
        EXPECT_EQ(handler.monitorId(index), 0);
        EXPECT_EQ(TMultiScreenHandler::isPrimary(index), 0);
        const NxoShortRect rect = handler.monitorRect(index);
        EXPECT_EQ(rect.left() | rect.top() | rect.right() | rect.bottom(), 0);
        EXPECT_EQ(TMultiScreenHandler::deviceNameStd(index), "");
        EXPECT_EQ(handler.deviceNameString(index).length(), 0u);
        EXPECT_EQ(handler.createDC(index), nullptr);
    }
    NxoMonitorContext* context = handler.createDC(0);
    ASSERT_NE(context, nullptr);
    nxoDeleteMonitorContext(context);
}

TEST_F(TMultiScreenHandlerTest, DeviceNameNeedsRoomForTheNul)
{
    const TMultiScreenHandler handler;
    const std::size_t length = std::strlen("Luveno L24");
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(handler.deviceName(0, buffer, static_cast<int>(length)), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(handler.deviceName(0, buffer, static_cast<int>(length + 1)), 1);
    EXPECT_STREQ(buffer, "Luveno L24");
    EXPECT_EQ(handler.deviceName(0, nullptr, 32), 0);
    EXPECT_EQ(handler.deviceName(5, buffer, 32), 0);
    EXPECT_EQ(handler.deviceNameString(0), NxoString("Luveno L24"));
}

} // namespace
