// The control interface: injected faults, the call log, devices coming and
// going, and a test steering an SDK that runs in another process.
#include "sdk_fixture.h"

#include "sim/simulation.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Vud3Control = Vud3Sdk;

TEST_F(Vud3Control, FaultsFailTheNamedCallOnceOrUntilCleared)
{
    const vud3Handle handle = opened(closedPath);
    const vud3Handle other = opened(openPath);
    vud3sim::setDisplayedRgb(closedPath, {128, 128, 128});
    vud3XYZ xyz{};

    // A Once fault returns the injected status unchanged on the first call, and the next call
    // succeeds.
    vud3sim::injectFault("vud3MeasureXYZ", 80, vud3sim::Repeat::Once);
    EXPECT_EQ(vud3MeasureXYZ(handle, &xyz), 80);
    EXPECT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);

    // A fault bound to openPath fails only calls on that device, and Always keeps failing until
    // clearFaults.
    vud3sim::injectFault("vud3ReadDiffuserPosition", -714, vud3sim::Repeat::Always, openPath);
    uint8_t position = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vud3ReadDiffuserPosition(other, &position), -714);
    EXPECT_EQ(vud3ReadDiffuserPosition(handle, &position), VUD3_SUCCESS);
    vud3sim::clearFaults();
    EXPECT_EQ(vud3ReadDiffuserPosition(other, &position), VUD3_SUCCESS);

    // Library-wide calls fail too.
    vud3sim::injectFault("vud3Initialize", 16, vud3sim::Repeat::Once);
    // A fault without a path also fails library-wide calls.
    EXPECT_EQ(vud3Initialize(), 16);
}

TEST_F(Vud3Control, LogsEveryCallWithItsArgumentsAndStatus)
{
    // The log is cleared first so that its last entries come from this test.
    vud3sim::clearCallLog();
    const vud3Handle handle = opened(closedPath);
    vud3SetLEDControl(handle, 3, 7.5, 1.4, 128);
    uint8_t position = 0;
    vud3ReadDiffuserPosition(0, &position);

    const std::vector<vud3sim::CallRecord> log = vud3sim::callLog();
    ASSERT_GE(log.size(), 3u);
    // The LED call is second to last; the read with handle 0 comes last.
    const vud3sim::CallRecord& led = log[log.size() - 2];
    EXPECT_EQ(led.function, "vud3SetLEDControl");
    EXPECT_EQ(led.path, closedPath);
    // Arguments are logged as name=value pairs in parameter order.
    EXPECT_EQ(led.arguments, "config=3 offTime=7.5 onTime=1.4 repetition=128");
    EXPECT_EQ(led.status, 0);
    EXPECT_EQ(log.back().function, "vud3ReadDiffuserPosition");
    // A call on handle 0 has no device path, and it is logged with its failure status all the
    // same.
    EXPECT_EQ(log.back().path, "");
    EXPECT_EQ(log.back().status, VUD3_ERR_INVALID_HANDLE);

    vud3sim::clearCallLog();
    EXPECT_TRUE(vud3sim::callLog().empty());
}

TEST_F(Vud3Control, DevicesComeAndGoAtTheirPaths)
{
    EXPECT_FALSE(vud3sim::device("sim:usb-1-4")); // declared detached
    vud3sim::Device added;
    added.path = "sim:usb-2-1";
    added.serial = "V3-9";
    // A new path is appended, so the count goes from 2 to 3 and the device lands last in
    // devices().
    vud3sim::addDevice(added);
    ASSERT_EQ(vud3GetNumberOfDevices(), 3u);
    EXPECT_EQ(vud3sim::devices().back().serial, "V3-9");

    added.serial = "V3-10";
    // Adding again at an existing path replaces that device in place; it does not add a fourth.
    vud3sim::addDevice(added);
    EXPECT_EQ(vud3GetNumberOfDevices(), 3u);
    EXPECT_EQ(vud3sim::device("sim:usb-2-1")->serial, "V3-10");

    vud3sim::removeDevice(closedPath);
    vud3sim::removeDevice(openPath);
    ASSERT_EQ(vud3GetNumberOfDevices(), 1u);
    EXPECT_EQ(handleOf("sim:usb-2-1") != 0, true);

    // Control calls throw for a path that is no longer present and for a device without a path.
    EXPECT_THROW(vud3sim::setDiffuser(closedPath, true), std::invalid_argument);
    EXPECT_THROW(vud3sim::addDevice(vud3sim::Device()), std::invalid_argument);

    // reset restores the two attached devices of the file and drops the added one.
    vud3sim::reset();
    EXPECT_EQ(vud3GetNumberOfDevices(), 2u);
}

TEST_F(Vud3Control, SteersAnSdkInAnotherProcess)
{
    vud3sim::clearCallLog();
    // Set up in the parent before the fork. The child destroys and reinitialises its library, yet
    // it must still see this diffuser and fault.
    vud3sim::setDiffuser(closedPath, true);
    vud3sim::injectFault("vud3MeasureXYZ", -600, vud3sim::Repeat::Once, closedPath);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code: 0 when the child saw what the parent set up.
        vud3Destroy();
        vud3Initialize();
        const vud3Handle handle = handleOf(closedPath);
        uint8_t position = 0;
        vud3XYZ xyz{};
        const bool seen = vud3DeviceQuickOpen(handle) == VUD3_SUCCESS
                          && vud3ReadDiffuserPosition(handle, &position) == VUD3_SUCCESS && position == 1
                          && vud3MeasureXYZ(handle, &xyz) == -600
                          && vud3SetLEDControl(handle, 1, 0.5, 0.5, 3) == VUD3_SUCCESS;
        // _exit skips the atexit and test-framework teardown that the child inherited from the
        // parent.
        _exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The child's config 1 is read here as VUD3_LED_FLASH. A forked copy of memory could not carry
    // this back, so the setting went through the shared simulation state.
    EXPECT_EQ(vud3sim::device(closedPath)->led.config, VUD3_LED_FLASH);
    bool measured = false;
    // The whole log is searched, so the test does not depend on where the child's entry lands.
    for (const vud3sim::CallRecord& call : vud3sim::callLog())
        measured |= call.function == "vud3MeasureXYZ" && call.status == -600;
    EXPECT_TRUE(measured);
}

TEST_F(Vud3Control, AGateHoldsACallUntilReleased)
{
    const vud3Handle handle = opened(closedPath);
    vud3sim::scriptXYZ(closedPath, 1.0, 2.0, 3.0);
    vud3sim::holdCalls("vud3MeasureXYZ", closedPath);
    // Before any call is made, a short wait finds nothing held.
    EXPECT_FALSE(vud3sim::waitForHeldCall("vud3MeasureXYZ", 20));

    vud3XYZ xyz{};
    std::atomic<int> status{1};
    std::thread measuring([&] { status = vud3MeasureXYZ(handle, &xyz); });
    ASSERT_TRUE(vud3sim::waitForHeldCall("vud3MeasureXYZ", 10000));

    // Meanwhile the instrument changes and other calls go through.
    vud3sim::setDiffuser(closedPath, true);
    uint8_t position = 0;
    // While one call on the device is held, other calls on the same device still go through.
    EXPECT_EQ(vud3ReadDiffuserPosition(handle, &position), VUD3_SUCCESS);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(status, 1);

    // Once released, the held call returns the scripted reading, not the screen's.
    vud3sim::releaseCalls("vud3MeasureXYZ");
    measuring.join();
    EXPECT_EQ(status, VUD3_SUCCESS);
    EXPECT_EQ(xyz.Y, 2.0);
}

TEST_F(Vud3Control, AnUnreadableSimulationFailsCallsWithoutLockingUp)
{
    const std::string broken = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/broken.json";
    std::ofstream(broken) << "{ \"displays\": [";
    setenv("HUEMARO_SIMULATION", broken.c_str(), 1);
    // The truncated JSON fails initialisation with an internal error and leaves no devices, and
    // the control interface throws instead of blocking.
    EXPECT_EQ(vud3Initialize(), VUD3_ERR_INTERNAL);
    EXPECT_EQ(vud3GetNumberOfDevices(), 0u);
    EXPECT_THROW(vud3sim::devices(), huemaro::sim::SimulationError);

    // Pointing back at the fixture's file lets the library initialise again without a destroy in
    // between.
    setenv("HUEMARO_SIMULATION", simulationFile().c_str(), 1);
    EXPECT_EQ(vud3Initialize(), VUD3_SUCCESS);
    EXPECT_EQ(vud3GetNumberOfDevices(), 2u);
}

} // namespace
