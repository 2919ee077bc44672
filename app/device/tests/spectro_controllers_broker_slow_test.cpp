// The spectrophotometer controllers driving the two handheld plug-ins
// through the device broker: each instrument is served by a plug-in host of
// its own; the test steers the simulated instruments (button, dial, faults)
// through the SDKs' control interfaces and listens like the program would.
#include "device/ClientKeys.h"
#include "device/DeviceController.h"
#include "device/Devices/MaroDeviceController.h"
#include "device/Devices/VuProGen2DeviceController.h"
#include "device/SpectrophotometerKeys.h"
#include "huemarosdk/HuemaroSimControl.h"
#include "sim/spectral_scene.h"
#include "tests/TestSupport.h"
#include "vuprosdk/VuProSimControl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <unistd.h>

using namespace CalvoraDevice;

namespace {

const std::string kVuProPath = "sim:usb-2-1";
const std::string kMaroPath = "sim:usb-3-1";

// Everything a controller tells a listener of its instrument (Listener: the
// instrument's listener interface).
template <class Listener>
struct Recorder : Listener {
    std::vector<int> steps;
    std::vector<int> errors;
    std::vector<std::vector<Measurement>> measurements;
    std::vector<std::pair<bool, int>> calibrations; // fromButton, error
    std::vector<bool> measureBegins;                // fromButton
    std::vector<std::string> modes;
    std::vector<int> statuses;
    int attributeChanges = 0;
    int calibrationBegins = 0;

    void deviceControllerDidChangeStep(DeviceController*, int step) override { steps.push_back(step); }
    void deviceControllerDidReceiveMeasurement(DeviceController*, const std::vector<Measurement>& m) override
    {
        measurements.push_back(m);
    }
    void deviceControllerDidCalibrate(DeviceController*, bool fromButton, int error) override
    {
        calibrations.emplace_back(fromButton, error);
    }
    void deviceControllerDidBeginCalibration(DeviceController*) override { ++calibrationBegins; }
    void deviceControllerDidChangeMode(DeviceController*, const std::string& mode) override { modes.push_back(mode); }
    void deviceControllerDidChangeCalibrationStatus(DeviceController*, int status) override
    {
        statuses.push_back(status);
    }
    void deviceControllerDidReceiveError(DeviceController*, int code) override { errors.push_back(code); }
    void deviceControllerDidChangeAttributes(DeviceController*, const std::map<std::string, std::string>&) override
    {
        ++attributeChanges;
    }
    void deviceControllerDidBeginMeasure(DeviceController*, bool fromButton) override
    {
        measureBegins.push_back(fromButton);
    }
};

// Sets the broker up for the build's spectrophotometer plug-ins and stops it at the end.
class BrokerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("HUEMARO_SIMULATION", HANDHELD_SIMULATION, 1);
        setenv("CVDEVICE_TRANSPORT", "broker", 1);
        setenv("CVDEVICE_PLUGIN_PATH", PLUGIN_FOLDER, 1);
        TestSupport::application<QCoreApplication>();
    }
    void TearDown() override
    {
        const std::string runtime = TestFiles::runtimeDir().toStdString();
        std::ifstream lock(runtime + "/cvdeviced.lock");
        long pid = 0;
        lock >> pid;
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGTERM);
        unlink((runtime + "/cvdeviced.socket").c_str());
    }
};

::testing::Environment* const gBroker = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

// Only a bound for a hung step.
constexpr double kWaitSeconds = 30;

TEST(SpectrophotometerControllers, OnlyTheFactoryMakesThem)
{
    EXPECT_EQ(DeviceController::controllerForIdentifier(kCVDeviceIdentifierVuPro), nullptr);
    EXPECT_EQ(DeviceController::controllerForIdentifier(kCVDeviceIdentifierHuemaro), nullptr);
    EXPECT_NE(
        dynamic_cast<VuProGen2DeviceController*>(DeviceController::controllerFromFactory(kCVDeviceIdentifierVuPro)),
        nullptr);
    EXPECT_NE(dynamic_cast<MaroDeviceController*>(DeviceController::controllerFromFactory(kCVDeviceIdentifierHuemaro)),
              nullptr);
}

TEST(SpectrophotometerControllers, TheHandheldControllerRunsItsCycle)
{
    auto* vuPro =
        dynamic_cast<VuProGen2DeviceController*>(DeviceController::controllerFromFactory(kCVDeviceIdentifierVuPro));
    ASSERT_NE(vuPro, nullptr);
    static Recorder<VUProDeviceControllerListener> recorder;
    vuPro->addListener(&recorder);
    // Connected, and not calibrated: calibration needed.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !vuPro->serialNumber().empty(); }, kWaitSeconds));
    EXPECT_TRUE(huemaro_test::eventuallyQt(
        [&] { return vuPro->step() == SpectrophotometerController::kStepCalibrationNeeded; }, kWaitSeconds));
    EXPECT_EQ(vuPro->serialNumber(), "VP-200117");
    EXPECT_EQ(vuPro->configuredMode(), kCVDeviceModeSpotReflectance);
    EXPECT_FALSE(vuPro->hasHardwareRevisionEOrLater()); // revision D
    EXPECT_TRUE(vuPro->featureHasUVCutFilter());
    EXPECT_FALSE(vuPro->featureHasWavelengthLed());
    EXPECT_EQ(vuPro->illuminationMode(), 2); // the UV-cut filter: M2
    // On connection: calibrate on the button, and the older revision's setting.
    EXPECT_TRUE(huemaro_test::eventuallyQt(
        [&] {
            const auto device = vuprosim::device(kVuProPath);
            return device && device->options.count("R71456K") && device->options.at("R71456K") == "1";
        },
        kWaitSeconds));
    EXPECT_TRUE(huemaro_test::eventuallyQt(
        [&] { return vuPro->device()->stringAttributeForKey("AutoCalibratesOnButtonPress") == "true"; }, kWaitSeconds));

    vuPro->calibrate();
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return !recorder.calibrations.empty() && vuPro->calibrationStatus() == 1; }, kWaitSeconds));
    EXPECT_EQ(recorder.calibrations.back(), std::make_pair(false, 0));
    // The device's "BeginCalibrate" arrived while the answer was awaited.
    EXPECT_EQ(recorder.calibrationBegins, 1);
    vuPro->advanceStep();
    EXPECT_EQ(vuPro->step(), SpectrophotometerController::kStepMeasuringSpots);
    vuPro->measure();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !recorder.measurements.empty(); }, kWaitSeconds));
    const std::vector<Measurement>& spot = recorder.measurements.back();
    ASSERT_EQ(spot.size(), 1u);
    const std::vector<double> lab = spot[0].representationForColorspace("Lab").values();
    ASSERT_EQ(lab.size(), 3u);
    EXPECT_NEAR(lab[0], 65.0, 1e-3); // the skin under the instrument

    // The measuring cycle: ready -> 201 -> 200 -> measuring spots, calibrated.
    vuPro->advanceStep();
    EXPECT_EQ(vuPro->step(), DeviceController::kStepReady);
    vuPro->advanceStep();
    EXPECT_EQ(vuPro->step(), SpectrophotometerController::kStepCycleBegins);
    vuPro->advanceStep();
    EXPECT_EQ(vuPro->step(), SpectrophotometerController::kStepCycleChecks);
    vuPro->advanceStep();
    EXPECT_EQ(vuPro->step(), SpectrophotometerController::kStepMeasuringSpots);

    // A scan from the instrument's button, in the scanning step.
    vuPro->advanceStep(); // -> ready
    vuPro->setMode(kCVDeviceModeScanningReflectance);
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return !recorder.modes.empty() && recorder.modes.back() == "ScanningReflectance"; }, kWaitSeconds));
    EXPECT_EQ(vuPro->step(), SpectrophotometerController::kStepCycleBegins);
    vuPro->advanceStep();
    vuPro->advanceStep();
    EXPECT_EQ(vuPro->step(), SpectrophotometerController::kStepMeasuringScans);
    const std::size_t before = recorder.measurements.size();
    vuprosim::pressButton(kVuProPath);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return recorder.measurements.size() > before; }, kWaitSeconds));
    EXPECT_EQ(recorder.measurements.back().size(), 3u);
    ASSERT_FALSE(recorder.measureBegins.empty());
    EXPECT_TRUE(recorder.measureBegins.back());

    // A failed calibration: the error first, then the calibration with its code; step 6.
    vuprosim::injectFault("VU_Calibrate", 14, vuprosim::Repeat::Once, kVuProPath);
    recorder.errors.clear();
    vuPro->calibrate();
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return recorder.calibrations.size() >= 2 && !recorder.errors.empty(); }, kWaitSeconds));
    EXPECT_EQ(recorder.errors.front(), 10);
    EXPECT_EQ(recorder.calibrations.back(), std::make_pair(false, 10));
    EXPECT_EQ(vuPro->calibrationStatus(), 0);
    EXPECT_EQ(vuPro->step(), DeviceController::kStepError);

    // reset(all): the cycle restarts at 201, the calibration is cleared (its
    // answer moves on to 200) and the instrument's settings go back.
    vuPro->reset(true);
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return vuPro->step() == SpectrophotometerController::kStepCycleChecks; }, kWaitSeconds));
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return !vuprosim::device(kVuProPath)->options.count("R71456K"); },
                                           kWaitSeconds));
    EXPECT_GT(recorder.attributeChanges, 0);
}

TEST(SpectrophotometerControllers, TheDialControllerFollowsTheDialAndTheButton)
{
    auto* maro =
        dynamic_cast<MaroDeviceController*>(DeviceController::controllerFromFactory(kCVDeviceIdentifierHuemaro));
    ASSERT_NE(maro, nullptr);
    static Recorder<MaroDeviceControllerListener> recorder;
    maro->addListener(&recorder);
    // Connected, and not calibrated: calibration needed.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !maro->serialNumber().empty(); }, kWaitSeconds));
    EXPECT_TRUE(huemaro_test::eventuallyQt(
        [&] { return maro->step() == SpectrophotometerController::kStepCalibrationNeeded; }, kWaitSeconds));
    EXPECT_EQ(maro->sensorPosition(), 1); // the substrate
    EXPECT_EQ(maro->mode(), "SingleReflectance");

    // From measuring, the dial at the tile (no mode) asks for a calibration again.
    maro->setStep(SpectrophotometerController::kStepMeasuringSpots, false);
    huemarosim::turnDial(kMaroPath, "WhiteTile");
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return maro->step() == SpectrophotometerController::kStepCalibrationNeeded; }, kWaitSeconds));
    EXPECT_TRUE(maro->modes().empty());

    // The button at the tile calibrates.
    huemarosim::pressButton(kMaroPath);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !recorder.calibrations.empty(); }, kWaitSeconds));
    EXPECT_EQ(recorder.calibrations.back(), std::make_pair(true, 0));
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return maro->calibrationStatus() == 1; }, kWaitSeconds));
    ASSERT_FALSE(recorder.statuses.empty());
    EXPECT_EQ(recorder.statuses.back(), 1);

    // On the projector: emitted light, measured from the button.
    huemarosim::setDisplayedRgb(kMaroPath, 255, 255, 255);
    huemarosim::turnDial(kMaroPath, "Projector");
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return maro->mode() == "SingleEmission"; }, kWaitSeconds));
    EXPECT_EQ(recorder.modes.back(), "SingleEmission");
    maro->advanceStep();
    EXPECT_EQ(maro->step(), SpectrophotometerController::kStepMeasuringSpots);
    huemarosim::pressButton(kMaroPath);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !recorder.measurements.empty(); }, kWaitSeconds));
    ASSERT_FALSE(recorder.measureBegins.empty());
    EXPECT_TRUE(recorder.measureBegins.back());
    const std::vector<double> spectrum =
        recorder.measurements.back()[0].representationForColorspace("Spectral").values();
    ASSERT_EQ(spectrum.size(), 36u);
    huemaro::sim::Spectrum radiance{};
    std::copy(spectrum.begin(), spectrum.end(), radiance.begin());
    const huemaro::sim::Xyz white =
        huemaro::sim::SpectralScene::fromEnvironment()->simulation().xyzForPixelNoiseFree(0, 255, 255, 255);
    EXPECT_NEAR(huemaro::sim::emittedXyz(radiance).Y, white.Y, 1e-4 * white.Y);

    // A mode the dial does not allow: the error step.
    maro->advanceStep(); // -> ready
    maro->setMode(kCVDeviceModeSpotReflectance);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return maro->step() == DeviceController::kStepError; }, kWaitSeconds));
    EXPECT_EQ(recorder.errors.back(), 7);
}

} // namespace
