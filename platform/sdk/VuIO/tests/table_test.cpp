// The simulated scanning table through its SDK calls and control interface.
#include "vuiosdk/OculenIO.h"
#include "vuiosdk/VuIOSimControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>

namespace {

// Each test starts from a temporary simulation file: a noise-free table homed at (5, 5) holding a
// 3 by 4 chart whose last row has only two patches.
class Table : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = std::string(::testing::TempDir()) + "vuio-table.json";
        std::ofstream(path) << R"({
          "displays": [],
          "instruments": [ { "kind": "VuIO", "serial": "T-1", "hardwarePath": "sim:table",
                             "options": { "noise": "0", "homeX": "5", "homeY": "5" } } ],
          "charts": [ { "instrument": "sim:table", "rows": 3, "columns": 4, "lastRowColumns": 2,
                        "origin": { "x": 50, "y": 80 }, "pitch": { "x": 10, "y": 12 } } ]
        })";
        // HUEMARO_SIMULATION must point at the file before reset, because reset seeds from it.
        setenv("HUEMARO_SIMULATION", path.c_str(), 1);
        vuiosim::reset();
        // Recognition and scanning mode are set by default for strip scans. Their statuses are not
        // checked here.
        VU_SetOption("Recognition", "yes");
        VU_SetOption("MeasurementMode", "ScanningReflectance");
    }

    // The returned values are meaningful only if the expectation of status 0 passed.
    static std::vector<float> spectrum(int index)
    {
        std::vector<float> values(VU_SPECTRUM_SIZE);
        EXPECT_EQ(VU_GetSpectrum(values.data(), index), 0);
        return values;
    }

    static void expectSpectrum(const std::vector<float>& read, const chartsim::Spectrum& expected)
    {
        for (int band = 0; band < VU_SPECTRUM_SIZE; ++band)
            EXPECT_NEAR(read[band], expected[band], 1e-6) << "band " << band;
    }
};

TEST_F(Table, StripScansRecogniseThePatchesInTheOrderMet)
{
    const chartsim::Chart chart = *vuiosim::table().chart;
    // y 92 is the chart's origin y of 80 plus one pitch of 12, so the strip runs along row 1.
    ASSERT_EQ(VU_Scan(50, 92, 80, 92), 0); // row 1, left to right
    ASSERT_EQ(VU_GetNumberOfAvailableSamples(), 4);
    for (int column = 0; column < 4; ++column)
        expectSpectrum(spectrum(column), chart.at(1, column));
    float lab[3] = {};
    ASSERT_EQ(VU_GetTriStimulus(lab, 2), 0);
    const chartsim::Lab expected = vuiosim::labOf(chart.at(1, 2));
    EXPECT_NEAR(lab[0], expected.L, 1e-3);
    EXPECT_NEAR(lab[1], expected.a, 1e-3);

    ASSERT_EQ(VU_Scan(80, 92, 50, 92), 0); // the same row backwards
    ASSERT_EQ(VU_GetNumberOfAvailableSamples(), 4);
    // Going backwards, column 3 is met first.
    expectSpectrum(spectrum(0), chart.at(1, 3));

    ASSERT_EQ(VU_Scan(50, 104, 80, 104), 0); // the last row: two spacers
    EXPECT_EQ(VU_GetNumberOfAvailableSamples(), 2);
    float x = 0, y = 0;
    ASSERT_EQ(VU_GetPosition(&x, &y), 0);
    // The head is left at the strip's end.
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 104);
}

TEST_F(Table, RecognitionNeedsItsOptionsAndMissesOnRequest)
{
    // 5000 exceeds the table's default recognition limit of 2000, because the file does not set
    // maxRecognitionSpeed.
    VU_SetOption("VUTScanSpeed", "5000"); // too fast to recognise anything
    ASSERT_EQ(VU_Scan(50, 80, 80, 80), 0);
    EXPECT_EQ(VU_GetNumberOfAvailableSamples(), 0);
    VU_SetOption("VUTScanSpeed", "300");
    vuiosim::setRecognitionMisses(1);
    ASSERT_EQ(VU_Scan(50, 80, 80, 80), 0);
    // One of the four patches in row 0 is missed, and the miss is then used up, so the next scan
    // sees all four.
    EXPECT_EQ(VU_GetNumberOfAvailableSamples(), 3);
    ASSERT_EQ(VU_Scan(50, 80, 80, 80), 0);
    EXPECT_EQ(VU_GetNumberOfAvailableSamples(), 4);
}

TEST_F(Table, SpotMeasurementReadsThePatchUnderTheHead)
{
    // SetUp left the table in scanning mode, so a spot measurement is refused.
    EXPECT_EQ(VU_TriggerMeasurement(), VU_ERR_WRONG_MODE);
    ASSERT_EQ(VU_SetOption("MeasurementMode", "SingleReflectance"), 0);
    // x 71.5 rounds to column 2 and y 83 rounds to row 0.
    ASSERT_EQ(VU_SetPosition(71.5f, 83.0f), 0); // inside row 0, column 2
    ASSERT_EQ(VU_TriggerMeasurement(), 0);
    ASSERT_EQ(VU_GetNumberOfAvailableSamples(), 1);
    expectSpectrum(spectrum(0), vuiosim::table().chart->at(0, 2));
}

TEST_F(Table, RefusalsAndTheirLastError)
{
    struct Case {
        const char* what;
        std::function<int()> call;
        int status;
    };
    const Case cases[] = {
        {"outside the travel", [] { return VU_SetPosition(-1.0f, 10.0f); }, VU_ERR_INVALID_ARGUMENT},
        {"sample past the end",
         [] {
             float s[36];
             return VU_GetSpectrum(s, 7);
         },
         VU_ERR_INVALID_ARGUMENT},
        {"null spectrum", [] { return VU_GetSpectrum(nullptr, 0); }, VU_ERR_INVALID_ARGUMENT},
        {"read-only option", [] { return VU_SetOption("VUTSerialNumber", "x"); }, VU_ERR_INVALID_ARGUMENT},
        {"unknown mode", [] { return VU_SetOption("MeasurementMode", "Transmission"); }, VU_ERR_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what;
        // Every refusal sets a non-empty LastError.
        EXPECT_STRNE(VU_GetOption("LastError"), "") << c.what;
    }
    // Removing the head makes scans fail and makes the head serial read empty.
    vuiosim::setHeadMounted("");
    EXPECT_EQ(VU_Scan(50, 80, 80, 80), VU_ERR_NO_HEAD);
    EXPECT_STREQ(VU_GetOption("VUTVUSerialNumber"), "");
    EXPECT_EQ(VU_GetOption("NoSuchOption"), nullptr);
    ASSERT_EQ(VU_SetOption("Reset", "VUTAll"), 0);
    // Reset with "VUTAll" clears LastError.
    EXPECT_STREQ(VU_GetOption("LastError"), "");
}

TEST_F(Table, FaultsExceptionsAndTheCallLog)
{
    vuiosim::clearCallLog();
    vuiosim::injectFault("VU_GoToHomePosition", 7);
    EXPECT_EQ(VU_GoToHomePosition(), 7);
    EXPECT_EQ(VU_GoToHomePosition(), 0);
    vuiosim::injectException("VU_IsTableConnected");
    EXPECT_THROW(VU_IsTableConnected(), VUSDK::Exception);
    EXPECT_EQ(VU_IsTableConnected(), 0);
    const std::vector<chartsim::CallRecord> log = vuiosim::callLog();
    // The log holds four calls, including the thrown one, which is logged with status -1.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].function, "VU_GoToHomePosition");
    EXPECT_EQ(log[0].status, 7);
    EXPECT_EQ(log[2].status, -1);
}

TEST_F(Table, AGateHoldsACallUntilReleased)
{
    vuiosim::holdCalls("VU_Scan");
    auto scan = std::async(std::launch::async, [] { return VU_Scan(50, 80, 80, 80); });
    // Waits up to 20000 ms until the scan is held at its gate.
    ASSERT_TRUE(vuiosim::waitForHeldCall("VU_Scan", 20000));
    // Other calls go on while the scan waits.
    float x = 0, y = 0;
    EXPECT_EQ(VU_GetPosition(&x, &y), 0);
    // The head is still at its home x of 5, because the held scan has not moved it yet.
    EXPECT_EQ(x, 5);
    vuiosim::releaseCalls("VU_Scan");
    EXPECT_EQ(scan.get(), 0);
    // Once released, the scan runs along row 0 at y 80 and finds its four patches.
    EXPECT_EQ(VU_GetNumberOfAvailableSamples(), 4);
}

} // namespace
