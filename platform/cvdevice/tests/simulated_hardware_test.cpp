// The simulation's instruments appear as attached hardware.
#include <cstdlib>
#include <string>

#include "TestSupport.h"

using namespace cvtest;

namespace {

TEST(SimulatedHardware, InstrumentsOfTheSimulationFileAreAttached)
{
    std::string file = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/default.json";
    // The variable is set before the attached devices are copied, which the test expects to make
    // the file's instruments appear.
    setenv("HUEMARO_SIMULATION", file.c_str(), 1);
    Ref attached(CVHardwareCopyAttachedDevices());
    ASSERT_GE(CVArrayGetCount(attached), 1u);
    CVHardwareDeviceRef first = CVArrayGetValueAtIndex(attached, 0);
    // The first instrument's path, class and IDs come from the simulation file.
    EXPECT_EQ(text(CVHardwareDeviceGetPath(first)), "sim:usb-1-4");
    EXPECT_EQ(text(CVHardwareDeviceGetDeviceClass(first)), "vud3");
    EXPECT_EQ(CVHardwareDeviceGetProductID(first), 8200);
    EXPECT_EQ(CVHardwareDeviceGetVendorID(first), 0x2F3C);
}

} // namespace
