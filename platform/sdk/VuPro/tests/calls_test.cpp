// The simulated SDK called directly: devices, options, calibration,
// measurements in each kind, faults, gates and the button.
#include "vuprosdk/VuProSDK.h"
#include "vuprosdk/VuProSimControl.h"

#include "huemaro_test/Eventually.h"
#include "sim/spectral_scene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace huemaro::sim;

namespace {

const std::string kPath = "sim:usb-2-1";

class VuProCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sdk/VuPro/tests/data/spectro-bench.json", 1);
        // The simulation file is set, overwriting any earlier value, before the reset, so each
        // test starts from the same bench and an empty call log.
        vuprosim::reset();
        VU_SetGlobalOption("Reset", "All");
        const VU_DeviceHandle* handles = nullptr;
        int count = 0;
        ASSERT_EQ(VU_GetDevices(&handles, &count), VU_SUCCESS);
        // The bench file holds exactly one device, and every test uses the handle at index 0.
        ASSERT_EQ(count, 1);
        handle = handles[0];
        ASSERT_EQ(VU_OpenDevice(handle), VU_SUCCESS);
    }

    // Switches the mode, calibrates it and measures.
    void measureIn(const char* mode)
    {
        // Calibration follows the mode switch because calibration is held per mode, and triggering
        // in an uncalibrated mode fails.
        ASSERT_EQ(VU_SetOption(handle, "MeasurementMode", mode), VU_SUCCESS);
        ASSERT_EQ(VU_Calibrate(handle), VU_SUCCESS);
        ASSERT_EQ(VU_TriggerMeasurement(handle), VU_SUCCESS);
    }

    Spectrum spectrumOf(int sample)
    {
        // Filled from the SDK's float buffer and widened into the simulation's Spectrum type for
        // comparison.
        float values[kSpectrumBands] = {};
        EXPECT_EQ(VU_GetSpectrum(handle, values, sample), VU_SUCCESS);
        Spectrum spectrum{};
        std::copy(values, values + kSpectrumBands, spectrum.begin());
        return spectrum;
    }

    VU_DeviceHandle handle = 0;
};

TEST_F(VuProCalls, DeviceAndOptionsFromTheSimulation)
{
    // Serial and path come from the bench file, not from built-in defaults.
    EXPECT_STREQ(VU_GetOptionD(handle, "SerialNumber"), "VP-200117");
    EXPECT_STREQ(VU_GetOptionD(handle, "DevicePath"), kPath.c_str());
    EXPECT_STREQ(VU_GetOptionD(handle, "MeasurementMode"), "MeasurementModeUndefined");
    EXPECT_EQ(VU_GetOptionD(handle, "NoSuchOption"), nullptr);
    EXPECT_EQ(VU_SetOption(handle, "MeasurementMode", "Sideways"), VU_ERR_INVALID_VALUE);
    // The rejected value leaves its error number in the global LastErrorNumber option.
    EXPECT_STREQ(VU_GetGlobalOptionD("LastErrorNumber"), "60");
    EXPECT_EQ(VU_SetOption(handle, "SerialNumber", "x"), VU_ERR_READ_ONLY);
    // An unknown key is accepted and stored, unlike a read-only one.
    EXPECT_EQ(VU_SetOption(handle, "R71456K", "1"), VU_SUCCESS);
    EXPECT_STREQ(VU_GetOptionD(handle, "R71456K"), "1");
    EXPECT_EQ(VU_OpenDevice(0x1234), VU_ERR_NO_DEVICE);
}

TEST_F(VuProCalls, MeasuresOnlyACalibratedMode)
{
    ASSERT_EQ(VU_SetOption(handle, "MeasurementMode", "ReflectanceSpot"), VU_SUCCESS);
    // Setting the mode alone is not enough; this mode has not been calibrated yet.
    EXPECT_EQ(VU_TriggerMeasurement(handle), VU_ERR_NOT_CALIBRATED);
    ASSERT_EQ(VU_Calibrate(handle), VU_SUCCESS);
    EXPECT_EQ(VU_TriggerMeasurement(handle), VU_SUCCESS);
    // Resetting the mode option drops its calibration, so the next trigger fails again.
    ASSERT_EQ(VU_SetOption(handle, "Reset", "MeasurementMode"), VU_SUCCESS);
    EXPECT_EQ(VU_TriggerMeasurement(handle), VU_ERR_NOT_CALIBRATED);
}

TEST_F(VuProCalls, ReflectanceReadsTheSurfaceUnderEveryCondition)
{
    measureIn("ReflectanceSpot");
    EXPECT_STREQ(VU_GetOptionD(handle, "AvailableResultIndexesKey"), "M0;M1;M2");
    const Spectrum& skin = *SpectralScene::fromEnvironment()->surface("skin");
    // Each illumination condition returns the same skin spectrum and the same Lab values from the
    // bench.
    for (const char* condition : {"M0", "M1", "M2"}) {
        ASSERT_EQ(VU_SetOption(handle, "ResultIndexKey", condition), VU_SUCCESS);
        ASSERT_EQ(VU_GetNumberOfAvailableSamples(handle), 1);
        const Spectrum read = spectrumOf(0);
        for (int band = 0; band < kSpectrumBands; ++band)
            EXPECT_NEAR(read[band], skin[band], 1e-6);
        float lab[3] = {};
        ASSERT_EQ(VU_GetTriStimulus(handle, lab, 0), VU_SUCCESS);
        EXPECT_NEAR(lab[0], 65.0, 1e-3);
        EXPECT_NEAR(lab[1], 18.0, 1e-3);
        EXPECT_NEAR(lab[2], 17.0, 1e-3);
    }
    float values[kSpectrumBands];
    // A spot measurement has only sample 0, so index 1 has no measurement.
    EXPECT_EQ(VU_GetSpectrum(handle, values, 1), VU_ERR_NO_MEASUREMENT);

    // A scan passes the row of surfaces.
    measureIn("ReflectanceScan");
    // A scan yields one sample per surface in the bench's row, three here, and sample 2 is the
    // last.
    EXPECT_EQ(VU_GetNumberOfAvailableSamples(handle), 3);
    float lab[3] = {};
    ASSERT_EQ(VU_GetTriStimulus(handle, lab, 2), VU_SUCCESS);
    EXPECT_NEAR(lab[1], -30.0, 1e-3);

    // An empty surface leaves nothing under the instrument; the spot mode is still calibrated, so
    // the failure comes from the surface alone.
    vuprosim::setSurface(kPath, "");
    EXPECT_EQ(VU_SetOption(handle, "MeasurementMode", "ReflectanceSpot"), VU_SUCCESS);
    EXPECT_EQ(VU_TriggerMeasurement(handle), VU_ERR_NOTHING_TO_MEASURE);
}

TEST_F(VuProCalls, EmissionAndAmbientIntegrateToTheSimulatedLight)
{
    vuprosim::setDisplayedRgb(kPath, 200, 120, 40);
    measureIn("EmissionSpot");
    // The expected value is the noise-free XYZ for display 0 at the same RGB, and the tolerances
    // scale with its Y.
    const Xyz expected = SpectralScene::fromEnvironment()->simulation().xyzForPixelNoiseFree(0, 200, 120, 40);
    const Xyz emitted = emittedXyz(spectrumOf(0));
    // The spectrum travels as floats.
    EXPECT_NEAR(emitted.X, expected.X, 1e-4 * expected.Y);
    EXPECT_NEAR(emitted.Y, expected.Y, 1e-4 * expected.Y);
    EXPECT_NEAR(emitted.Z, expected.Z, 1e-4 * expected.Y);

    measureIn("AmbientLightSpot");
    const Xyz room = emittedXyz(spectrumOf(0));
    // Luminance and x chromaticity come from the bench's room light.
    EXPECT_NEAR(room.Y, 320.0, 1e-3);
    EXPECT_NEAR(room.X / (room.X + room.Y + room.Z), 0.4476, 1e-5);
}

TEST_F(VuProCalls, FaultsGatesAndUnplugging)
{
    vuprosim::injectFault("VU_Calibrate", 14, vuprosim::Repeat::Once, kPath);
    ASSERT_EQ(VU_SetOption(handle, "MeasurementMode", "EmissionSpot"), VU_SUCCESS);
    // A Once fault fails only the first call, and the retry succeeds.
    EXPECT_EQ(VU_Calibrate(handle), 14);
    EXPECT_EQ(VU_Calibrate(handle), VU_SUCCESS);

    vuprosim::setDisplayedRgb(kPath, 255, 255, 255);
    vuprosim::holdCalls("VU_TriggerMeasurement", kPath);
    std::atomic<int> status{-1};
    // The trigger runs on its own thread because the gate blocks it until release.
    std::thread measuring([&] { status = VU_TriggerMeasurement(handle); });
    // Confirms the call is parked at the gate before the device is removed, waiting at most 60000
    // ms.
    ASSERT_TRUE(vuprosim::waitForHeldCall("VU_TriggerMeasurement", 60000));
    vuprosim::removeDevice(kPath); // unplugged while measuring
    vuprosim::releaseCalls("VU_TriggerMeasurement");
    measuring.join();
    // The held call resumes only after the device has gone, so it finds no device.
    EXPECT_EQ(status, VU_ERR_NO_DEVICE);
    int calls = 0;
    for (const vuprosim::CallRecord& call : vuprosim::callLog())
        calls += call.function == "VU_Calibrate" ? 1 : 0;
    // Both the faulted calibration and the successful retry are logged.
    EXPECT_EQ(calls, 2);
}

TEST_F(VuProCalls, ButtonPressesReachTheHandlerOnItsThread)
{
    // The handler is a captureless lambda passed as a function pointer, so it reaches these
    // counters as statics; they are zeroed per run.
    static std::atomic<int> presses{0};
    static std::atomic<VU_DeviceHandle> pressedHandle{0};
    presses = 0;
    VU_RegisterDeviceEventHandler(
        [](VU_DeviceHandle device, int event, void* context) {
            // The context check ignores events delivered for any other registration.
            if (event == VU_EVENT_BUTTON_PRESSED && context == &presses) {
                pressedHandle = device;
                ++presses;
            }
        },
        &presses);
    vuprosim::pressButton(kPath);
    vuprosim::pressButton(kPath);
    // Presses are delivered on another thread, so the test polls instead of checking at once.
    huemaro_test::eventually([] { return presses >= 2; }, 60);
    VU_RegisterDeviceEventHandler(nullptr, nullptr);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(pressedHandle, handle);
    // Nobody listens any more.
    vuprosim::pressButton(kPath);
    // A short wait gives a wrongly delivered press time to arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(presses, 2);
}

} // namespace
