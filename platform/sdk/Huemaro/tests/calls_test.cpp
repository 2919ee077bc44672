// The simulated dial instrument's SDK called directly: options, the dial,
// calibration at the tile, measurements in each kind, faults and events.
#include "huemarosdk/HuemaroSDK.h"
#include "huemarosdk/HuemaroSimControl.h"

#include "huemaro_test/Eventually.h"
#include "sim/spectral_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

using namespace huemaro::sim;

namespace {

// The identifier of the simulation file's first instrument, as OptionsOfTheFirstInstrument
// asserts.
const std::string kPath = "sim:usb-3-1";

class HuemaroCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulation file is set before reset so that reset seeds from it.
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/plugins/handheld/shared/tests/data/handheld-bench.json", 1);
        huemarosim::reset();
        ASSERT_EQ(MARO_SetOption("Reset", "All"), MARO_SUCCESS);
    }

    void calibrate(const char* mode)
    {
        // The dial goes to the tile first, because calibrating from any other position returns
        // MARO_ERR_DIAL_POSITION.
        huemarosim::turnDial(kPath, "WhiteTile");
        ASSERT_EQ(MARO_SetOption("MeasurementMode", mode), MARO_SUCCESS);
        ASSERT_EQ(MARO_Calibrate(), MARO_SUCCESS);
    }
};

TEST_F(HuemaroCalls, OptionsOfTheFirstInstrument)
{
    EXPECT_EQ(MARO_IsConnected(), MARO_SUCCESS);
    EXPECT_STREQ(MARO_GetOption("ZandorDeviceIdentifier"), kPath.c_str());
    EXPECT_STREQ(MARO_GetOption("SerialNumber"), "HM-31337");
    EXPECT_STREQ(MARO_GetOption("SensorPosition"), "Substrate"); // dial 1 in the file
    EXPECT_EQ(MARO_GetOption("NoSuchOption"), nullptr);
    EXPECT_EQ(MARO_SetOption("MeasurementMode", "SingleTransmission"), MARO_ERR_INVALID_VALUE);
    EXPECT_STREQ(MARO_GetOption("LastErrorText"), "Invalid option value");
    EXPECT_EQ(MARO_SetOption("SerialNumber", "x"), MARO_ERR_READ_ONLY);

    huemarosim::removeDevice(kPath);
    EXPECT_EQ(MARO_IsConnected(), MARO_ERR_NOT_CONNECTED);
}

TEST_F(HuemaroCalls, CalibratesAtTheTileAndMeasuresWhereTheDialAllows)
{
    ASSERT_EQ(MARO_SetOption("MeasurementMode", "SingleReflectance"), MARO_SUCCESS);
    // Calibration fails at the file's starting dial, so measuring is still refused as
    // uncalibrated.
    EXPECT_EQ(MARO_Calibrate(), MARO_ERR_DIAL_POSITION); // on the substrate
    EXPECT_EQ(MARO_TriggerMeasurement(), MARO_ERR_NOT_CALIBRATED);
    calibrate("SingleReflectance");
    // Calibration succeeded, but measuring needs the dial back on the substrate.
    EXPECT_EQ(MARO_TriggerMeasurement(), MARO_ERR_DIAL_POSITION); // still on the tile
    huemarosim::turnDial(kPath, "Substrate");
    ASSERT_EQ(MARO_TriggerMeasurement(), MARO_SUCCESS);
    ASSERT_EQ(MARO_GetNumberOfSamples(), 1);
    float spectrum[kSpectrumBands] = {};
    ASSERT_EQ(MARO_GetSpectrum(spectrum, 0), MARO_SUCCESS);
    // The reading equals the scene's "teal" surface to within 1e-6, so the bench adds no noise
    // here.
    const Spectrum& teal = *SpectralScene::fromEnvironment()->surface("teal");
    for (int band = 0; band < kSpectrumBands; ++band)
        EXPECT_NEAR(spectrum[band], teal[band], 1e-6);
    float lab[3] = {};
    ASSERT_EQ(MARO_GetTriStimulus(lab, 0), MARO_SUCCESS);
    EXPECT_NEAR(lab[0], 48.0, 1e-3);
    EXPECT_NEAR(lab[1], -30.0, 1e-3);
    // A single reading leaves index 1 empty.
    EXPECT_EQ(MARO_GetSpectrum(spectrum, 1), MARO_ERR_NO_SAMPLE);

    calibrate("SingleEmission");
    huemarosim::setDisplayedRgb(kPath, 30, 200, 90);
    huemarosim::turnDial(kPath, "Projector");
    ASSERT_EQ(MARO_TriggerMeasurement(), MARO_SUCCESS);
    ASSERT_EQ(MARO_GetSpectrum(spectrum, 0), MARO_SUCCESS);
    Spectrum read{};
    std::copy(spectrum, spectrum + kSpectrumBands, read.begin());
    const Xyz expected = SpectralScene::fromEnvironment()->simulation().xyzForPixelNoiseFree(0, 30, 200, 90);
    // The tolerance is relative, 1e-4 of the expected Y.
    EXPECT_NEAR(emittedXyz(read).Y, expected.Y, 1e-4 * expected.Y);

    calibrate("SingleAmbientLight");
    // An ambient-light measurement is refused until the dial points at Ambient.
    EXPECT_EQ(MARO_TriggerMeasurement(), MARO_ERR_DIAL_POSITION);
    huemarosim::turnDial(kPath, "Ambient");
    EXPECT_EQ(MARO_TriggerMeasurement(), MARO_SUCCESS);

    // Resetting "Maro" drops the calibration, so measuring is refused again.
    ASSERT_EQ(MARO_SetOption("Reset", "Maro"), MARO_SUCCESS);
    EXPECT_EQ(MARO_TriggerMeasurement(), MARO_ERR_NOT_CALIBRATED);
}

TEST_F(HuemaroCalls, FaultsAndEvents)
{
    // The fault makes the next call return 6 once.
    huemarosim::injectFault("MARO_TriggerMeasurement", 6, huemarosim::Repeat::Once);
    EXPECT_EQ(MARO_TriggerMeasurement(), 6);

    // The callback must convert to a plain function pointer, so it cannot capture, and events and
    // mutex are static instead.
    static std::vector<int> events;
    static std::mutex mutex;
    events.clear();
    const MARO_EventCallback callback = [](int event, int, void*) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    };
    MARO_RegisterEventCallback(callback, nullptr);
    huemarosim::turnDial(kPath, "WhiteTile");
    huemarosim::pressButton(kPath);
    const auto seen = [] {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    };
    // Events can arrive later on another thread, so the test waits until both are recorded.
    huemaro_test::eventually([&] { return seen() >= 2; }, 60);
    MARO_UnregisterEventCallback(callback);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Sorting removes any dependence on the order in which the two events arrive.
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (std::vector<int>{MARO_EVENT_BUTTON_PRESSED, MARO_EVENT_DIAL_TURNED}));
    }
    // The button was pressed with the dial at the tile, so it reports the calibrate code.
    EXPECT_EQ(MARO_GetButtonCode(), MARO_BUTTON_CALIBRATE); // pressed at the tile
}

} // namespace
