// The spectrophotometer controllers against a scripted device on the
// framework's in-process centre: the handheld controller's reading of the
// instrument's revision and illumination, the settings it sends on
// connection, and the step after the cycle's check.
#include "ScriptedDevice.h"
#include "device/DeviceController.h"
#include "device/DeviceException.h"
#include "device/Devices/VuProGen2DeviceController.h"
#include "device/SpectrophotometerKeys.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CalvoraDevice;
using TestDevice::ScriptedDevice;

namespace {

// Each call gives a new path. Each test's scripted device then appears somewhere new, and appear()
// can wait until the controller's device has exactly this path rather than an earlier test's.
std::string uniquePath()
{
    static int counter = 0;
    return "/sim/usb/vupro/" + std::to_string(++counter);
}

// The keys of the "SetAttribute" commands the device received.
std::vector<std::string> attributesSet(const ScriptedDevice& device)
{
    // Keys are kept in the order received, with duplicates kept. Only "SetAttribute" commands
    // count, so other traffic the controller sends is ignored.
    std::vector<std::string> keys;
    for (const TestDevice::ReceivedCommand& command : device.received) {
        if (command.name == "SetAttribute")
            keys.push_back(command.arguments.at("key"));
    }
    return keys;
}

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The application object is made once per suite. Each test gets the factory's controller and a
// fresh scripted device, which stays invisible until appear() is called.
class VuProController : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::application<QCoreApplication>(); }

    void SetUp() override
    {
        controller = dynamic_cast<VuProGen2DeviceController*>(
            DeviceController::controllerFromFactory(CalvoraDevice::kCVDeviceIdentifierVuPro));
        ASSERT_NE(controller, nullptr);
        device = std::make_unique<ScriptedDevice>(CalvoraDevice::kCVDeviceIdentifierVuPro, uniquePath());
    }

    // turnUntil fails the test unless the controller picks up this device. settle then lets the
    // exchanges that follow the connection run before the test inspects the received commands or
    // attributes.
    void appear()
    {
        device->appear();
        ASSERT_TRUE(
            device->turnUntil([&] { return controller->device() && controller->device()->path() == device->path; }));
        device->settle();
    }

    VuProGen2DeviceController* controller = nullptr;
    std::unique_ptr<ScriptedDevice> device;
};

// Only an upper-case letter from E on counts as later: "E", "F2" and "Z" are later, but lower-case
// "e" is not. Each value is published and settled before the check.
TEST_F(VuProController, HardwareRevisionEOrLater)
{
    device->setAttribute("HWRevision", "D");
    appear();
    for (const auto& [revision, later] : std::vector<std::pair<std::string, bool>>{
             {"E", true}, {"F2", true}, {"Z", true}, {"D", false}, {"e", false}, {"", false}}) {
        device->setAttribute("HWRevision", revision);
        device->publish();
        device->settle();
        // The revision is read from the device passed in, so each republished attribute is seen.
        EXPECT_EQ(controller->isHardwareRevisionEOrLater(*controller->device()), later) << revision;
    }
}

// Attribute to mode: absent gives -1, "0" gives 2, "1" gives 0, and "2" gives -1.
TEST_F(VuProController, IlluminationModeFromTheAttribute)
{
    appear();
    EXPECT_EQ(controller->illuminationMode(), -1); // absent
    for (const auto& [value, mode] : std::vector<std::pair<std::string, int>>{{"0", 2}, {"1", 0}, {"2", -1}}) {
        device->setAttribute("IlluminationMode", value);
        device->publish();
        device->settle();
        EXPECT_EQ(controller->illuminationMode(), mode) << value;
    }
}

// For revision D with auto-calibration off, the controller sends R71456K and
// AutoCalibratesOnButtonPress on connection, but not the success-LED setting.
TEST_F(VuProController, OlderRevisionsGetTheirSettingOnConnection)
{
    device->setAttribute("HWRevision", "D");
    device->setAttribute("AutoCalibratesOnButtonPress", "false");
    appear();
    const std::vector<std::string> keys = attributesSet(*device);
    EXPECT_TRUE(contains(keys, "R71456K"));
    EXPECT_TRUE(contains(keys, "AutoCalibratesOnButtonPress"));
    EXPECT_FALSE(contains(keys, "OnMeasurementSuccessNoLedIndication"));
}

// For revision E the success-LED setting is sent and R71456K is not.
TEST_F(VuProController, LaterRevisionsTurnTheSuccessLedOff)
{
    device->setAttribute("HWRevision", "E");
    device->setAttribute("OnMeasurementSuccessNoLedIndication", "false");
    appear();
    const std::vector<std::string> keys = attributesSet(*device);
    EXPECT_FALSE(contains(keys, "R71456K"));
    EXPECT_TRUE(contains(keys, "OnMeasurementSuccessNoLedIndication"));
}

// In scanning mode, from step 201 a calibrated instrument goes on to scan measuring and an
// uncalibrated one goes back to calibration needed. setStep puts the controller back at 201 before
// each advance.
TEST_F(VuProController, TheCycleChecksCalibrationThenTheMode)
{
    device->setMode(CalvoraDevice::kCVDeviceModeScanningReflectance);
    device->setCalibrationStatus(1);
    appear();
    for (const auto& [status, next] :
         std::vector<std::pair<int, int>>{{1, SpectrophotometerController::kStepMeasuringScans},
                                          {0, SpectrophotometerController::kStepCalibrationNeeded}}) {
        device->setCalibrationStatus(status);
        device->publish();
        device->settle();
        controller->setStep(SpectrophotometerController::kStepCycleChecks, false);
        controller->advanceStep();
        EXPECT_EQ(controller->step(), next) << status;
    }
    // Step 2 holds while the instrument still needs a calibration.
    controller->advanceStep();
    EXPECT_EQ(controller->step(), SpectrophotometerController::kStepCalibrationNeeded);
    // A step the cycle does not know makes advanceStep throw DeviceException.
    controller->setStep(99, false);
    EXPECT_THROW(controller->advanceStep(), DeviceException);
}

} // namespace
