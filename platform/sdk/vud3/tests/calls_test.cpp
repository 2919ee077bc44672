// The SDK calls as a plug-in makes them: enumeration, opening, identity,
// settings and measuring, with the screen colour supplied by the test.
#include "sdk_fixture.h"

#include "sim/virtual_card.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

TEST_F(Vud3Sdk, EnumeratesTheAttachedVud3InstrumentsOfTheSimulation)
{
    // Only the attached instruments count: the fixture's simulation also declares one detached
    // instrument, which enumeration leaves out.
    ASSERT_EQ(vud3GetNumberOfDevices(), 2u);
    vud3Handle first = 0, second = 0;
    ASSERT_EQ(vud3GetDeviceHandle(0, &first), VUD3_SUCCESS);
    ASSERT_EQ(vud3GetDeviceHandle(1, &second), VUD3_SUCCESS);
    // Zero is never handed out as a handle, and the SDK refuses it as an invalid handle.
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    char path[VUD3_DEVICE_PATH_SIZE] = {};
    ASSERT_EQ(vud3FuncGetDevicePath(first, path, sizeof path), VUD3_SUCCESS);
    EXPECT_STREQ(path, closedPath);
    ASSERT_EQ(vud3FuncGetDevicePath(second, path, sizeof path), VUD3_SUCCESS);
    EXPECT_STREQ(path, openPath);

    vud3Handle none = 0;
    // Index 2 is one past the two devices, so it answers no device. A null output pointer is
    // reported as a separate error.
    EXPECT_EQ(vud3GetDeviceHandle(2, &none), VUD3_ERR_NO_DEVICE);
    EXPECT_EQ(vud3GetDeviceHandle(0, nullptr), VUD3_ERR_NULL_POINTER);
    // Eight bytes cannot hold "sim:usb-1-2" (11 characters plus the terminator), so the path call
    // refuses the buffer instead of cutting the path, and the buffer stays an empty string.
    char small[8] = {};
    EXPECT_EQ(vud3FuncGetDevicePath(first, small, sizeof small), VUD3_ERR_INVALID_ARGUMENT);
    EXPECT_STREQ(small, "");
}

TEST_F(Vud3Sdk, RefusesCallsOutsideTheLibrarysLifetimeAndUnknownHandles)
{
    // The sentinel 7 shows that a refused call leaves its output untouched.
    uint8_t position = 7;
    EXPECT_EQ(vud3ReadDiffuserPosition(0, &position), VUD3_ERR_INVALID_HANDLE);
    EXPECT_EQ(position, 7);
    // A nonzero value that enumeration never returned is refused in the same way as 0.
    EXPECT_EQ(vud3ReadDiffuserPosition(0x5d300000u, &position), VUD3_ERR_INVALID_HANDLE);

    // The device is enumerated but not opened yet, so reading and closing both answer not open.
    const vud3Handle handle = handleOf(closedPath);
    EXPECT_EQ(vud3ReadDiffuserPosition(handle, &position), VUD3_ERR_DEVICE_NOT_OPEN);
    EXPECT_EQ(vud3DeviceClose(handle), VUD3_ERR_DEVICE_NOT_OPEN);

    // After QuickOpen, the first vud3DeviceOpen still succeeds and only a repeated one warns that
    // the device is already open.
    ASSERT_EQ(vud3DeviceQuickOpen(handle), VUD3_SUCCESS);
    EXPECT_EQ(vud3DeviceOpen(handle), VUD3_SUCCESS);
    EXPECT_EQ(vud3DeviceOpen(handle), VUD3_WARN_ALREADY_OPEN);
    // One close undoes both opens, so reads are refused again afterwards.
    EXPECT_EQ(vud3DeviceClose(handle), VUD3_SUCCESS);
    EXPECT_EQ(vud3ReadDiffuserPosition(handle, &position), VUD3_ERR_DEVICE_NOT_OPEN);

    // After vud3Destroy the count drops to 0, and calls with a formerly valid handle answer not
    // initialised rather than invalid handle.
    ASSERT_EQ(vud3Destroy(), VUD3_SUCCESS);
    EXPECT_EQ(vud3GetNumberOfDevices(), 0u);
    EXPECT_EQ(vud3DeviceQuickOpen(handle), VUD3_ERR_NOT_INITIALIZED);
    vud3Handle any = 0;
    EXPECT_EQ(vud3GetDeviceHandle(0, &any), VUD3_ERR_NOT_INITIALIZED);
}

TEST_F(Vud3Sdk, ADeviceUnpluggedWhileOpenAnswersNoDevice)
{
    const vud3Handle handle = opened(closedPath);
    // The instrument vanishes under an open handle. The handle is still recognised but answers no
    // device, and enumeration shrinks from 2 to 1.
    vud3sim::removeDevice(closedPath);
    uint8_t position = 0;
    EXPECT_EQ(vud3ReadDiffuserPosition(handle, &position), VUD3_ERR_NO_DEVICE);
    EXPECT_EQ(vud3GetNumberOfDevices(), 1u);
}

TEST_F(Vud3Sdk, ReportsSerialNumberAndDeviceInformation)
{
    char serial[VUD3_SERIAL_NUMBER_SIZE] = {};
    // Each opened() call quick-opens a different device, so both instruments are open for the rest
    // of the test.
    ASSERT_EQ(vud3GetSerialNumber(opened(closedPath), serial), VUD3_SUCCESS);
    EXPECT_STREQ(serial, "V3-000001");

    vud3DeviceInfo info;
    ASSERT_EQ(vud3GetDeviceInfo(opened(openPath), &info), VUD3_SUCCESS);
    EXPECT_STREQ(info.productName, "Huemaro Display");
    EXPECT_EQ(info.productType, 2);
    EXPECT_STREQ(info.firmwareVersion, "1.04");
    EXPECT_STREQ(info.firmwareDate, "2012-03-19");
}

TEST_F(Vud3Sdk, CutsOverlongTextsToTheirBuffers)
{
    // The added device carries a 400-character serial and a 40-character product name, both longer
    // than the SDK's fixed buffers.
    vud3sim::Device device;
    device.path = "sim:long";
    device.serial = std::string(400, 's');
    device.productName = std::string(40, 'p');
    vud3sim::addDevice(device);

    // One byte past the serial buffer must stay untouched.
    char serial[VUD3_SERIAL_NUMBER_SIZE + 1];
    // The 'x' filler makes every byte the call writes visible, including a terminator written one
    // byte too far.
    std::memset(serial, 'x', sizeof serial);
    const vud3Handle handle = opened("sim:long");
    ASSERT_EQ(vud3GetSerialNumber(handle, serial), VUD3_SUCCESS);
    // The serial is cut to VUD3_SERIAL_NUMBER_SIZE - 1 characters plus its terminator, which fills
    // the buffer exactly.
    EXPECT_EQ(std::strlen(serial), VUD3_SERIAL_NUMBER_SIZE - 1u);
    EXPECT_EQ(serial[VUD3_SERIAL_NUMBER_SIZE], 'x');

    vud3DeviceInfo info;
    ASSERT_EQ(vud3GetDeviceInfo(handle, &info), VUD3_SUCCESS);
    // The product name is cut the same way, to VUD3_INFO_TEXT_SIZE - 1 characters.
    EXPECT_EQ(std::strlen(info.productName), VUD3_INFO_TEXT_SIZE - 1u);
}

TEST_F(Vud3Sdk, KeepsLedSettingsModeAndTimes)
{
    const vud3Handle handle = opened(closedPath);
    // The arguments are config, offTime, onTime and repetition, in that order, as the call log
    // names them.
    ASSERT_EQ(vud3SetLEDControl(handle, VUD3_LED_PULSE, 7.5, 1.4, 128), VUD3_SUCCESS);
    int config = -1;
    double off = 0, on = 0;
    uint8_t repetition = 0;
    ASSERT_EQ(vud3GetLEDControlSettings(handle, &config, &off, &on, &repetition), VUD3_SUCCESS);
    EXPECT_EQ(config, VUD3_LED_PULSE);
    // Exact equality holds because the times come back exactly as they were set.
    EXPECT_EQ(off, 7.5);
    EXPECT_EQ(on, 1.4);
    EXPECT_EQ(repetition, 128);
    // A negative off time is refused, and the simulated device keeps the earlier pulse setting, so
    // a failed set changes nothing.
    EXPECT_EQ(vud3SetLEDControl(handle, VUD3_LED_FLASH, -1.0, 1.0, 1), VUD3_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vud3sim::device(closedPath)->led.config, VUD3_LED_PULSE);

    int mode = -1;
    ASSERT_EQ(vud3GetMeasurementMode(handle, &mode), VUD3_SUCCESS);
    // A freshly opened device starts in VUD3_MODE_LCD.
    EXPECT_EQ(mode, VUD3_MODE_LCD);
    EXPECT_EQ(vud3SetMeasurementMode(handle, VUD3_MODE_LCD_SIM_FIXED), VUD3_SUCCESS);
    EXPECT_EQ(vud3SetMeasurementMode(handle, 7), VUD3_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vud3SetMeasurementMode(handle, -1), VUD3_ERR_INVALID_ARGUMENT);
    ASSERT_EQ(vud3GetMeasurementMode(handle, &mode), VUD3_SUCCESS);
    EXPECT_EQ(mode, VUD3_MODE_LCD_SIM_FIXED);

    double value = 0.0;
    EXPECT_EQ(vud3SetIntegrationTime(handle, 12.5), VUD3_SUCCESS);
    // A zero integration time is refused, and the earlier 12.5 stays.
    EXPECT_EQ(vud3SetIntegrationTime(handle, 0.0), VUD3_ERR_INVALID_ARGUMENT);
    ASSERT_EQ(vud3GetIntegrationTime(handle, &value), VUD3_SUCCESS);
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(vud3SetTargetLCDTime(handle, 2.25), VUD3_SUCCESS);
    ASSERT_EQ(vud3GetTargetLCDTime(handle, &value), VUD3_SUCCESS);
    EXPECT_EQ(value, 2.25);

    // The path reaches the simulated device verbatim, trailing slash included; a null path is
    // refused.
    EXPECT_EQ(vud3SetSupportFilePath(handle, "/opt/plugins/Calibrations/"), VUD3_SUCCESS);
    EXPECT_EQ(vud3sim::device(closedPath)->supportPath, "/opt/plugins/Calibrations/");
    EXPECT_EQ(vud3SetSupportFilePath(handle, nullptr), VUD3_ERR_NULL_POINTER);
}

TEST_F(Vud3Sdk, FollowsTheDiffuser)
{
    uint8_t position = 9;
    // The closed instrument reports 0 (diffuser away) and the open one reports 1.
    ASSERT_EQ(vud3ReadDiffuserPosition(opened(closedPath), &position), VUD3_SUCCESS);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(vud3ReadDiffuserPosition(opened(openPath), &position), VUD3_SUCCESS);
    EXPECT_EQ(position, 1);
    // Calling opened() again on an already open device expects QuickOpen to succeed once more;
    // only the diffuser change turns the reading to 0.
    vud3sim::setDiffuser(openPath, false);
    ASSERT_EQ(vud3ReadDiffuserPosition(opened(openPath), &position), VUD3_SUCCESS);
    EXPECT_EQ(position, 0);
}

using Vud3Measuring = Vud3Sdk;

TEST_F(Vud3Measuring, MeasuresTheDisplayedColourThroughRampAndModel)
{
    const vud3Handle handle = opened(closedPath);
    // The colour is given to the simulation, not drawn on an X screen. expectReading allows a
    // relative error of only 1e-9 against the noise-free prediction.
    vud3sim::setDisplayedRgb(closedPath, {200, 120, 40});
    const huemaro::sim::Xyz expected = predicted(200, 120, 40);
    expectReading(handle, expected);

    // Halving the red ramp in the virtual card lowers what the sensor sees.
    auto simulation = huemaro::sim::Simulation::fromEnvironment();
    // ramp[0] is the red channel. Halving each of its 256 entries in card 0 changes both the
    // prediction and the reading.
    huemaro::sim::Ramp ramp = huemaro::sim::identityRamp();
    for (uint16_t& level : ramp[0])
        level /= 2;
    simulation->card().setRamp(0, ramp);
    const huemaro::sim::Xyz dimmer = predicted(200, 120, 40);
    EXPECT_LT(dimmer.X, expected.X);
    expectReading(handle, dimmer);
    // The identity ramp is restored because the card belongs to the simulation, not to the
    // fixture, and later tests would otherwise see the halved red.
    simulation->card().setRamp(0, huemaro::sim::identityRamp());
}

TEST_F(Vud3Measuring, WithoutAScreenToReadTheMeasurementFails)
{
    // No X server in this test and no colour given: the sensor sees nothing.
    vud3XYZ xyz{};
    EXPECT_EQ(vud3MeasureXYZ(opened(closedPath), &xyz), VUD3_ERR_MEASUREMENT_FAILED);

    // Even with white displayed, a device added with nothing but a path gives no measurement.
    vud3sim::Device nowhere;
    nowhere.path = "sim:nowhere";
    vud3sim::addDevice(nowhere);
    vud3sim::setDisplayedRgb("sim:nowhere", {255, 255, 255});
    EXPECT_EQ(vud3MeasureXYZ(opened("sim:nowhere"), &xyz), VUD3_ERR_MEASUREMENT_FAILED);
}

TEST_F(Vud3Measuring, ScriptedReadingsComeFirstThenTheScreenAgain)
{
    const vud3Handle handle = opened(closedPath);
    vud3sim::setDisplayedRgb(closedPath, {255, 255, 255});
    // Scripted readings queue in order, and each measurement takes one before the screen is read
    // again.
    vud3sim::scriptXYZ(closedPath, 1.0, 2.0, 3.0);
    vud3sim::scriptXYZ(closedPath, 4.0, 5.0, 6.0);
    vud3XYZ xyz{};
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    EXPECT_EQ(xyz.Y, 2.0);
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    EXPECT_EQ(xyz.Y, 5.0);
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    // The third reading is the displayed white, whose Y in the fixture's simulation is 160.
    EXPECT_NEAR(xyz.Y, 160.0, 1e-9);
}

// Readings the simulation file gives its instrument come first, as scripted
// ones do; then the instrument reads the screen.
TEST(Vud3SimulationFile, ReadingsOfTheFileComeFirst)
{
    // The temporary ofstream flushes and closes at the end of the statement, so the file is
    // complete before vud3Initialize reads it.
    const std::string file = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/readings.json";
    std::ofstream(file) << R"({"displays": [{"rect": {"width": 10, "height": 10}}],
        "instruments": [{"kind": "vud3", "hardwarePath": "sim:desk", "display": 0,
                         "readings": [[0.4, 0.42, 0.45], [0.41, 0.43, 0.46]]}]})";
    setenv("HUEMARO_SIMULATION", file.c_str(), 1);
    // This test has no fixture, so it resets the simulation and initialises the library itself,
    // loading this file in place of the fixture's.
    vud3sim::reset();
    ASSERT_EQ(vud3Initialize(), VUD3_SUCCESS);
    vud3Handle handle = 0;
    ASSERT_EQ(vud3GetDeviceHandle(0, &handle), VUD3_SUCCESS);
    ASSERT_EQ(vud3DeviceQuickOpen(handle), VUD3_SUCCESS);
    vud3sim::setDisplayedRgb("sim:desk", {255, 255, 255});
    vud3XYZ xyz{};
    // The expected values are the middle components (Y) of the file's two reading triples, taken
    // in file order.
    for (const double expectedY : {0.42, 0.43}) {
        ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
        EXPECT_EQ(xyz.Y, expectedY);
    }
    ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
    EXPECT_GT(xyz.Y, 10.0); // the white screen
    // Without a fixture, TearDown does not run, so the library is destroyed here.
    vud3Destroy();
}

TEST_F(Vud3Measuring, ReadsTheSimulationsAmbientLight)
{
    // The open instrument's simulation entry fails its first two readings.
    const vud3Handle handle = opened(openPath);
    vud3AmbientReading reading{};
    // Each failing call uses up one of the entry's two failures; the third call returns the
    // simulation's ambient light.
    EXPECT_EQ(vud3MeasureAmbient(handle, &reading), -601);
    EXPECT_EQ(vud3MeasureAmbient(handle, &reading), -601);
    ASSERT_EQ(vud3MeasureAmbient(handle, &reading), VUD3_SUCCESS);
    EXPECT_EQ(reading.lux, 240.0);
    EXPECT_EQ(reading.x, 0.4476);
    EXPECT_EQ(reading.y, 0.4074);

    // A scripted ambient reading takes precedence over the simulation's own value.
    vud3sim::scriptAmbient(openPath, 12.0, 0.31, 0.33);
    ASSERT_EQ(vud3MeasureAmbient(handle, &reading), VUD3_SUCCESS);
    EXPECT_EQ(reading.lux, 12.0);
    EXPECT_EQ(reading.x, 0.31);
}

} // namespace
