// The broker attaches the simulation's instruments when it starts and runs the
// module whose properties match each one.
#include <filesystem>
#include <fstream>

#include "BrokerTestSupport.h"

using namespace cvtest;

namespace {

namespace fs = std::filesystem;

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

// The simulation's instrument at sim:usb-1-4 must be served by the Echo plug-in, because the
// sidecar JSON written below gives that plug-in the vendor ID, product ID and class the broker
// matches against.
TEST(BrokerSimulation, TheSimulationsColorimeterGetsTheModuleOfItsClass)
{
    // The echo plug-in deployed for the simulated colorimeter's class.
    const fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / "plugins";
    // Called before copy_file, so that the target folder exists; without a flag, copy_file throws
    // if the file is already there.
    fs::create_directories(folder);
    fs::copy_file(fs::path(ECHO_PLUGIN_DIR) / "EchoDevice.cvdevice", folder / "EchoDevice.cvdevice");
    // The sidecar sits next to the module and carries the properties that select the module for an
    // instrument.
    std::ofstream(folder / "EchoDevice.cvdevice.json")
        << R"({"CVPluginDeviceName": "EchoDevice", "CVDevicePluginVendorID": 12092,)"
        << R"( "CVDevicePluginProductID": 8200, "CVDevicePluginDeviceClassx64": "vud3"})";
    // The third argument, 1, replaces any value already set in the process.
    setenv("CVDEVICE_PLUGIN_PATH", folder.c_str(), 1);
    const std::string simulation = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/default.json";
    setenv("HUEMARO_SIMULATION", simulation.c_str(), 1);

    EchoClient client;
    const std::string path = "sim:usb-1-4";
    // The streamed text is reported only when no host connects for the path before waitFor gives
    // up.
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); })) << "the simulated colorimeter has no host";
    CVDeviceRef device = CVDeviceCenterGetDeviceByPath(CVDeviceCenterGetDistributedCenter(), S(path.c_str()));
    // The serial number is the one the simulation gives the instrument.
    EXPECT_EQ(text(CVDeviceGetSerialNumber(device)), "V3-104857");
    // The Echo plug-in returns the code it was sent, so 1 comes back.
    EXPECT_EQ(client.echo(path, 1, "simulated").code, 1);
    // Detaching, then waiting for the device to be gone, ends the host before the test returns.
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

} // namespace
