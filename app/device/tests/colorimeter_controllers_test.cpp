// The colorimeter controllers and their base against a scripted device on the
// framework's in-process centre.
#include "ScriptedDevice.h"
#include "device/DeviceController.h"
#include "device/Devices/VuD3DeviceController.h"
#include "device/Devices/VuDisplayDeviceController.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace CalvoraDevice;
using TestDevice::Reply;
using TestDevice::ScriptedDevice;
using TestDevice::xyzReply;
using Names = std::vector<std::string>;

namespace {

// Listens like the instrument model: moves the controller on from ready.
// Controllers never drop listeners, so the recorders live as long as the process.
struct Recorder : VuD3DeviceControllerListener {
    // Each step number the controller reported to this recorder, in the order it arrived.
    std::vector<int> steps;
    std::vector<int> errors;
    std::vector<std::vector<double>> xyz;
    std::vector<std::string> calibrations;
    int deviceChanges = 0;
    // When true, the recorder calls advanceStep as soon as it hears the ready step, as the
    // instrument model does, so the controller goes on to measuring. Tests that need the
    // controller to stay at ready set it to false.
    bool advanceAtReady = true;

    // Assigning a fresh Recorder also sets advanceAtReady back to true, not just the recorded
    // lists.
    void clear() { *this = Recorder(); }

    // advanceStep is called from inside the step callback, so the steps that follow can reach this
    // same recorder before this call returns.
    void deviceControllerDidChangeStep(DeviceController* controller, int step) override
    {
        steps.push_back(step);
        if (advanceAtReady && step == DeviceController::kStepReady)
            controller->advanceStep();
    }
    void deviceControllerDidReceiveMeasurement(DeviceController*, const std::vector<Measurement>& measurements) override
    {
        // Only the XYZ values of the first measurement in each delivery are kept, one entry per
        // delivery. The tests count deliveries through xyz.size().
        xyz.push_back(measurements.front().representationForColorspace("XYZ").values());
    }
    void deviceControllerDidReceiveError(DeviceController*, int code) override { errors.push_back(code); }
    void deviceControllerDidChangeDevice(DeviceController*) override { ++deviceChanges; }
    void deviceControllerDidReceiveCalibrations(DeviceController*, const std::vector<std::string>& keys) override
    {
        calibrations = keys;
    }
};

// The counter is shared by all stems, so every call gives a path never used before in the process.
// For example, "HuemaroDisplayLite" then "ready" give "/sim/usb/HuemaroDisplayLite/1" and
// "/sim/usb/ready/2".
std::string uniquePath(const char* stem)
{
    static int counter = 0;
    return std::string("/sim/usb/") + stem + "/" + std::to_string(++counter);
}

// A connected device of the controller's name, with the controller measuring.
template <typename Controller>
class ControllerTest : public ::testing::Test {
protected:
    // Runs once per suite, before any fixture of it, so the controllers and scripted devices below
    // have an application to run on.
    static void SetUpTestSuite() { TestSupport::application<QCoreApplication>(); }

    // Fetches the registered controller for the name and attaches the shared recorder, then builds
    // a device that has not appeared yet. The attributes are set before appearing, so the
    // controller sees them when it adopts the device. Adding the recorder again in each test gives
    // no second copy, as the duplicate-listener test shows.
    void setUpDevice(const std::string& name, const std::map<std::string, std::string>& attributes)
    {
        controller = dynamic_cast<Controller*>(DeviceController::controllerForIdentifier(name));
        ASSERT_NE(controller, nullptr);
        recorder.clear();
        controller->addListener(&recorder);
        device = std::make_unique<ScriptedDevice>(name, uniquePath(name.c_str()));
        for (const auto& [key, value] : attributes)
            device->setAttribute(key, value);
        // Every Measure is answered with XYZ 95, 100, 108.9 unless a test scripts another answer.
        device->answer("Measure", xyzReply(95.0, 100.0, 108.9));
    }

    void appearAndWaitForMeasuringStep()
    {
        // The steps heard while coming up are cleared after the wait, so a test sees only the
        // steps that follow its own calls.
        device->appear();
        ASSERT_TRUE(device->turnUntil([&] { return controller->step() == ColorimeterController::kStepMeasuring; }));
        recorder.steps.clear();
    }

    void TearDown() override
    {
        // Removing the device and waiting until the controller lets go means the next test adopts
        // a fresh device. advanceAtReady is restored because the static recorder outlives the
        // test.
        device.reset();
        TestDevice::turnUntil(nullptr, [&] { return !controller->device(); });
        recorder.advanceAtReady = true;
    }

    // Static because controllers never drop listeners: a recorder per test would be left dangling.
    // There is one recorder per controller type, shared by all that type's tests.
    static Recorder recorder;
    Controller* controller = nullptr;
    std::unique_ptr<ScriptedDevice> device;
};
template <typename Controller>
Recorder ControllerTest<Controller>::recorder;

class DisplayControllerTest : public ControllerTest<VuDisplayDeviceController> {
protected:
    void SetUp() override
    {
        // The instrument starts with calibration 0 active. Any SetAttribute is answered by
        // publishing ActiveCalibration 1, whatever value was asked for.
        setUpDevice("HuemaroDisplayLite", {{"ActiveCalibration", "0"}});
        Reply selected;
        selected.publish = {{"ActiveCalibration", "1"}};
        device->answer("SetAttribute", selected);
        appearAndWaitForMeasuringStep();
    }
};

class VuD3ControllerTest : public ControllerTest<VuD3DeviceController> {
protected:
    void SetUp() override
    {
        // ProductType 1 is the product this controller drives (see
        // AnotherProductOfTheNameIsNeverDriven). Any SetAttribute answer publishes "Generic Type
        // 3" as the selected key.
        setUpDevice("vud3", {{"ProductType", "1"}, {"Calibration_InternalKey", "Generic Type 9"}});
        Reply selected;
        selected.publish = {{"Calibration_InternalKey", "Generic Type 3"}};
        device->answer("SetAttribute", selected);
        appearAndWaitForMeasuringStep();
    }
};

} // namespace

// Repeated lookups of a served name give the same controller object. Lookup is case-sensitive, and
// the empty name gives nullptr.
TEST(ControllerRegistry, HandsOutOneControllerPerServedNameAndNothingElse)
{
    TestSupport::application<QCoreApplication>();
    DeviceController* display = DeviceController::controllerForIdentifier("HuemaroDisplayLite");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(DeviceController::controllerForIdentifier("HuemaroDisplayLite"), display);
    EXPECT_NE(dynamic_cast<VuDisplayDeviceController*>(display), nullptr);
    EXPECT_EQ(display->name(), "HuemaroDisplayLite");

    DeviceController* vud3 = DeviceController::controllerForIdentifier("vud3");
    EXPECT_NE(dynamic_cast<VuD3DeviceController*>(vud3), nullptr);
    EXPECT_EQ(DeviceController::controllerForIdentifier("vud3"), vud3);

    // Known instruments that this program does not drive, and unknown names.
    for (const char* other : {"Vu Pro", "VuIO", "VuKadra", "Huemaro", "huemarodisplaylite", ""})
        EXPECT_EQ(DeviceController::controllerForIdentifier(other), nullptr) << other;
}

// Controllers made directly, outside the registry, are built and destroyed within each braced
// block.
TEST(ControllerLifetime, EndingAControllerThrowsNothing)
{
    TestSupport::application<QCoreApplication>();
    EXPECT_NO_THROW({ VuDisplayDeviceController unregistered; });
    EXPECT_NO_THROW({ VuD3DeviceController unregistered; });
}

// Changed keys map to their new value, removed keys to "", and new keys to their value. Unchanged
// "a" is left out. With an empty before map, everything in after counts as new.
TEST(ChangedAttributes, ListsChangedRemovedAndNewKeys)
{
    const std::map<std::string, std::string> before{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    const std::map<std::string, std::string> after{{"a", "1"}, {"b", "20"}, {"d", "4"}};
    const std::map<std::string, std::string> expected{{"b", "20"}, {"c", ""}, {"d", "4"}};
    EXPECT_EQ(DeviceController::changedAttributes(before, after), expected);
    EXPECT_EQ(DeviceController::changedAttributes({}, after), after);
}

// A selection goes out only when the wanted matrix is non-negative and differs from the active
// one, with a missing attribute counting as different. So {"", 0} selects, {"", -1} does not, and
// {"1", 1} measures at once.
TEST_F(DisplayControllerTest, SelectsTheCalibrationOnlyWhenAnotherIsActive)
{
    struct Case {
        const char* active; // "" = the instrument has no such attribute
        int wanted;
        Names sent;
    };
    const Case cases[] = {
        {"0", 1, {"SetAttribute", "Measure"}}, {"1", 1, {"Measure"}}, {"0", 0, {"Measure"}}, {"", -1, {"Measure"}},
        {"", 0, {"SetAttribute", "Measure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("active ") + c.active + ", wanted " + std::to_string(c.wanted));
        // An empty active string stands for an instrument that lacks the attribute, so the
        // attribute is removed instead of set.
        if (*c.active)
            device->setAttribute("ActiveCalibration", c.active);
        else
            device->removeAttribute("ActiveCalibration");
        // Publishing and settling before measuring lets the controller see this case's attribute
        // first. Clearing received and xyz keeps the previous case's traffic out of the checks.
        device->publish();
        device->settle();
        device->received.clear();
        recorder.xyz.clear();

        EXPECT_TRUE(controller->measureWithCalibration(c.wanted));
        ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
        EXPECT_EQ(device->names(), c.sent);
        // When a selection is sent it comes first, and it carries the key and the wanted matrix as
        // a decimal string.
        if (c.sent.size() == 2) {
            EXPECT_EQ(device->received[0].argument("key"), "ActiveCalibration");
            EXPECT_EQ(device->received[0].argument("value"), std::to_string(c.wanted));
        }
        EXPECT_EQ(recorder.xyz[0], (std::vector<double>{95.0, 100.0, 108.9}));
        EXPECT_TRUE(recorder.errors.empty());
    }
}

TEST_F(DisplayControllerTest, AFailedMeasureIsReportedAndTheNextMeasureStillArrives)
{
    // A reply whose first field is 14 fails the measure with that code.
    device->answer("Measure", Reply{14, {}, false, {}, {}});
    ASSERT_TRUE(controller->measureWithCalibration(0));
    ASSERT_TRUE(device->turnUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_EQ(recorder.errors, std::vector<int>{14});
    // Error is the step (6) the listeners hear first, before ready (1) and measuring (3).
    EXPECT_EQ(controller->step(), DeviceController::kStepError);

    device->answer("Measure", xyzReply(1.0, 2.0, 3.0));
    ASSERT_TRUE(controller->measureWithCalibration(0));
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
    EXPECT_EQ(recorder.xyz[0], (std::vector<double>{1.0, 2.0, 3.0}));
    // From error, the next measureWithCalibration takes the controller back through ready. The
    // recorder's advance at ready brings it to measuring.
    EXPECT_EQ(controller->step(), ColorimeterController::kStepMeasuring);
    // The listeners heard the way back: error, ready, measuring.
    EXPECT_EQ(recorder.steps, (std::vector<int>{6, 1, 3}));
}

TEST_F(DisplayControllerTest, ASuccessWithoutMeasurementsIsAnErrorWithCodeZero)
{
    // Both replies have code 0 and no colours; with or without the flag, each ends as error 0 and
    // no XYZ.
    for (const Reply& reply : {Reply{0, {}, true, {}, {}}, Reply{0, {}, false, {}, {}}}) {
        recorder.errors.clear();
        device->answer("Measure", reply);
        ASSERT_TRUE(controller->measureWithCalibration(0));
        ASSERT_TRUE(device->turnUntil([&] { return !recorder.errors.empty(); }));
        EXPECT_EQ(recorder.errors, std::vector<int>{0});
        EXPECT_EQ(controller->step(), DeviceController::kStepError);
        EXPECT_TRUE(recorder.xyz.empty());
    }
}

TEST_F(DisplayControllerTest, AFailedSelectionSendsNoMeasureNowOrLater)
{
    // The failed selection (code 9) must leave nothing behind that would send Measure later.
    device->answer("SetAttribute", Reply{9, {}, false, {}, {}});
    ASSERT_TRUE(controller->measureWithCalibration(1));
    ASSERT_TRUE(device->turnUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_EQ(recorder.errors, std::vector<int>{9});
    EXPECT_EQ(controller->step(), DeviceController::kStepError);

    // A later successful selection that this controller did not ask for
    // must not fire the measurement the failed one was waiting for.
    device->answer("SetAttribute", Reply());
    // The successful selection here comes from elsewhere. The names list shows it reached the
    // instrument, yet no Measure followed.
    device->sendFromElsewhere("SetAttribute", {{"key", "ActiveCalibration"}, {"value", "1"}});
    device->settle();
    EXPECT_EQ(device->names(), (Names{"SetAttribute", "SetAttribute"}));
    EXPECT_TRUE(recorder.xyz.empty());
}

TEST_F(DisplayControllerTest, AMeasurementWhileReadyReachesNoListener)
{
    // A fresh device with advanceAtReady off leaves the controller parked at ready instead of
    // measuring.
    device.reset();
    TestDevice::turnUntil(nullptr, [&] { return controller->step() == DeviceController::kStepNoDevice; });
    recorder.advanceAtReady = false;
    device = std::make_unique<ScriptedDevice>("HuemaroDisplayLite", uniquePath("ready"));
    device->answer("Measure", xyzReply(1, 2, 3));
    device->appear();
    ASSERT_TRUE(device->turnUntil([&] { return controller->step() == DeviceController::kStepReady; }));

    // The instrument does measure (Measure is in its names), but the controller neither passes the
    // reading on nor changes step.
    device->sendFromElsewhere("Measure");
    device->settle();
    EXPECT_EQ(device->names(), Names{"Measure"});
    EXPECT_TRUE(recorder.xyz.empty());
    EXPECT_EQ(controller->step(), DeviceController::kStepReady);
}

TEST_F(DisplayControllerTest, ADeviceThatGoesAwayAndComesBackIsAdoptedAgain)
{
    // SN-0001 is the scripted device's serial; the controller forgets it on removal and reports
    // "".
    EXPECT_EQ(controller->serialNumber(), "SN-0001");
    device->goAway();
    ASSERT_TRUE(device->turnUntil([&] { return controller->step() == DeviceController::kStepNoDevice; }));
    // The removal is heard as the no-device step alone (0). While there is no device,
    // measureWithCalibration returns false.
    EXPECT_EQ(recorder.steps, std::vector<int>{0});
    EXPECT_EQ(controller->device(), nullptr);
    EXPECT_EQ(controller->serialNumber(), "");
    EXPECT_FALSE(controller->measureWithCalibration(0));

    device->appear();
    ASSERT_TRUE(device->turnUntil([&] { return controller->step() == ColorimeterController::kStepMeasuring; }));
    ASSERT_TRUE(controller->measureWithCalibration(0));
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
    EXPECT_EQ(device->names(), Names{"Measure"});
}

TEST_F(DisplayControllerTest, RemovingTheCurrentDeviceSwitchesToAnotherOfTheName)
{
    // The second device of the same name appears while the first is current, and the controller
    // keeps the first.
    ScriptedDevice second("HuemaroDisplayLite", uniquePath("second"), 7001);
    second.answer("Measure", xyzReply(4, 5, 6));
    second.appear();
    device->settle();
    recorder.deviceChanges = 0;
    ASSERT_EQ(controller->device()->path(), device->path); // the first stays current

    device->goAway();
    ASSERT_TRUE(second.turnUntil([&] { return controller->device() && controller->device()->path() == second.path; }));
    EXPECT_EQ(controller->step(), ColorimeterController::kStepMeasuring);
    // The listeners hear two device changes: one when the controller switches to the second device
    // and one for the removal of the first.
    EXPECT_EQ(recorder.deviceChanges, 2); // the switch and the removal
    ASSERT_TRUE(controller->measureWithCalibration(0));
    ASSERT_TRUE(second.turnUntil([&] { return recorder.xyz.size() == 1; }));
    EXPECT_EQ(recorder.xyz[0], (std::vector<double>{4, 5, 6}));
    // The second device is removed and settled here, because TearDown only removes the fixture's
    // own device.
    second.goAway();
    second.settle();
}

TEST_F(DisplayControllerTest, OnlyTheAnswerToTheLastCommandSentIsTaken)
{
    // With answers held, both measures are outstanding at once, and the test picks the order in
    // which their answers arrive.
    device->holdAnswers(true);
    controller->measure();
    controller->measure();
    ASSERT_TRUE(device->turnUntil([&] { return device->received.size() == 2; }));

    device->answer("Measure", xyzReply(1, 1, 1));
    // Answer 0 belongs to the first command. It is dropped because a later command is pending, and
    // only the answer to command 1 reaches the listeners.
    device->answerHeld(0); // the first answer arrives while the second is pending
    device->settle();
    EXPECT_TRUE(recorder.xyz.empty());
    device->answer("Measure", xyzReply(7, 8, 9));
    device->answerHeld(1);
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
    EXPECT_EQ(recorder.xyz[0], (std::vector<double>{7, 8, 9}));
}

// A reading that no command waits for would pass for the next patch's.
TEST_F(DisplayControllerTest, AMeasureAnswerThatNoCommandWaitsForIsDropped)
{
    // Answering the second command first leaves the first command's answer arriving when nothing
    // waits for it.
    device->holdAnswers(true);
    controller->measure();
    controller->measure();
    ASSERT_TRUE(device->turnUntil([&] { return device->received.size() == 2; }));
    device->answer("Measure", xyzReply(7, 8, 9));
    device->answerHeld(1);
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));

    // The first command's answer comes once nothing waits any more.
    device->answer("Measure", xyzReply(1, 1, 1));
    device->answerHeld(0);
    // And the answer to a measurement another part of the process asked for.
    device->holdAnswers(false);
    device->sendFromElsewhere("Measure");
    device->settle();
    // Neither the late answer nor the reading asked for elsewhere is delivered, so only the 7, 8,
    // 9 reading is recorded.
    EXPECT_EQ(recorder.xyz.size(), 1u);
}

TEST_F(DisplayControllerTest, ALaunchErrorIsReportedAndCountsAsNotConnected)
{
    // A published launch error code moves the controller to no device. It is reported once even
    // though settling may bring the status again.
    device->setAttribute("LastLaunchErrorCode", "-1020");
    device->publish();
    ASSERT_TRUE(device->turnUntil([&] { return controller->step() == DeviceController::kStepNoDevice; }));
    device->settle();
    EXPECT_EQ(recorder.errors, std::vector<int>{-1020}); // once, however often the status comes
    // measureWithCalibration then returns false and nothing is sent to the instrument.
    EXPECT_FALSE(controller->measureWithCalibration(0));
    EXPECT_TRUE(device->received.empty());
}

TEST_F(DisplayControllerTest, BaseCommandsGoOutByTheirNames)
{
    // Answers are held so that no reply changes the step while the commands go out. The test
    // checks only what was sent.
    device->holdAnswers(true);
    controller->enable();
    controller->disable();
    controller->calibrate();
    controller->calibrateBlack();
    controller->setMode("SingleEmission");
    ASSERT_TRUE(device->turnUntil([&] { return device->received.size() == 5; }));
    EXPECT_EQ(device->names(), (Names{"Enable", "Disable", "Calibrate", "CalibrateBlack", "SetMode"}));
    // setMode passes its argument under the "Mode" key.
    EXPECT_EQ(device->received[4].argument("Mode"), "SingleEmission");
}

// Every measure of this controller sends SetLed first, with these exact argument strings, and
// sends Measure only after SetLed is answered.
TEST_F(VuD3ControllerTest, FlashesTheLedBeforeEveryMeasurement)
{
    controller->measure();
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
    ASSERT_EQ(device->names(), (Names{"SetLed", "Measure"}));
    const TestDevice::ReceivedCommand& led = device->received[0];
    EXPECT_EQ(led.argument("LEDConfig"), "FLASH");
    EXPECT_EQ(led.argument("LEDOffTime"), "0");
    EXPECT_EQ(led.argument("LEDOnTime"), "0.08");
    EXPECT_EQ(led.argument("LEDRepetition"), "1");
}

TEST_F(VuD3ControllerTest, SelectsAnotherCalibrationByItsKeyThenMeasures)
{
    EXPECT_EQ(controller->calibrationKey(), "Generic Type 9");
    // Asking for the key that is already selected returns false and sends nothing at all.
    EXPECT_FALSE(controller->setCalibrationKeyAndMeasure("Generic Type 9"));
    device->settle();
    EXPECT_TRUE(device->received.empty());

    ASSERT_TRUE(controller->setCalibrationKeyAndMeasure("Generic Type 3"));
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
    // A new key goes out as SetAttribute, then the usual flash and Measure. calibrationKey follows
    // the value the instrument published.
    EXPECT_EQ(device->names(), (Names{"SetAttribute", "SetLed", "Measure"}));
    EXPECT_EQ(device->received[0].argument("key"), "Calibration_InternalKey");
    EXPECT_EQ(device->received[0].argument("value"), "Generic Type 3");
    EXPECT_EQ(controller->calibrationKey(), "Generic Type 3");
}

TEST_F(VuD3ControllerTest, AFailedFlashSendsNoMeasureNowOrLater)
{
    // The SetLed failure code 14 is reported. The Measure that would have followed is dropped, not
    // left pending.
    device->answer("SetLed", Reply{14, {}, false, {}, {}});
    controller->measure();
    ASSERT_TRUE(device->turnUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_EQ(recorder.errors, std::vector<int>{14});

    device->answer("SetLed", Reply());
    // A successful SetLed from elsewhere must not release that dropped Measure.
    device->sendFromElsewhere("SetLed");
    device->settle();
    EXPECT_EQ(device->names(), (Names{"SetLed", "SetLed"}));

    // The next measurement goes through in full.
    controller->measure();
    ASSERT_TRUE(device->turnUntil([&] { return recorder.xyz.size() == 1; }));
    // The third SetLed and the Measure come from the new measure. The names list keeps the two
    // earlier SetLed commands too.
    EXPECT_EQ(device->names(), (Names{"SetLed", "SetLed", "SetLed", "Measure"}));
}

TEST_F(VuD3ControllerTest, PassesOnTheStoredCalibrationsWithATypeAndAKey)
{
    Reply list;
    // Only rows with both a Type and an InternalKey and a non-negative Type are passed on, in
    // order. Here that is "Generic Type 3" (3) and "Factory" (0); "Broken" (-1) and the two
    // incomplete rows are dropped.
    list.table = {{{"Type", "3"}, {"InternalKey", "Generic Type 3"}},
                  {{"Type", "-1"}, {"InternalKey", "Broken"}},
                  {{"Type", "0"}, {"InternalKey", "Factory"}},
                  {{"InternalKey", "No type"}},
                  {{"Type", "4"}}};
    device->answer("GetCalibrations", list);
    device->sendFromElsewhere("GetCalibrations");
    ASSERT_TRUE(device->turnUntil([&] { return !recorder.calibrations.empty(); }));
    EXPECT_EQ(recorder.calibrations, (Names{"Generic Type 3", "Factory"}));
}

// ProductType 2 under the same name: the controller holds the device (device() is set) but never
// leaves the no-device step.
TEST_F(VuD3ControllerTest, AnotherProductOfTheNameIsNeverDriven)
{
    device.reset();
    TestDevice::turnUntil(nullptr, [&] { return controller->step() == DeviceController::kStepNoDevice; });
    device = std::make_unique<ScriptedDevice>("vud3", uniquePath("vud3-other"));
    device->setAttribute("ProductType", "2");
    device->appear();
    device->settle();
    EXPECT_EQ(controller->step(), DeviceController::kStepNoDevice);
    EXPECT_NE(controller->device(), nullptr);
}

// A new listener is told the current step once, at the time it is added. Adding the same listener
// again, or nullptr, tells no one, and listeners already added hear nothing.
TEST_F(DisplayControllerTest, ANewListenerAloneLearnsTheCurrentStepOnce)
{
    // Listeners stay with the controller for good, so these live as long as the process.
    static Recorder whileConnected;
    static Recorder whileGone;
    whileConnected.advanceAtReady = whileGone.advanceAtReady = false;

    controller->addListener(&whileConnected);
    controller->addListener(&whileConnected);
    controller->addListener(nullptr);
    // Measuring is step 3. After the device leaves, a newly added listener learns 0, while the
    // fixture's recorder stays silent.
    EXPECT_EQ(whileConnected.steps, std::vector<int>{3});

    device->goAway();
    ASSERT_TRUE(device->turnUntil([&] { return !controller->device(); }));
    recorder.steps.clear();
    controller->addListener(&whileGone);
    EXPECT_EQ(whileGone.steps, std::vector<int>{0});
    EXPECT_TRUE(recorder.steps.empty());
}
