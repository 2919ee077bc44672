// The handheld spectrophotometer through the broker: the plug-in runs in a
// host process of its own; the test steers the simulated SDK in that process
// through the control interface and is a client of the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BrokerTest.h"
#include "sim/spectral_scene.h"
#include "vuprosdk/VuProSimControl.h"

using namespace huemaro::sim;

namespace {

// The simulated hardware path that every test attaches, counts calls for and aims its injected
// faults at.
const std::string kPath = "sim:usb-2-1";

::testing::Environment* const gBroker =
    ::testing::AddGlobalTestEnvironment(new BrokerEnvironment(VUPRO_MODULE, BENCH_SIMULATION));

// Counts only the simulated SDK's logged calls of one function made for kPath.
std::size_t callsOf(const std::string& function)
{
    return callsIn(vuprosim::callLog(), function, kPath);
}

class VuProBroker : public ::testing::Test {
protected:
    // Each test starts from a freshly reset simulator, so state that one test set in the simulated
    // SDK does not reach the next.
    void SetUp() override { vuprosim::reset(); }

    // Calibrates every mode and waits for the answer.
    void calibrate(BrokerClient& vu)
    {
        ASSERT_TRUE(vu.send("Calibrate"));
        ASSERT_EQ(vu.last("Calibrate").code, 0) << vu.last("Calibrate").message;
    }
    void setMode(BrokerClient& vu, const std::string& mode)
    {
        ASSERT_TRUE(vu.send("SetMode", {{"Mode", mode}}));
        ASSERT_EQ(vu.last("SetMode").code, 0);
    }
};

TEST_F(VuProBroker, ConnectsPublishesCalibratesAndMeasuresAReflectance)
{
    // Attaching through the broker starts the plug-in's host. The constructor returns once the
    // device is connected with a serial number or has a launch error.
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    ASSERT_TRUE(vu.connected());
    EXPECT_EQ(vu.serialNumber(), "VP-200117");
    // The SDK started without a mode: reflectance is chosen.
    EXPECT_EQ(vu.mode(), "SingleReflectance");
    EXPECT_EQ(vu.modes(), (std::vector<std::string>{"SingleReflectance", "ScanningReflectance", "SingleEmission",
                                                    "SingleAmbientLight", "ScanningAmbientLight",
                                                    "SingleReflectanceDual", "ScanningReflectanceDual"}));
    EXPECT_EQ(vu.calibrationStatus(), 0);
    EXPECT_EQ(vu.attribute("IsBlackCalibrated"), "false");
    EXPECT_EQ(vu.attribute("HWRevision"), "D");
    EXPECT_EQ(vu.attribute("IlluminationMode"), "0");
    EXPECT_EQ(vu.listAttribute("AvailableIlluminations"), (std::vector<std::string>{"M0", "M1", "M2"}));
    const std::vector<std::string> features = vu.listAttribute("Features");
    EXPECT_NE(std::find(features.begin(), features.end(), "HasAmbientLight=1"), features.end());

    // Not calibrated, and the button does not calibrate: 47.
    ASSERT_TRUE(vu.send("Measure"));
    EXPECT_EQ(vu.last("Measure").code, 47);

    // Clearing the log first means the count below holds only the calls that Calibrate made.
    vuprosim::clearCallLog();
    calibrate(vu);
    EXPECT_EQ(callsOf("VU_Calibrate"), 7u); // every mode in turn
    EXPECT_EQ(vu.calibrationStatus(), 1);
    EXPECT_EQ(vu.mode(), "SingleReflectance");
    EXPECT_EQ(vu.attribute("IsBlackCalibrated"), "true");
    // After every mode is calibrated, the SDK option is back at "ReflectanceSpot", the modeTable
    // partner of the current SingleReflectance.
    EXPECT_EQ(vuprosim::device(kPath)->options.at("MeasurementMode"), "ReflectanceSpot");

    ASSERT_TRUE(vu.send("Measure"));
    const Reply reply = vu.last("Measure");
    ASSERT_EQ(reply.code, 0) << reply.message;
    ASSERT_EQ(reply.measurements.size(), 1u);
    const ReadMeasurement& m = reply.measurements[0];
    EXPECT_EQ(m.mode, "Reflective");
    ASSERT_EQ(m.colours.size(), 6u); // spectrum and CIELAB under M0, M1, M2
    const Spectrum& skin = *SpectralScene::fromEnvironment()->surface("skin");
    // Even indices hold spectra and odd ones the CIELAB value of the same condition, because
    // VuPro::measure adds them in pairs.
    for (size_t c = 0; c < 6; c += 2) {
        const Colour& spectral = m.colours[c];
        const Colour& lab = m.colours[c + 1];
        EXPECT_EQ(spectral.space, "Spectral");
        EXPECT_EQ(spectral.attribute("Range"), "380,730");
        EXPECT_EQ(spectral.attribute("Geometry"), "45/0");
        // The spectrum is checked through its luminance against the simulated skin surface rather
        // than band by band.
        const Xyz read = reflectedXyz(spectrumOf(spectral));
        const Xyz expected = reflectedXyz(skin);
        EXPECT_NEAR(read.Y, expected.Y, 1e-4);
        EXPECT_EQ(lab.space, "Lab");
        ASSERT_EQ(lab.values.size(), 3u);
        EXPECT_NEAR(lab.values[0], 65.0, 1e-3);
        EXPECT_NEAR(lab.values[1], 18.0, 1e-3);
        EXPECT_EQ(lab.attribute("Ill"), "D50");
        EXPECT_EQ(lab.attribute("Obs"), "2");
    }
    // Index 4 is the M2 spectrum, the only condition that VuPro::measure marks "0"; index 0 is
    // M0's spectrum and is marked "1".
    EXPECT_EQ(m.colours[4].attribute("Illumination"), "M2");
    EXPECT_EQ(m.colours[4].attribute("IlluminationMode"), "0");
    EXPECT_EQ(m.colours[0].attribute("IlluminationMode"), "1");
}

TEST_F(VuProBroker, EmissionAndAmbientSpectraIntegrateToTheSimulatedLight)
{
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    // The simulated display shows this RGB, so the emission reading can be compared with the
    // scene's noise-free light for the same pixel.
    vuprosim::setDisplayedRgb(kPath, 180, 90, 220);
    calibrate(vu);

    setMode(vu, "SingleEmission");
    ASSERT_TRUE(vu.send("Measure"));
    Reply reply = vu.last("Measure");
    ASSERT_EQ(reply.code, 0) << reply.message;
    ASSERT_EQ(reply.measurements.size(), 1u);
    EXPECT_EQ(reply.measurements[0].mode, "Emissive");
    const Xyz screen = SpectralScene::fromEnvironment()->simulation().xyzForPixelNoiseFree(0, 180, 90, 220);
    expectScreenLight(reply.measurements[0].colours[0], screen);

    setMode(vu, "SingleAmbientLight");
    ASSERT_TRUE(vu.send("Measure"));
    reply = vu.last("Measure");
    ASSERT_EQ(reply.code, 0);
    EXPECT_EQ(reply.measurements[0].mode, "Ambient");
    EXPECT_NEAR(emittedXyz(spectrumOf(reply.measurements[0].colours[0])).Y, 320.0, 1e-3);

    // A mode the instrument does not have.
    ASSERT_TRUE(vu.send("SetMode", {{"Mode", "SingleTransmission"}}));
    // An unknown mode is refused with 7 and leaves the current mode unchanged.
    EXPECT_EQ(vu.last("SetMode").code, 7);
    EXPECT_EQ(vu.mode(), "SingleAmbientLight");
}

TEST_F(VuProBroker, ScansOnlyFromTheButton)
{
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    calibrate(vu);
    setMode(vu, "ScanningReflectance");
    EXPECT_EQ(vu.attribute("RecognitionKey"), "RecognitionBasic");
    ASSERT_TRUE(vu.send("Measure"));
    // In a scanning mode a software Measure is refused with 13; isScanningMode names these modes.
    EXPECT_EQ(vu.last("Measure").code, 13);

    vuprosim::pressButton(kPath);
    // The button reading arrives without a request and is tagged with the source "hardware". The
    // test dispatches until exactly one such reply has come.
    ASSERT_TRUE(vu.waitUntil([&] { return vu.repliesTo("Measure", "hardware") == 1; }));
    const Reply scan = vu.last("Measure");
    ASSERT_EQ(scan.code, 0) << scan.message;
    ASSERT_EQ(scan.measurements.size(), 3u); // the row: white tile, skin, teal
    // This is the a* value of the first CIELAB colour of the third sample in the row.
    EXPECT_NEAR(scan.measurements[2].colours[1].values[1], -30.0, 1e-3);
}

TEST_F(VuProBroker, BlackCalibrationLetsLightBeMeasuredUncalibrated)
{
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    vuprosim::setDisplayedRgb(kPath, 255, 255, 255);
    vuprosim::clearCallLog();
    // Black calibration is sent alone, from the power-on state, with nothing calibrated before it.
    ASSERT_TRUE(vu.send("CalibrateBlack"));
    EXPECT_EQ(vu.last("CalibrateBlack").code, 0);
    EXPECT_EQ(callsOf("VU_Calibrate"), 5u); // every mode but the two reflectance ones
    EXPECT_EQ(vu.attribute("IsBlackCalibrated"), "true");
    // Black calibration sets IsBlackCalibrated but leaves the calibration status at 0. Emission
    // therefore measures, while reflectance still gets 47.
    EXPECT_EQ(vu.calibrationStatus(), 0);

    setMode(vu, "SingleEmission");
    ASSERT_TRUE(vu.send("Measure"));
    EXPECT_EQ(vu.last("Measure").code, 0);
    setMode(vu, "SingleReflectance");
    ASSERT_TRUE(vu.send("Measure"));
    EXPECT_EQ(vu.last("Measure").code, 47);
}

TEST_F(VuProBroker, CalibrationStopsAtTheFirstFailureAndRestoresTheMode)
{
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    setMode(vu, "SingleEmission");
    // The fault hits only the first VU_Calibrate call, so a count of 1 shows that calibration
    // stops at the first failure. SDK error 14 reaches the client as 10 through
    // responseCodeForSdkError.
    vuprosim::injectFault("VU_Calibrate", 14, vuprosim::Repeat::Once, kPath);
    vuprosim::clearCallLog();
    ASSERT_TRUE(vu.send("Calibrate"));
    EXPECT_EQ(vu.last("Calibrate").code, 10);
    EXPECT_EQ(callsOf("VU_Calibrate"), 1u);
    EXPECT_EQ(vu.calibrationStatus(), 0);
    EXPECT_FALSE(vu.softwareMeasurementAvailable());
    EXPECT_EQ(vu.mode(), "SingleEmission");
    // Both the device record and the SDK option are back at the mode that was set before
    // Calibrate.
    EXPECT_EQ(vuprosim::device(kPath)->options.at("MeasurementMode"), "EmissionSpot");
    EXPECT_EQ(vu.attribute("IsBlackCalibrated"), "false");

    // A failing spectrum read fails the whole measurement.
    calibrate(vu);
    vuprosim::setDisplayedRgb(kPath, 10, 20, 30);
    vuprosim::injectFault("VU_GetSpectrum", 17, vuprosim::Repeat::Once, kPath);
    ASSERT_TRUE(vu.send("Measure"));
    // SDK error 17 maps to 33. VuPro::measure returns before adding anything, so the reply carries
    // no measurement.
    EXPECT_EQ(vu.last("Measure").code, 33);
    EXPECT_TRUE(vu.last("Measure").measurements.empty());
    // A failed CIELAB read leaves the spectrum without a made-up colour.
    vuprosim::injectFault("VU_GetTriStimulus", 17, vuprosim::Repeat::Once, kPath);
    ASSERT_TRUE(vu.send("Measure"));
    ASSERT_EQ(vu.last("Measure").code, 0);
    ASSERT_EQ(vu.last("Measure").measurements.size(), 1u);
    // Emission reads one sample under one condition here, so with the CIELAB read failed its only
    // colour is the spectrum.
    ASSERT_EQ(vu.last("Measure").measurements[0].colours.size(), 1u);
    EXPECT_EQ(vu.last("Measure").measurements[0].colours[0].space, "Spectral");
}

TEST_F(VuProBroker, CommandsOfItsOwn)
{
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    // The plug-in's own key "LowResolutionScan" lands in the SDK option "LowResolution" with "Yes"
    // normalised to "1", and the record then shows it as "true".
    ASSERT_TRUE(vu.send("SetAttribute", {{"key", "LowResolutionScan"}, {"value", "Yes"}}));
    EXPECT_EQ(vu.last("SetAttribute").code, 0);
    EXPECT_EQ(vuprosim::device(kPath)->options.at("LowResolution"), "1");
    EXPECT_EQ(vu.attribute("LowResolution"), "true");
    ASSERT_TRUE(vu.send("SetAttribute", {{"key", "LowResolutionScan"}, {"value", "2"}}));
    EXPECT_EQ(vu.last("SetAttribute").code, 25); // the SDK refuses the value
    EXPECT_FALSE(vu.last("SetAttribute").message.empty());

    ASSERT_TRUE(vu.send("GetOption", {{"key", "SerialNumber"}}));
    EXPECT_EQ(vu.last("GetOption").data, "VP-200117");
    // An option the SDK does not know is answered with success and empty data, not with an error.
    ASSERT_TRUE(vu.send("GetOption", {{"key", "NoSuchOption"}}));
    EXPECT_EQ(vu.last("GetOption").code, 0);
    EXPECT_EQ(vu.last("GetOption").data, "");
    ASSERT_TRUE(vu.send("GetCalibrationMatrixToken"));
    EXPECT_EQ(vu.last("GetCalibrationMatrixToken").data, "CMT-VP-200117");
    // A command the plug-in does not handle gives 15.
    ASSERT_TRUE(vu.send("Dance"));
    EXPECT_EQ(vu.last("Dance").code, 15);
}

// A failure carries the text of this failure, never an earlier one's (the
// SDK keeps its last error text); a success carries none.
TEST_F(VuProBroker, EachFailureCarriesItsOwnTextAndASuccessNone)
{
    BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
    struct Case {
        const char* command;
        Arguments arguments;
        int code;
        const char* message;
    };
    // Successes follow failures here, so a message left over from the row before would show up as
    // non-empty text on a success.
    const Case cases[] = {
        {"SetAttribute", {{"key", "LowResolutionScan"}, {"value", "2"}}, 25, "Invalid option value"},
        {"SetAttribute", {{"key", "LowResolutionScan"}, {"value", "Yes"}}, 0, ""},
        {"Dance", {}, 15, "The device does not handle this command"},
        {"Calibrate", {}, 0, ""},
        {"SetMode", {{"Mode", "ScanningReflectance"}}, 0, ""},
        {"Measure", {}, 13, "In this mode the instrument measures from its own button only"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vu.send(c.command, c.arguments)) << c.command;
        EXPECT_EQ(vu.last(c.command).code, c.code) << c.command << ": " << vu.last(c.command).message;
        EXPECT_EQ(vu.last(c.command).message, c.message) << c.command << " " << c.code;
    }
}

TEST_F(VuProBroker, UnpluggedWhileMeasuringTheDeviceGoesAndTheBrokerStays)
{
    {
        BrokerClient vu("Vu Pro", kPath, "VuPro", 8192);
        vuprosim::setDisplayedRgb(kPath, 128, 128, 128);
        calibrate(vu);
        setMode(vu, "SingleEmission");
        // The trigger call is held inside the simulated SDK, so the device is unplugged while a
        // measurement is under way.
        vuprosim::holdCalls("VU_TriggerMeasurement", kPath);
        // The command is sent without waiting, because its reply may never come once the device is
        // gone.
        ASSERT_TRUE(vu.send("Measure", {}, false));
        ASSERT_TRUE(vuprosim::waitForHeldCall("VU_TriggerMeasurement", 20000));
        vuprosim::removeDevice(kPath);
        // The held call is released only after both the removal and the detach, so the plug-in
        // returns from the trigger with its instrument already gone.
        vu.detach();
        vuprosim::releaseCalls("VU_TriggerMeasurement");
        // On leaving the block the client's destructor detaches again and unregisters its
        // observer.
        EXPECT_TRUE(vu.waitUntil([&] { return vu.device() == nullptr; }));
    }
    // Plugged in again, it is served by a new host.
    vuprosim::reset();
    BrokerClient again("Vu Pro", kPath, "VuPro", 8192);
    EXPECT_TRUE(again.connected());
    EXPECT_EQ(again.serialNumber(), "VP-200117");
}

TEST_F(VuProBroker, NoInstrumentAtThePathEndsTheHost)
{
    vuprosim::removeDevice(kPath);
    // Nothing is at this path, so the host ends with launch error -1020 and the device never
    // connects.
    BrokerClient vu("Vu Pro", "sim:usb-2-9", "VuPro", 8192);
    EXPECT_EQ(vu.launchErrorCode(), -1020);
    EXPECT_FALSE(vu.connected());
}

} // namespace
