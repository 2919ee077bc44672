// The simulated chart reader through its SDK calls and control interface.
#include "vukadrasdk/Oculen_Kadra.h"
#include "vukadrasdk/VuKadraSimControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

namespace {

// Each test writes a fresh simulation file to the temporary directory, so the SDK sees one reader
// with a 3 by 5 chart declared for it.
class Reader : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = std::string(::testing::TempDir()) + "vukadra-reader.json";
        // Noise "0" makes readings equal the chart exactly, which the EXPECT_EQ comparisons of
        // spectra rely on; "24034" "321" replaces the default 300.
        std::ofstream(path) << R"({
          "instruments": [ { "kind": "VuKadra", "serial": "K-9", "hardwarePath": "sim:reader",
                             "options": { "noise": "0", "barcode": "IT8-0042", "24034": "321" } } ],
          "charts": [ { "instrument": "sim:reader", "rows": 3, "columns": 5, "seed": 4 } ]
        })";
        setenv("HUEMARO_SIMULATION", path.c_str(), 1);
        // reset must come after setenv, because it reseeds the reader from the file the variable
        // names.
        vukadrasim::reset();
    }

    static std::vector<float> spectrum(int row, int column)
    {
        std::vector<float> values(KADRA_SPECTRUM_SIZE);
        // The status is checked inside the helper; if the call fails, the values stay zero.
        EXPECT_EQ(KADRA_GetSpectrum(values.data(), row, column), 0);
        return values;
    }
};

TEST_F(Reader, PrescanThenRowPairsUnderEitherIllumination)
{
    // Before the pre-scan, the geometry reads "0" and there is no barcode.
    EXPECT_STREQ(KADRA_GetOption("NumberOfRows"), "0");
    EXPECT_EQ(KADRA_GetBarcode(), nullptr);
    ASSERT_EQ(KADRA_TriggerPreScan(), 0);
    EXPECT_STREQ(KADRA_GetOption("NumberOfRows"), "3");
    EXPECT_STREQ(KADRA_GetOption("NumberOfColumns"), "5");
    EXPECT_STREQ(KADRA_GetOption("24034"), "321");
    EXPECT_STREQ(KADRA_GetBarcode(), "IT8-0042");
    // The chart as the simulation holds it, for comparing readings against.
    const chartsim::Chart chart = *vukadrasim::reader().chart;

    ASSERT_EQ(KADRA_TriggerMeasurement(0), 0); // rows 0 and 1
    EXPECT_EQ(spectrum(1, 4)[10], static_cast<float>(chart.at(1, 4)[10]));
    ASSERT_EQ(KADRA_SetOption("IlluminationMode", "1"), 0);
    // With IlluminationMode now "1", the same cell reads its M2 spectrum without a new
    // measurement; band 0 is one that underM2 lowers.
    EXPECT_EQ(spectrum(1, 4)[0], static_cast<float>(vukadrasim::underM2(chart.at(1, 4))[0]));
    float values[36];
    EXPECT_EQ(KADRA_GetSpectrum(values, 2, 0), KADRA_ERR_INVALID_ARGUMENT); // not in this pair

    ASSERT_EQ(KADRA_TriggerMeasurement(0), 0); // row 2 alone
    float lab[3];
    ASSERT_EQ(KADRA_GetTriStimulus(lab, 2, 3), 0);
    // The option set above still holds, so the Lab is compared with the M2 reading.
    EXPECT_NEAR(lab[0], vukadrasim::labOf(vukadrasim::underM2(chart.at(2, 3))).L, 1e-3);
    EXPECT_EQ(KADRA_TriggerMeasurement(0), KADRA_ERR_NOT_PRESCANNED); // nothing left
    // The failed measurement leaves its text in the "LastError" option.
    EXPECT_STRNE(KADRA_GetOption("LastError"), "");

    ASSERT_EQ(KADRA_MoveHome(), 0);
    // MoveHome drops the pre-scan, so measuring fails again until the next pre-scan.
    EXPECT_EQ(KADRA_TriggerMeasurement(0), KADRA_ERR_NOT_PRESCANNED);
}

TEST_F(Reader, NoChartNoInstrumentFaultsAndGates)
{
    vukadrasim::removeChart();
    EXPECT_EQ(KADRA_IsChartLoaded(), 1);
    EXPECT_EQ(KADRA_TriggerPreScan(), KADRA_ERR_NO_CHART);

    vukadrasim::Reader state = vukadrasim::reader();
    state.attached = false;
    vukadrasim::setReader(state);
    EXPECT_EQ(KADRA_IsConnected(), KADRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(KADRA_GetOption("ZandorDeviceIdentifier"), nullptr);
    state.attached = true;
    vukadrasim::setReader(state);
    EXPECT_STREQ(KADRA_GetOption("ZandorDeviceIdentifier"), "sim:reader");

    // One call uses up the exception. The next call meets the injected status 12, which is
    // returned as is.
    vukadrasim::injectException("KADRA_MoveHome");
    EXPECT_THROW(KADRA_MoveHome(), KADRASDK::Exception);
    vukadrasim::injectFault("KADRA_MoveHome", 12);
    EXPECT_EQ(KADRA_MoveHome(), 12);

    vukadrasim::holdCalls("KADRA_IsConnected");
    // The held call blocks on another thread. waitForHeldCall confirms it reached the gate, and
    // after release it completes with 0.
    auto held = std::async(std::launch::async, [] { return KADRA_IsConnected(); });
    ASSERT_TRUE(vukadrasim::waitForHeldCall("KADRA_IsConnected", 20000));
    vukadrasim::releaseCalls("KADRA_IsConnected");
    EXPECT_EQ(held.get(), 0);
}

} // namespace
