// The chart reader through the broker: the VuKadra module runs in a plug-in
// host started by cvdeviced, over the simulated reader whose chart is declared
// in this test's simulation file.
#include "ChartBrokerTest.h"
#include "vukadrasdk/VuKadraSimControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const char kReaderPath[] = "sim:kadra-1";

::testing::Environment* const gBroker =
    ::testing::AddGlobalTestEnvironment(new ChartBrokerEnvironment("vukadra-broker.json", R"({
          "displays": [],
          "instruments": [ { "kind": "VuKadra", "serial": "KD-3003", "hardwarePath": "sim:kadra-1",
                             "attached": false,
                             "options": { "barcode": "CHART-77", "noise": "0.002", "24034": "321" } } ],
          "charts": [ { "instrument": "sim:kadra-1", "rows": 5, "columns": 3, "seed": 71 } ]
        })",
                                                                   VUKADRA_MODULE));

class VuKadraBroker : public ::testing::Test {
protected:
    void SetUp() override
    {
        vukadrasim::reset();
        attachHardware(kReaderPath, "VuKadra", 8204, "");
        reader = std::make_unique<TableClient>("VuKadra", kReaderPath);
        ASSERT_TRUE(reader->waitUntil([this] { return reader->calibrationStatus() == 1; }, 30.0))
            << "the reader did not connect";
        chart = *vukadrasim::reader().chart;
    }

    void TearDown() override
    {
        detachHardware(kReaderPath);
        // The next test attaches the same path: a host still serving it would answer it.
        EXPECT_TRUE(reader->waitUntil([this] { return reader->device() == nullptr; }, 60.0))
            << "the reader stays after its detach";
        reader.reset();
    }

    void prescan()
    {
        ASSERT_TRUE(reader->send("Prescan"));
        ASSERT_EQ(reader->lastAnswer("Prescan").code, 0) << reader->lastAnswer("Prescan").message;
    }

    // The answer holds rows firstRow.. of the chart as read under the illumination.
    void expectRows(const Answer& answer, int firstRow, int rows, bool secondIllumination)
    {
        ASSERT_EQ(answer.code, 0) << answer.message;
        ASSERT_EQ(answer.patches.size(), static_cast<size_t>(rows * chart.columns));
        for (size_t i = 0; i < answer.patches.size(); ++i) {
            const MeasuredPatch& patch = answer.patches[i];
            const int row = firstRow + static_cast<int>(i) / chart.columns;
            const int column = static_cast<int>(i) % chart.columns;
            EXPECT_EQ(patch.row, row);
            EXPECT_EQ(patch.column, column);
            EXPECT_EQ(patch.illumination, secondIllumination ? "M2" : "M0");
            const chartsim::Spectrum expected =
                secondIllumination ? vukadrasim::underM2(chart.at(row, column)) : chart.at(row, column);
            expectPatchReads(patch, expected, "row " + std::to_string(row) + " column " + std::to_string(column));
        }
    }

    std::unique_ptr<TableClient> reader;
    chartsim::Chart chart;
};

TEST_F(VuKadraBroker, ConnectsAndPublishesTheChartAfterThePrescan)
{
    EXPECT_EQ(reader->mode(), "ScanningReflectance");
    EXPECT_EQ(reader->attribute("IlluminationMode"), "1");
    EXPECT_EQ(reader->attribute("IsXL"), "YES");
    EXPECT_EQ(reader->attribute("NumberOfRows"), "0");
    prescan();
    EXPECT_EQ(reader->attribute("NumberOfRows"), "5");
    EXPECT_EQ(reader->attribute("NumberOfColumns"), "3");
    EXPECT_EQ(reader->attribute("BarcodeText"), "CHART-77");
    EXPECT_EQ(reader->attribute("ChartInDevice"), "YES");
}

TEST_F(VuKadraBroker, DualIlluminationAnswersEveryRowPairTwice)
{
    prescan();
    ASSERT_TRUE(reader->post("Measure"));
    ASSERT_TRUE(reader->waitForAnswers("Measure", 6));
    const std::vector<Answer> answers = reader->answers("Measure");
    const int firstRows[] = {0, 0, 2, 2, 4, 4};
    for (int i = 0; i < 6; ++i)
        expectRows(answers[i], firstRows[i], i < 4 ? 2 : 1, i % 2 == 1);
    // The chart is unloaded at the end: measuring again needs a new pre-scan.
    ASSERT_TRUE(reader->send("Measure"));
    EXPECT_EQ(reader->lastAnswer("Measure").code, 3);
    EXPECT_EQ(vukadrasim::reader().options.at("IlluminationMode"), "1");
}

TEST_F(VuKadraBroker, SingleIlluminationThroughSetAttributes)
{
    ASSERT_TRUE(reader->send("SetAttributes", {{"keys", "IlluminationMode,ChartType"}, {"values", "0,41"}}));
    EXPECT_EQ(reader->lastAnswer("SetAttributes").code, 0);
    prescan();
    ASSERT_TRUE(reader->post("Measure"));
    ASSERT_TRUE(reader->waitForAnswers("Measure", 3));
    const std::vector<Answer> answers = reader->answers("Measure");
    expectRows(answers[0], 0, 2, false);
    expectRows(answers[1], 2, 2, false);
    expectRows(answers[2], 4, 1, false);
    EXPECT_EQ(vukadrasim::reader().options.at("MeasurementFlow"), "1");
}

TEST_F(VuKadraBroker, CommandsWhileMeasuringAndACancelBeforeTheNextPair)
{
    prescan();
    vukadrasim::holdCalls("KADRA_TriggerMeasurement");
    ASSERT_TRUE(reader->post("Measure"));
    ASSERT_TRUE(vukadrasim::waitForHeldCall("KADRA_TriggerMeasurement", 30000));
    // Every command is answered while the pass holds the library, from the
    // plug-in's own state; the cancel comes last, behind the refusals.
    const struct {
        const char* command;
        Arguments arguments;
        int code;
        const char* message;
    } refused[] = {
        {"Measure", {}, 6, "A chart measurement is running"},
        {"Prescan", {}, 3, "A chart measurement is running"},
        {"SetAttributes", {{"keys", "ChartType"}, {"values", "41"}}, 3, "A chart measurement is running"},
        {"SetAttribute", {{"key", "ChartType"}, {"value", "41"}}, 3, "A chart measurement is running"},
        {"Calibrate", {}, 5, "The instrument cannot calibrate while it measures"},
        {"SetMode", {{"Mode", "ScanningReflectance"}}, 4, "The instrument's mode cannot be changed now"},
    };
    for (const auto& r : refused) {
        ASSERT_TRUE(reader->send(r.command, r.arguments)) << r.command << " waited for the pass";
        EXPECT_EQ(reader->lastAnswer(r.command).code, r.code) << r.command;
        EXPECT_EQ(reader->lastAnswer(r.command).message, r.message) << r.command;
    }
    ASSERT_TRUE(reader->send("CancelMeasure"));
    EXPECT_EQ(reader->lastAnswer("CancelMeasure").code, 0);
    vukadrasim::releaseCalls("KADRA_TriggerMeasurement");

    // The pair in progress is answered under both illuminations, then the cancel.
    ASSERT_TRUE(reader->waitForAnswers("Measure", 4));
    const std::vector<Answer> answers = reader->answers("Measure");
    expectRows(answers[1], 0, 2, false);
    expectRows(answers[2], 0, 2, true);
    EXPECT_EQ(answers[3].code, -1023);
    EXPECT_EQ(answers[3].message, "Measure Cancelled");
    EXPECT_EQ(answers[3].measurements, 0u);
    EXPECT_FALSE(vukadrasim::reader().prescanned); // the transport went home
}

TEST_F(VuKadraBroker, BadInputGetsItsCodeAndTheHostLivesOn)
{
    ASSERT_TRUE(reader->send("SetAttributes", {{"keys", "ChartType,MeasurementFlow"}, {"values", "41,0,1"}}));
    EXPECT_EQ(reader->lastAnswer("SetAttributes").code, 9);
    EXPECT_EQ(reader->lastAnswer("SetAttributes").message, "Number of keys is not equal to number of values");
    ASSERT_TRUE(reader->send("SetMode", {{"Mode", "Transmission"}}));
    EXPECT_EQ(reader->lastAnswer("SetMode").code, 7);
    EXPECT_EQ(reader->lastAnswer("SetMode").message, "The instrument has no such mode, or cannot measure in it");
    ASSERT_TRUE(reader->send("CancelMeasure")); // idle, no chart
    EXPECT_EQ(reader->lastAnswer("CancelMeasure").code, 0);
    ASSERT_TRUE(reader->send("Measure")); // no pre-scan
    EXPECT_EQ(reader->lastAnswer("Measure").code, 3);
    EXPECT_EQ(reader->lastAnswer("Measure").message, "No chart is loaded: pre-scan one first");

    vukadrasim::injectException("KADRA_TriggerPreScan");
    ASSERT_TRUE(reader->send("Prescan"));
    EXPECT_EQ(reader->lastAnswer("Prescan").code, 14);

    // A pre-scan that found no rows: one answer, not silence.
    prescan();
    vukadrasim::Reader state = vukadrasim::reader();
    state.options["NumberOfRows"] = "0";
    vukadrasim::setReader(state);
    ASSERT_TRUE(reader->send("Measure"));
    EXPECT_EQ(reader->lastAnswer("Measure").code, 22);
    EXPECT_FALSE(reader->lastAnswer("Measure").message.empty());

    // Without a chart the pre-scan fails with the library's reason.
    vukadrasim::removeChart();
    ASSERT_TRUE(reader->send("Prescan"));
    EXPECT_EQ(reader->lastAnswer("Prescan").code, 40);
    EXPECT_EQ(reader->lastAnswer("Prescan").message, "No chart in the instrument");
    ASSERT_TRUE(reader->waitUntil([this] { return reader->attribute("ChartInDevice") == "NO"; }, 30.0));
}

TEST_F(VuKadraBroker, ClearCalibrationThenCalibrateMeasuresAgain)
{
    ASSERT_TRUE(reader->send("ClearCalibration"));
    ASSERT_TRUE(reader->send("Calibrate"));
    EXPECT_EQ(reader->lastAnswer("Calibrate").code, 0);
    prescan();
    ASSERT_TRUE(reader->post("Measure"));
    ASSERT_TRUE(reader->waitForAnswers("Measure", 1));
    EXPECT_EQ(reader->answers("Measure")[0].code, 0);
    ASSERT_TRUE(reader->waitForAnswers("Measure", 6));
}

} // namespace
