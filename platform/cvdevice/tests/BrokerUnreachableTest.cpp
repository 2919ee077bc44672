// A client whose broker cannot be started gets errors at once, never a hang.
#include <chrono>
#include <cstdlib>

#include "TestSupport.h"

using namespace cvtest;

namespace {

class NoBroker : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("CVDEVICE_TRANSPORT", "broker", 1);
        setenv("CVDEVICE_BROKER_PROGRAM", "/nonexistent/cvdeviced", 1);
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new NoBroker);

TEST(BrokerUnreachable, EveryCallFailsQuicklyWithNotConnected)
{
    const auto start = std::chrono::steady_clock::now();
    CVDeviceCenterRef center = CVDeviceCenterGetDistributedCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(CVDeviceCenterRegisterSourceNameAsServer(center, S("sim:usb-nowhere")), kCVErrorNotConnected);

    Ref device(CVDeviceCreate(S("EchoDevice")));
    CVDeviceSetPath(device, S("sim:usb-nowhere"));
    Ref command(CVDeviceCommandCreate(S("Echo")));
    Ref receipt(CVDeviceSendCommand(device, command));
    EXPECT_EQ(CVGetLastError(), kCVErrorNotConnected);

    Ref description(CVDictionaryCreate());
    CVDictionarySetObjectForKey(description, kCVHardwarePath, S("sim:usb-nowhere"));
    EXPECT_EQ(CVDeviceBrokerAttachHardware(description), kCVErrorNotConnected);
    EXPECT_EQ(CVDeviceBrokerDetachHardware(S("sim:usb-nowhere")), kCVErrorNotConnected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

} // namespace
