// The dial spectrophotometer through the broker: the plug-in runs in a host
// process of its own; the test turns the dial and presses the button through
// the SDK's control interface and is a client of the device.
#include <gtest/gtest.h>

#include <string>

#include "BrokerTest.h"
#include "huemarosdk/HuemaroSimControl.h"
#include "sim/spectral_scene.h"

using namespace huemaro::sim;

namespace {

// Every client opens this simulated port; the last test relies on another port that begins with
// this text.
const std::string kPath = "sim:usb-3-1";
using Modes = std::vector<std::string>;

::testing::Environment* const gBroker =
    ::testing::AddGlobalTestEnvironment(new BrokerEnvironment(HUEMARO_MODULE, BENCH_SIMULATION));

// Counts how often the simulated SDK saw the named call since the log was last cleared.
std::size_t callsOf(const std::string& function)
{
    return callsIn(huemarosim::callLog(), function);
}

class HuemaroBroker : public ::testing::Test {
protected:
    // Resets the simulator before each test so that dial position, calibration, faults and held
    // calls do not leak between tests.
    void SetUp() override { huemarosim::reset(); }

    // Turns the dial and waits until the device shows the position.
    static void turn(BrokerClient& maro, const std::string& position)
    {
        huemarosim::turnDial(kPath, position);
        // The dial change reaches the device asynchronously through the SDK's event thread, so the
        // test polls the attribute rather than reading it once.
        ASSERT_TRUE(maro.waitUntil([&] { return maro.attribute("SensorPosition") == position; }));
    }
    static void calibrateAtTheTile(BrokerClient& maro)
    {
        turn(maro, "WhiteTile");
        ASSERT_TRUE(maro.send("Calibrate"));
        ASSERT_EQ(maro.last("Calibrate").code, 0) << maro.last("Calibrate").message;
    }
    static Reply measure(BrokerClient& maro)
    {
        EXPECT_TRUE(maro.send("Measure"));
        return maro.last("Measure");
    }
};

TEST_F(HuemaroBroker, TheDialPublishesModesAndTheCalibrationNeedsTheTile)
{
    BrokerClient maro("Huemaro", kPath, "Huemaro", 8208);
    ASSERT_TRUE(maro.connected());
    EXPECT_EQ(maro.serialNumber(), "HM-31337");
    EXPECT_EQ(maro.modes(), (Modes{"SingleReflectance", "ScanningReflectance", "SingleEmission"}));
    EXPECT_EQ(maro.mode(), "SingleReflectance");
    EXPECT_EQ(maro.attribute("SensorPosition"), "Substrate");
    EXPECT_EQ(maro.attribute("MeasurementMode"), "SingleReflectance");
    EXPECT_EQ(maro.attribute("ChipID"), "MC-HM-31337");
    EXPECT_EQ(maro.attribute("IsLirven"), "yes");
    // A fresh connection is uncalibrated even though the dial starts on the substrate with its
    // modes published.
    EXPECT_EQ(maro.calibrationStatus(), 0);
    // Not calibrated; the button would calibrate.
    EXPECT_EQ(measure(maro).code, 11);

    // On the substrate the instrument refuses: the walk stops at once and
    // the modes and the mode come back.
    huemarosim::clearCallLog();
    // Clearing the log first makes the call count below cover only this calibration.
    ASSERT_TRUE(maro.send("Calibrate"));
    EXPECT_EQ(maro.last("Calibrate").code, 30);
    // A single SDK calibrate call shows the walk over the modes stops at the first refusal.
    EXPECT_EQ(callsOf("MARO_Calibrate"), 1u);
    EXPECT_EQ(maro.calibrationStatus(), 0);
    EXPECT_EQ(maro.modes(), (Modes{"SingleReflectance", "ScanningReflectance", "SingleEmission"}));
    // The simulator's own option is checked, not the published mode, to show the instrument itself
    // was switched back.
    EXPECT_EQ(huemarosim::device(kPath)->options.at("MeasurementMode"), "SingleReflectance");

    // At the tile: no mode, and every mode calibrates.
    turn(maro, "WhiteTile");
    // The tile position offers no modes, so the device publishes an empty list and an empty
    // current mode.
    EXPECT_EQ(maro.modes(), Modes{});
    EXPECT_EQ(maro.mode(), "");
    huemarosim::clearCallLog();
    ASSERT_TRUE(maro.send("Calibrate"));
    EXPECT_EQ(maro.last("Calibrate").code, 0);
    // Four SDK calls: the calibration walks the modes the simulated SDK offers, not the empty list
    // the tile publishes.
    EXPECT_EQ(callsOf("MARO_Calibrate"), 4u);
    EXPECT_EQ(maro.calibrationStatus(), 1);
    // After the walk the published modes are back to the tile's empty list.
    EXPECT_EQ(maro.modes(), Modes{});
    // The dial allows no measurement here.
    EXPECT_EQ(measure(maro).code, 30);

    turn(maro, "Substrate");
    const Reply reply = measure(maro);
    ASSERT_EQ(reply.code, 0) << reply.message;
    ASSERT_EQ(reply.measurements.size(), 1u);
    EXPECT_EQ(reply.measurements[0].mode, "Reflective");
    ASSERT_EQ(reply.measurements[0].colours.size(), 2u);
    const Colour& spectral = reply.measurements[0].colours[0];
    EXPECT_EQ(spectral.space, "Spectral");
    EXPECT_EQ(spectral.attribute("Range"), "380,730");
    // Compared through luminance of the reflected light, so the test needs the returned spectrum
    // only to match the scene's surface in Y, not sample by sample.
    EXPECT_NEAR(reflectedXyz(spectrumOf(spectral)).Y,
                reflectedXyz(*SpectralScene::fromEnvironment()->surface("teal")).Y, 1e-4);
    const Colour& lab = reply.measurements[0].colours[1];
    EXPECT_EQ(lab.space, "Lab");
    EXPECT_NEAR(lab.values[0], 48.0, 1e-3);
    EXPECT_NEAR(lab.values[1], -30.0, 1e-3);
    EXPECT_NEAR(lab.values[2], -12.0, 1e-3);
    // The Lab values are checked against D50 and the 2-degree observer, as reported in the
    // colour's attributes.
    EXPECT_EQ(lab.attribute("Ill"), "D50");
    EXPECT_EQ(lab.attribute("Obs"), "2");
}

TEST_F(HuemaroBroker, ModesFollowTheDialAndMeasureTheirLight)
{
    BrokerClient maro("Huemaro", kPath, "Huemaro", 8208);
    calibrateAtTheTile(maro);
    turn(maro, "Substrate");
    // A mode the substrate position does not offer is rejected and leaves the current mode as it
    // was.
    ASSERT_TRUE(maro.send("SetMode", {{"Mode", "SingleAmbientLight"}}));
    EXPECT_EQ(maro.last("SetMode").code, 7);
    EXPECT_EQ(maro.mode(), "SingleReflectance");
    ASSERT_TRUE(maro.send("SetMode", {{"Mode", "ScanningReflectance"}}));
    EXPECT_EQ(maro.last("SetMode").code, 0);
    // After switching to the scanning mode, software measurement is off and a measure command
    // fails.
    EXPECT_FALSE(maro.softwareMeasurementAvailable());
    EXPECT_EQ(measure(maro).code, 13);

    // The displayed colour is set before the dial turns, so the emission reading sees it from the
    // first measurement.
    huemarosim::setDisplayedRgb(kPath, 240, 60, 120);
    turn(maro, "Projector");
    EXPECT_EQ(maro.modes(), Modes{"SingleEmission"});
    EXPECT_EQ(maro.mode(), "SingleEmission");
    Reply reply = measure(maro);
    ASSERT_EQ(reply.code, 0) << reply.message;
    EXPECT_EQ(reply.measurements[0].mode, "Emissive");
    // The expectation is the simulation's noise-free screen colour for the same pixel values.
    const Xyz screen = SpectralScene::fromEnvironment()->simulation().xyzForPixelNoiseFree(0, 240, 60, 120);
    expectScreenLight(reply.measurements[0].colours[0], screen);

    turn(maro, "Ambient");
    EXPECT_EQ(maro.mode(), "SingleAmbientLight");
    reply = measure(maro);
    ASSERT_EQ(reply.code, 0);
    EXPECT_EQ(reply.measurements[0].mode, "Ambient");
    EXPECT_NEAR(emittedXyz(spectrumOf(reply.measurements[0].colours[0])).Y, 320.0, 1e-3);
}

TEST_F(HuemaroBroker, TheButtonCalibratesAtTheTileAndMeasuresElsewhere)
{
    BrokerClient maro("Huemaro", kPath, "Huemaro", 8208);
    turn(maro, "WhiteTile");
    huemarosim::pressButton(kPath);
    // A button press produces a hardware-initiated calibrate reply, counted separately from
    // client-sent ones.
    ASSERT_TRUE(maro.waitUntil([&] { return maro.repliesTo("Calibrate", "hardware") == 1; }));
    EXPECT_EQ(maro.last("Calibrate").code, 0);
    EXPECT_EQ(maro.calibrationStatus(), 1);

    turn(maro, "Substrate");
    huemarosim::pressButton(kPath);
    // On the substrate, with calibration done, the same button now produces a hardware-initiated
    // measurement.
    ASSERT_TRUE(maro.waitUntil([&] { return maro.repliesTo("Measure", "hardware") == 1; }));
    EXPECT_EQ(maro.last("Measure").code, 0);
    EXPECT_EQ(maro.last("Measure").measurements.size(), 1u);
}

TEST_F(HuemaroBroker, AnUncalibratedAnswerMarksTheDeviceUncalibrated)
{
    BrokerClient maro("Huemaro", kPath, "Huemaro", 8208);
    calibrateAtTheTile(maro);
    turn(maro, "Substrate");
    // The fault is injected once, so the second measurement below fails only because the device is
    // now marked uncalibrated.
    huemarosim::injectFault("MARO_TriggerMeasurement", 6, huemarosim::Repeat::Once, kPath);
    EXPECT_EQ(measure(maro).code, 11);
    // The status drop is announced asynchronously, so the test waits for it.
    EXPECT_TRUE(maro.waitUntil([&] { return maro.calibrationStatus() == 0; }));
    EXPECT_EQ(measure(maro).code, 11);
}

TEST_F(HuemaroBroker, UnpluggedWhileMeasuringTheDeviceGoesAndTheBrokerStays)
{
    {
        BrokerClient maro("Huemaro", kPath, "Huemaro", 8208);
        calibrateAtTheTile(maro);
        turn(maro, "Substrate");
        huemarosim::holdCalls("MARO_TriggerMeasurement");
        // Sent without waiting for the reply, since the SDK call is held and would block the test.
        ASSERT_TRUE(maro.send("Measure", {}, false));
        ASSERT_TRUE(huemarosim::waitForHeldCall("MARO_TriggerMeasurement", 20000));
        // The device is unplugged while the measurement call is still held inside the SDK, then
        // the client detaches before the call is released.
        huemarosim::removeDevice(kPath);
        maro.detach();
        huemarosim::releaseCalls("MARO_TriggerMeasurement");
        EXPECT_TRUE(maro.waitUntil([&] { return maro.device() == nullptr; }));
    }
    // A new client on the same path after a reset shows the broker survived the removed device.
    huemarosim::reset();
    BrokerClient again("Huemaro", kPath, "Huemaro", 8208);
    EXPECT_TRUE(again.connected());
}

TEST_F(HuemaroBroker, AnotherInstrumentsPathEndsTheHost)
{
    // "sim:usb-3-10" begins with the SDK's "sim:usb-3-1" but is another port.
    BrokerClient maro("Huemaro", "sim:usb-3-10", "Huemaro", 8208);
    // The path-prefix rule rejects this port, so the host fails to launch and the client never
    // connects.
    EXPECT_EQ(maro.launchErrorCode(), -1020);
    EXPECT_FALSE(maro.connected());
}

} // namespace
