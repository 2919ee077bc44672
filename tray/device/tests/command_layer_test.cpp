// The command layer against instruments served in this process, with the
// layer's time-outs on a virtual clock.
#include "device/BrumoSDKWrapperBase.h"
#include "device/CVMeasurementSetWrapper.h"
#include "device/DeviceClock.h"
#include "TestInstrument.h"
#include "device/VuD3SDKWrapper.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh layer whose time-outs run on the member clock, plus one "vud3" instrument
// served in this process; the layer's error codes, sets and set types are collected here in
// arrival order.
class CommandLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTestApplication();
        // The clock is installed before the layer is built, so every time-out the layer starts is
        // measured on this virtual clock and moves only through `advance`.
        setDeviceClock(&clock);
        layer = std::make_unique<VuD3SDKWrapper>(nullptr, nullptr, clientCentre());
        // Tests compare the whole `errors` vector, so both how many codes arrive and in what order
        // matter.
        QObject::connect(layer.get(), &BrumoSDKWrapperBase::sgMeasurementError,
                         [this](int code) { errors.push_back(code); });
        QObject::connect(layer.get(), &BrumoSDKWrapperBase::sgMeasurementSetReceived,
                         [this](ICVMeasurementSetWrapper* set, MeasurementDevice type) {
                             // Wrapping the raw pointer in a `unique_ptr` makes the fixture delete
                             // each received set when it is destroyed.
                             sets.emplace_back(set);
                             setTypes.push_back(type);
                         });
    }
    void TearDown() override
    {
        // The layer goes first and pending events are delivered while the clock is still
        // installed; the clock is removed last, so nothing points at the member once the fixture
        // is destroyed.
        layer.reset();
        pumpFramework();
        setDeviceClock(nullptr);
    }

    void registerLayer()
    {
        // Until `registerObservers` runs, the layer knows no device and only queues commands, as
        // the first test shows.
        layer->registerObservers();
        pumpFramework();
    }

    // Moves virtual time on and lets the framework deliver what that sent.
    void advance(qint64 milliseconds)
    {
        clock.advance(milliseconds);
        pumpFramework();
    }

    VirtualDeviceClock clock;
    TestInstrument colorimeter{"vud3", "sim:tray-layer-7"};
    std::unique_ptr<VuD3SDKWrapper> layer;
    std::vector<int> errors;
    std::vector<std::unique_ptr<ICVMeasurementSetWrapper>> sets;
    std::vector<MeasurementDevice> setTypes;
};

TEST_F(CommandLayer, BeforeRegisteringNothingIsFoundAndCommandsWaitForTheDevice)
{
    EXPECT_FALSE(layer->isAvailable(DisplayColorimeter));
    EXPECT_FALSE(layer->isEnabled(DisplayColorimeter));
    EXPECT_FALSE(layer->isConnected(DisplayColorimeter));
    EXPECT_EQ(layer->calibrationStatus(DisplayColorimeter), 0);
    EXPECT_EQ(layer->mode(DisplayColorimeter), QString());
    EXPECT_TRUE(layer->getModes(DisplayColorimeter).isEmpty());
    EXPECT_EQ(layer->serialNumber(DisplayColorimeter), QString());
    // `true` here means the command was accepted into the queue, not that it was sent;
    // `received()` stays empty until registration.
    EXPECT_TRUE(layer->enable(DisplayColorimeter));
    pumpFramework();
    EXPECT_TRUE(colorimeter.received().empty());

    // Once the device is known the queued command goes out.
    registerLayer();
    EXPECT_TRUE(layer->isConnected(DisplayColorimeter));
    EXPECT_EQ(layer->serialNumber(DisplayColorimeter), QStringLiteral("T-0001"));
    EXPECT_EQ(colorimeter.names(), Names{"Enable"});
}

// `SetMode` and `Calibrate` share one type, so `Calibrate` must wait until the first command has
// an answer.
TEST_F(CommandLayer, OneCommandPerTypeIsInFlight)
{
    registerLayer();
    layer->setMode(QStringLiteral("SingleAmbientLight"), DisplayColorimeter);
    layer->calibrate(DisplayColorimeter);
    pumpFramework();
    ASSERT_EQ(colorimeter.names(), Names{"SetMode"});
    EXPECT_EQ(colorimeter.received()[0].arguments.at("Mode"), "SingleAmbientLight");
    EXPECT_EQ(colorimeter.received()[0].arguments.at("Device"), "vud3");

    // `answer(0, 0)` answers the first received command with code 0, which frees the type's queue
    // so `Calibrate` goes out at once.
    colorimeter.answer(0, 0);
    EXPECT_EQ(colorimeter.names(), (Names{"SetMode", "Calibrate"}));
}

TEST_F(CommandLayer, AMeasurementAnswerBecomesAMeasurementSet)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    pumpFramework();
    const CVMeasurementSetRef set = makeMeasurementSet({{"XYZ", {95.0, 100.0, 108.0}}, {"LUX", {180.5}}});
    // The test drops its own reference to the set before reading the wrapper, so the assertions
    // below rely only on what the layer kept.
    colorimeter.answer(0, 0, set);
    CVRelease(set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(setTypes[0], DisplayColorimeter);
    EXPECT_EQ(sets[0]->xyzValues(0), (QList<double>{95.0, 100.0, 108.0}));
    EXPECT_DOUBLE_EQ(sets[0]->luxValue(0), 180.5);
}

TEST_F(CommandLayer, ATimedOutCommandGoesAgainWithANewReceiptAndItsLateAnswerIsIgnored)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    // `SetLed` waits behind `Measure`, so its appearance shows when the queue has moved on.
    layer->setLEDIdle();
    pumpFramework();
    // With a time-out of T ms, T-1 ms keeps a single send, and the next 1 ms reaches T exactly and
    // triggers the resend.
    advance(BrumoSDKWrapperBase::kResponseTimeoutMilliseconds - 1);
    ASSERT_EQ(colorimeter.names(), Names{"Measure"});
    advance(1);
    ASSERT_EQ(colorimeter.names(), (Names{"Measure", "Measure"}));
    EXPECT_FALSE(CVEqual(CVDeviceCommandGetReceipt(colorimeter.received()[0].command),
                         CVDeviceCommandGetReceipt(colorimeter.received()[1].command)));

    const CVMeasurementSetRef set = makeMeasurementSet({{"XYZ", {1.0, 2.0, 3.0}}});
    // Index 0 is the first send, whose receipt no longer matches the one the layer waits for.
    colorimeter.answer(0, 0, set); // the late answer to the first send
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(colorimeter.names().size(), 2u) << "a late answer must not move the queue";

    // Only the answer to the resend, index 1, yields a set and frees the queue; a resend that
    // succeeds reports no error.
    colorimeter.answer(1, 0, set);
    CVRelease(set);
    EXPECT_EQ(sets.size(), 1u);
    EXPECT_EQ(colorimeter.names(), (Names{"Measure", "Measure", "SetLed"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CommandLayer, ACommandIsGivenUpAfterTheLastResendAndTheQueueMovesOn)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    layer->setLEDOff();
    pumpFramework();
    // With N resends, the command is sent N+1 times after N full time-outs, and no error is
    // reported yet.
    for (int resend = 0; resend < BrumoSDKWrapperBase::kMaximumResends; ++resend)
        advance(BrumoSDKWrapperBase::kResponseTimeoutMilliseconds);
    EXPECT_EQ(colorimeter.names(), Names(1 + BrumoSDKWrapperBase::kMaximumResends, "Measure"));
    EXPECT_TRUE(errors.empty());

    // The (N+1)th time-out gives the command up with `kResponseTimedOut`; then the queued `SetLed`
    // with "OFF" goes out.
    advance(BrumoSDKWrapperBase::kResponseTimeoutMilliseconds);
    EXPECT_EQ(errors, std::vector<int>{BrumoSDKWrapperBase::kResponseTimedOut});
    EXPECT_EQ(colorimeter.names().back(), "SetLed");
    EXPECT_EQ(colorimeter.received().back().arguments.at("LEDConfig"), "OFF");
}

TEST_F(CommandLayer, EachTypeHasItsOwnTimeOut)
{
    // A second instrument serves the `VuDisplayColorimeter` type; it exists before registration,
    // so the layer finds it.
    TestInstrument vuDisplay("Vu Display", "sim:tray-layer-1");
    registerLayer();
    layer->measure(VuDisplayColorimeter);
    pumpFramework();
    advance(15000);
    // This send at 15000 ms must not restart the first type's timer: the first type must be resent
    // by 20000 ms, while the second type is only resent by 35000 ms.
    layer->enable(DisplayColorimeter); // a later send to another type
    pumpFramework();
    advance(5000);
    EXPECT_EQ(vuDisplay.names(), (Names{"Measure", "Measure"})) << "the first type's time-out was lost";
    EXPECT_EQ(colorimeter.names(), Names{"Enable"});
    advance(15000);
    EXPECT_EQ(colorimeter.names(), (Names{"Enable", "Enable"}));
}

TEST_F(CommandLayer, AFailedMeasurementReportsItsCodeAndTheQueueMovesOn)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    layer->setLEDIdle();
    pumpFramework();
    // A non-zero code from a measurement answer is passed on unchanged as the error and yields no
    // set.
    colorimeter.answer(0, 5);
    EXPECT_EQ(errors, std::vector<int>{5});
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(colorimeter.names(), (Names{"Measure", "SetLed"}));
}

TEST_F(CommandLayer, AMeasurementAnswerWithoutASetIsNotUsedButFreesTheQueue)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    layer->calibrate(DisplayColorimeter);
    pumpFramework();
    // A success code without a set yields no measurement, but it still counts as the answer, so
    // `Calibrate` follows.
    colorimeter.answer(0, 0);
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(colorimeter.names(), (Names{"Measure", "Calibrate"}));
}

TEST_F(CommandLayer, TheDeviceGoingAwayEndsTheCommandInFlight)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    layer->calibrate(DisplayColorimeter);
    pumpFramework();
    // The device leaving reports `kDeviceGone` once for the command in flight; the ten time-outs
    // that follow add nothing, because no timer is left.
    colorimeter.leave();
    EXPECT_EQ(errors, std::vector<int>{BrumoSDKWrapperBase::kDeviceGone});
    EXPECT_FALSE(layer->isAvailable(DisplayColorimeter));
    advance(10 * BrumoSDKWrapperBase::kResponseTimeoutMilliseconds);
    EXPECT_EQ(errors.size(), 1u) << "nothing is left to time out";

    // Back again: the command that waited goes out.
    TestInstrument again("vud3", "sim:tray-layer-7");
    // Serving the same name and path again makes the device known again, and the waiting
    // `Calibrate` is the first command it receives.
    EXPECT_EQ(again.names(), Names{"Calibrate"});
}

TEST_F(CommandLayer, AnswersToAnotherClientsCommandsAreIgnored)
{
    registerLayer();
    // This option lets the layer see answers to commands it did not send, which is what this test
    // needs.
    layer->setResponseObserverOption(true); // every answer for the device reaches the layer
    pumpFramework();
    layer->setLEDIdle();
    pumpFramework();

    // Another client of the same device, with its own process id.
    const CVDeviceCenterRef other = CVDeviceCenterCreateWithProcessIdentifier(5151);
    // The other centre runs until a pass returns no positive count, so it has found the device
    // before it looks the device up by name.
    while (CVDeviceCenterRunLoopOnce(other) > 0) {
    }
    const CVDeviceRef device = CVDeviceCenterGetDeviceByName(other, CVConstStringCreateWithCString("vud3"));
    ASSERT_NE(device, nullptr);
    const CVDeviceCommandRef command = CVDeviceCommandCreate(CVConstStringCreateWithCString("Measure"));
    CVRelease(CVDeviceSendCommand(device, command));
    CVRelease(command);
    pumpFramework();
    ASSERT_EQ(colorimeter.names(), (Names{"SetLed", "Measure"}));

    const CVMeasurementSetRef set = makeMeasurementSet({{"XYZ", {1.0, 2.0, 3.0}}});
    // The answer to the other client's `Measure` carries a set, but the layer does not report it,
    // because the receipt is not one of its own.
    colorimeter.answer(1, 0, set);
    CVRelease(set);
    EXPECT_TRUE(sets.empty());
    // Answering the layer's own `SetLed` afterwards still completes normally, with no error.
    colorimeter.answer(0, 0);
    EXPECT_TRUE(errors.empty());
    CVRelease(other);
}

// Without registration nothing leaves the queue, so the limit is reached: `kMaximumQueueLength`
// enables are accepted and the next one returns `false`.
TEST_F(CommandLayer, TheQueueOfAnAbsentDeviceIsBounded)
{
    for (int i = 0; i < BrumoSDKWrapperBase::kMaximumQueueLength; ++i)
        ASSERT_TRUE(layer->enable(DisplayColorimeter));
    EXPECT_FALSE(layer->enable(DisplayColorimeter));
}

TEST_F(CommandLayer, AGoneLayerGetsNoCallbacks)
{
    registerLayer();
    layer->measure(DisplayColorimeter);
    pumpFramework();
    // The layer is destroyed with `Measure` in flight; the answer and the mode change that follow
    // must reach none of the fixture's handlers.
    layer.reset();
    const CVMeasurementSetRef set = makeMeasurementSet({{"XYZ", {1.0, 2.0, 3.0}}});
    colorimeter.answer(0, 0, set);
    CVRelease(set);
    colorimeter.setMode("SingleEmission");
    EXPECT_TRUE(sets.empty());
}

TEST_F(CommandLayer, ScreenTypeOnlyForTheThirdColorimeterType)
{
    TestInstrument vuDisplay("Vu Display", "sim:tray-layer-3");
    registerLayer();
    // The `Type2` variant refuses the call with `false` and sends nothing; only `Type3` sends
    // `SetScreenType`, with the value "CRT".
    EXPECT_FALSE(layer->setScreenType(VuDisplayColorimeterType2));
    pumpFramework();
    EXPECT_TRUE(vuDisplay.received().empty());
    EXPECT_TRUE(layer->setScreenType(VuDisplayColorimeterType3));
    pumpFramework();
    ASSERT_EQ(vuDisplay.names(), Names{"SetScreenType"});
    EXPECT_EQ(vuDisplay.received()[0].arguments.at("value"), "CRT");
}

} // namespace
