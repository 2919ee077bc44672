// The scanning table through the broker: the VuIO module runs in a plug-in
// host started by cvdeviced, over the simulated table whose chart is declared
// in this test's simulation file. The test steers the table through the
// simulation's control interface (head, faults, gates) and checks what a
// client receives.
#include "ChartBrokerTest.h"
#include "vuiosdk/VuIOSimControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// These paths are the same strings as the environment's hardwarePath and chart instrument, and
// they tie the broker's table to the simulated one. The chart constants repeat the JSON's origin
// and pitch.
const char kTablePath[] = "sim:vuio-table";
const char kHeadPath[] = "sim:vuio-head";
const char kHubPath[] = "sim:vuio-hub";
// The chart on the table: centres from (50, 80), 10 apart across, 12 down.
const double kOriginX = 50.0, kOriginY = 80.0, kPitchX = 10.0, kPitchY = 12.0;

::testing::Environment* const gBroker =
    ::testing::AddGlobalTestEnvironment(new ChartBrokerEnvironment("vuio-broker.json", R"({
          "displays": [],
          "instruments": [ { "kind": "VuIO", "serial": "VUT-2001", "hardwarePath": "sim:vuio-table",
                             "attached": false,
                             "options": { "headSerial": "VP-778", "noise": "0.002", "homeX": "2", "homeY": "3" } } ],
          "charts": [ { "instrument": "sim:vuio-table", "rows": 3, "columns": 4, "seed": 23,
                        "origin": { "x": 50, "y": 80 }, "pitch": { "x": 10, "y": 12 } } ]
        })",
                                                                   VUIO_MODULE));

// Builds the corner arguments for a chart on the declared grid. For 3x4, right = 50 + 3 * 10 = 80
// and bottom = 80 + 2 * 12 = 104, so TL is (50, 80), BL is (50, 104) and BR is (80, 104).
// std::to_string writes six decimals. With the default LastRowColumns of 0, the tests expect full
// last rows.
Arguments chartArguments(int rows, int columns, int lastRowColumns = 0)
{
    const double right = kOriginX + (columns - 1) * kPitchX;
    const double bottom = kOriginY + (rows - 1) * kPitchY;
    return {{"TopLeftX", std::to_string(kOriginX)},
            {"TopLeftY", std::to_string(kOriginY)},
            {"BotLeftX", std::to_string(kOriginX)},
            {"BotLeftY", std::to_string(bottom)},
            {"BotRightX", std::to_string(right)},
            {"BotRightY", std::to_string(bottom)},
            {"Rows", std::to_string(rows)},
            {"Columns", std::to_string(columns)},
            {"LastRowColumns", std::to_string(lastRowColumns)}};
}

// Takes the list by value and returns the changed copy, so calls can nest. Only the first matching
// key is replaced, and a key not found is appended.
Arguments with(Arguments arguments, const std::string& key, const std::string& value)
{
    for (auto& [k, v] : arguments) {
        if (k == key) {
            v = value;
            return arguments;
        }
    }
    arguments.emplace_back(key, value);
    return arguments;
}

// Removes only the first matching key; a list without the key comes back unchanged.
Arguments without(Arguments arguments, const std::string& key)
{
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it->first == key) {
            arguments.erase(it);
            break;
        }
    }
    return arguments;
}

class VuIOBroker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulation is reset before anything is attached, so each test starts from the same
        // table, log and faults.
        vuiosim::reset();
        attachHardware(kHeadPath, "VuPro", 8192, kHubPath);
        attachHardware(kTablePath, "VuIO", 8196, kHubPath);
        table = std::make_unique<TableClient>("VuIO", kTablePath);
        // Two modes are the sign the table found its head: with the head gone, modes become empty.
        ASSERT_TRUE(table->waitUntil([this] { return table->modes().size() == 2; }, 30.0))
            << "the table did not connect with its head";
        // A copy of the simulated chart is taken, to compare each measured patch against the patch
        // at its place.
        chart = *vuiosim::table().chart;
    }

    // The devices are detached in the reverse order of SetUp.
    void TearDown() override
    {
        detachHardware(kTablePath);
        detachHardware(kHeadPath);
        // The next test attaches the same paths: a host still serving them would answer it.
        EXPECT_TRUE(table->waitUntil([this] { return table->device() == nullptr; }, 60.0))
            << "the table stays after its detach";
        table.reset();
    }

    // Calibrated, in the scanning mode.
    void prepareToScan()
    {
        ASSERT_TRUE(table->send("Calibrate"));
        ASSERT_EQ(table->lastAnswer("Calibrate").code, 0) << table->lastAnswer("Calibrate").message;
        ASSERT_TRUE(table->send("SetMode", {{"Mode", "ScanningReflectance"}}));
        ASSERT_EQ(table->lastAnswer("SetMode").code, 0);
    }

    // Every patch of the answer is the chart's patch at its place.
    void expectChartPatches(const Answer& answer, int row, int firstColumn, int columns)
    {
        ASSERT_EQ(answer.code, 0) << answer.message;
        ASSERT_EQ(answer.patches.size(), static_cast<size_t>(columns)) << "row " << row;
        for (int i = 0; i < columns; ++i) {
            const MeasuredPatch& patch = answer.patches[i];
            EXPECT_EQ(patch.row, row);
            EXPECT_EQ(patch.column, firstColumn + i);
            EXPECT_EQ(patch.spot, 0);
            EXPECT_EQ(patch.illumination, "M2"); // filter 0 with a head
            expectPatchReads(patch, chart.at(row, firstColumn + i),
                             "row " + std::to_string(row) + " column " + std::to_string(patch.column));
        }
    }

    // The doubles are compared exactly, against the home set by the options homeX 2 and homeY 3,
    // which is also the position reported at 598.
    bool headIsHome() const
    {
        const vuiosim::Table state = vuiosim::table();
        return state.x == state.homeX && state.y == state.homeY;
    }

    std::unique_ptr<TableClient> table;
    chartsim::Chart chart;
};

// The fresh table is uncalibrated (status 0), in SingleReflectance mode, carries the head serial
// from its options and stands at home.
TEST_F(VuIOBroker, ConnectsWithItsHeadAndPublishesTheTable)
{
    EXPECT_EQ(table->calibrationStatus(), 0);
    EXPECT_EQ(table->mode(), "SingleReflectance");
    EXPECT_EQ(table->attribute("VuProSerialNumber"), "VP-778");
    EXPECT_EQ(table->attribute("LowResolutionScan"), "no");
    ASSERT_TRUE(table->send("GetDevicePosition"));
    EXPECT_EQ(table->lastAnswer("GetDevicePosition").code, 0);
    EXPECT_EQ(table->lastAnswer("GetDevicePosition").message, "2.000000,3.000000");
}

// post does not wait for the scan, which answers once per row; waitForAnswers collects the three
// row answers before they are checked.
TEST_F(VuIOBroker, WholeChartScanAnswersEveryRowWithTheChartsPatches)
{
    prepareToScan();
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    ASSERT_TRUE(table->waitForAnswers("Measure", 3));
    const std::vector<Answer> rows = table->answers("Measure");
    for (int r = 0; r < 3; ++r)
        expectChartPatches(rows[r], r, 0, 4);
    EXPECT_TRUE(headIsHome());
    // The table is free again: a position command is answered, not refused.
    ASSERT_TRUE(table->send("GetDevicePosition"));
    EXPECT_EQ(table->lastAnswer("GetDevicePosition").code, 0);
}

TEST_F(VuIOBroker, AShorterLastRowAndRowsThatNeedSecondAttemptsOrSpots)
{
    prepareToScan();
    // The first strip misses a patch: the row is scanned again, backwards.
    vuiosim::setRecognitionMisses(1);
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4, 2)));
    ASSERT_TRUE(table->waitForAnswers("Measure", 3));
    std::vector<Answer> rows = table->answers("Measure");
    expectChartPatches(rows[0], 0, 0, 4);
    expectChartPatches(rows[1], 1, 0, 4);
    // With LastRowColumns 2 on four columns, the last row's patches sit at columns 2 and 3.
    expectChartPatches(rows[2], 2, 2, 2); // two spacers at the row's start

    // Every strip fails to recognise (far too fast): each row falls back to spots.
    vuiosim::Table state = vuiosim::table();
    state.maxRecognitionSpeed = 1;
    vuiosim::setTable(state);
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    ASSERT_TRUE(table->waitForAnswers("Measure", 6));
    rows = table->answers("Measure");
    for (int r = 0; r < 3; ++r)
        expectChartPatches(rows[3 + r], r, 0, 4);
    // The fallback leaves the table's measurement mode as it was.
    EXPECT_EQ(vuiosim::table().options.at("MeasurementMode"), "ScanningReflectance");
}

// With RowToScan each send returns a single row of four patches, so three sends leave exactly
// three answers. Only spectrum sample 20 is compared.
TEST_F(VuIOBroker, OneRowPerMeasureWithRowToScan)
{
    prepareToScan();
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(table->send("Measure", with(chartArguments(3, 4), "RowToScan", std::to_string(r))));
        const Answer answer = table->lastAnswer("Measure");
        ASSERT_EQ(answer.code, 0) << answer.message;
        ASSERT_EQ(answer.patches.size(), 4u);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(answer.patches[c].row, r);
            EXPECT_EQ(answer.patches[c].column, c);
            EXPECT_NEAR(answer.patches[c].spectrum[20], chart.at(r, c)[20], kSpectrumTolerance);
        }
    }
    EXPECT_EQ(table->answers("Measure").size(), 3u);
    EXPECT_TRUE(headIsHome());
}

// Holding VU_Scan stops the scan in the middle of its first strip, before any row is answered.
TEST_F(VuIOBroker, CommandsWhileScanningAreRefusedAndACancelEndsThePass)
{
    prepareToScan();
    vuiosim::holdCalls("VU_Scan");
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    ASSERT_TRUE(vuiosim::waitForHeldCall("VU_Scan", 30000));

    ASSERT_TRUE(table->send("GoHome"));
    // Position and measure commands are refused with 23, while Calibrate gets 5.
    EXPECT_EQ(table->lastAnswer("GoHome").code, 23);
    EXPECT_EQ(table->lastAnswer("GoHome").message, "A chart scan is running");
    ASSERT_TRUE(table->send("Measure", chartArguments(3, 4)));
    EXPECT_EQ(table->lastAnswer("Measure").code, 23);
    ASSERT_TRUE(table->send("Calibrate"));
    EXPECT_EQ(table->lastAnswer("Calibrate").code, 5);
    ASSERT_TRUE(table->send("CancelMeasure"));
    EXPECT_EQ(table->lastAnswer("CancelMeasure").code, 0);

    vuiosim::releaseCalls("VU_Scan");
    // Answer 0 is the refused Measure and answer 1 is the cancelled pass, so no row was answered
    // before the cancel.
    ASSERT_TRUE(table->waitForAnswers("Measure", 2));
    const Answer cancelled = table->answers("Measure")[1];
    EXPECT_EQ(cancelled.code, -1023);
    EXPECT_EQ(cancelled.message, "Measure Cancelled");
    EXPECT_EQ(cancelled.measurements, 0u);
    ASSERT_TRUE(table->waitUntil([this] { return headIsHome(); }, 10.0));

    // No further row follows the cancel, and a new scan starts afresh.
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    // The new scan's rows follow at indices 2..4.
    ASSERT_TRUE(table->waitForAnswers("Measure", 5));
    const std::vector<Answer> all = table->answers("Measure");
    for (int r = 0; r < 3; ++r)
        expectChartPatches(all[2 + r], r, 0, 4);
}

TEST_F(VuIOBroker, SpotMeasurementReadsFiveSpotsPerPatch)
{
    prepareToScan();
    // Nine spots asked for: five at most, the centre and four around it.
    ASSERT_TRUE(table->send("Measure", with(with(chartArguments(3, 4), "RowToScan", "1"), "SpotMeasureCount", "9")));
    const Answer answer = table->lastAnswer("Measure");
    ASSERT_EQ(answer.code, 0) << answer.message;
    EXPECT_EQ(answer.measurements, 4u);
    ASSERT_EQ(answer.patches.size(), 20u);
    for (size_t i = 0; i < answer.patches.size(); ++i) {
        const MeasuredPatch& spot = answer.patches[i];
        EXPECT_EQ(spot.row, 1);
        EXPECT_EQ(spot.column, static_cast<int>(i / 5));
        EXPECT_EQ(spot.spot, static_cast<int>(i % 5));
        EXPECT_NEAR(spot.spectrum[15], chart.at(1, spot.column)[15], kSpectrumTolerance);
    }
    // No VU_Scan appears in the log at all, so spot measuring never scans a strip.
    size_t strips = 0;
    for (const chartsim::CallRecord& call : vuiosim::callLog())
        strips += call.function == "VU_Scan" ? 1 : 0;
    EXPECT_EQ(strips, 0u);
}

// The reset is posted while the strip is held and is answered only after the release. Its cancel
// gives the pass the same -1023 code that CancelMeasure gives.
TEST_F(VuIOBroker, ResetDuringAScanCancelsItBeforeTheHeadGoesHome)
{
    prepareToScan();
    vuiosim::holdCalls("VU_Scan");
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    ASSERT_TRUE(vuiosim::waitForHeldCall("VU_Scan", 30000));
    ASSERT_TRUE(table->post("__RESET__"));
    vuiosim::releaseCalls("VU_Scan");
    ASSERT_TRUE(table->waitForAnswers("__RESET__", 1));
    EXPECT_EQ(table->lastAnswer("__RESET__").code, 0);
    ASSERT_TRUE(table->waitForAnswers("Measure", 1));
    EXPECT_EQ(table->lastAnswer("Measure").code, -1023);
    EXPECT_TRUE(headIsHome());
    // The table is free: a new scan runs.
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    // Answer 0 is the cancelled pass, so the new scan fills 1..3, and index 3 is its last row.
    ASSERT_TRUE(table->waitForAnswers("Measure", 4));
    expectChartPatches(table->answers("Measure")[3], 2, 0, 4);
}

TEST_F(VuIOBroker, HeadRemovedDuringAScanEndsItWithTheNoHeadCode)
{
    prepareToScan();
    vuiosim::holdCalls("VU_Scan");
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    ASSERT_TRUE(vuiosim::waitForHeldCall("VU_Scan", 30000));
    // The head goes while the strip is held. The scan ends with 35 and no measurements, and the
    // table still sends the visor home.
    vuiosim::setHeadMounted("");
    vuiosim::releaseCalls("VU_Scan");
    ASSERT_TRUE(table->waitForAnswers("Measure", 1));
    const Answer answer = table->lastAnswer("Measure");
    EXPECT_EQ(answer.code, 35);
    EXPECT_EQ(answer.message, "No measuring head in the table");
    EXPECT_EQ(answer.measurements, 0u);
    EXPECT_TRUE(headIsHome());

    // Its USB device goes too: the next poll publishes the table without a head.
    detachHardware(kHeadPath);
    ASSERT_TRUE(table->waitUntil([this] { return table->modes().empty(); }, 30.0));
    EXPECT_EQ(table->attribute("VuProSerialNumber"), "");
    EXPECT_EQ(table->calibrationStatus(), 0);
    ASSERT_TRUE(table->send("Calibrate"));
    EXPECT_EQ(table->lastAnswer("Calibrate").code, 35);
}

// Every case must be refused with 22 before any strip runs, and the head must stay home.
TEST_F(VuIOBroker, BadInputGetsItsCodeAndTheHostLivesOn)
{
    prepareToScan();
    struct Case {
        const char* what;
        Arguments arguments;
        int code;
    };
    const Case cases[] = {
        {"zero rows", with(chartArguments(3, 4), "Rows", "0"), 22},
        {"no columns", without(chartArguments(3, 4), "Columns"), 22},
        {"one column", with(chartArguments(3, 4), "Columns", "1"), 22},
        {"rows not numbers", with(chartArguments(3, 4), "Rows", "three"), 22},
        {"last row longer than a row", with(chartArguments(3, 4), "LastRowColumns", "5"), 22},
        {"row past the chart", with(chartArguments(3, 4), "RowToScan", "3"), 22},
        {"row below -1", with(chartArguments(3, 4), "RowToScan", "-2"), 22},
        {"patches too small to scan", with(with(chartArguments(3, 4), "BotRightX", "53"), "BotLeftX", "50"), 22},
        // Counts past an int: the whole chart and one row of it.
        {"rows past an int", with(chartArguments(3, 4), "Rows", "4294967297"), 22},
        {"columns past an int", with(chartArguments(3, 4), "Columns", "3000000000"), 22},
        {"rows past a long", with(chartArguments(3, 4), "Rows", "99999999999999999999999"), 22},
        {"one row of a chart with rows past an int",
         with(with(chartArguments(3, 4), "Rows", "2147483648"), "RowToScan", "1"), 22},
        // Rows closer together than the table can tell apart.
        {"the most rows an int holds", with(chartArguments(3, 4), "Rows", "2147483647"), 22},
        {"one row of the most rows an int holds",
         with(with(chartArguments(3, 4), "Rows", "2147483647"), "RowToScan", "1"), 22},
    };
    // The log is cleared first, so the check after the loop sees only the calls these refused
    // commands made.
    vuiosim::clearCallLog();
    for (const Case& c : cases) {
        ASSERT_TRUE(table->send("Measure", c.arguments)) << c.what;
        EXPECT_EQ(table->lastAnswer("Measure").code, c.code) << c.what;
        EXPECT_TRUE(headIsHome()) << c.what;
    }
    for (const chartsim::CallRecord& call : vuiosim::callLog())
        EXPECT_NE(call.function, "VU_Scan") << "a refused chart was scanned";

    ASSERT_TRUE(table->send("CancelMeasure")); // idle: the head goes home
    EXPECT_EQ(table->lastAnswer("CancelMeasure").code, 0);
    ASSERT_TRUE(table->send("SetDevicePosition", {{"x", "abc"}, {"y", "10"}}));
    EXPECT_EQ(table->lastAnswer("SetDevicePosition").code, 9);
    // A position that is not a number must not move the visor at all.
    EXPECT_TRUE(headIsHome()); // not sent to 0,0
    ASSERT_TRUE(table->send("SetDevicePosition", {{"x", "-5"}, {"y", "10"}}));
    EXPECT_EQ(table->lastAnswer("SetDevicePosition").code, 9);
    EXPECT_EQ(table->lastAnswer("SetDevicePosition").message, "Invalid argument");

    // An exception from the SDK becomes code 14 with "exception" in its message. The test then
    // expects the host to carry on and answer later commands.
    vuiosim::injectException("VU_GetPosition");
    ASSERT_TRUE(table->send("GetDevicePosition"));
    EXPECT_EQ(table->lastAnswer("GetDevicePosition").code, 14);
    EXPECT_NE(table->lastAnswer("GetDevicePosition").message.find("exception"), std::string::npos);
    vuiosim::injectException("VU_Scan");
    ASSERT_TRUE(table->send("Measure", chartArguments(3, 4)));
    EXPECT_EQ(table->lastAnswer("Measure").code, 14);

    // The same host still measures.
    const size_t before = table->answers("Measure").size();
    ASSERT_TRUE(table->post("Measure", chartArguments(3, 4)));
    ASSERT_TRUE(table->waitForAnswers("Measure", before + 3));
    for (int r = 0; r < 3; ++r)
        expectChartPatches(table->answers("Measure")[before + r], r, 0, 4);
}

// NumberArguments travel as numbers, not text. The corners still go as text, and the test expects
// the same three rows as with text counts.
TEST_F(VuIOBroker, RowsAndColumnsSentAsNumbersAreReadLikeText)
{
    prepareToScan();
    const Arguments corners = without(without(chartArguments(3, 4), "Rows"), "Columns");
    ASSERT_TRUE(table->post("Measure", corners, {{"Rows", 3}, {"Columns", 4}}));
    ASSERT_TRUE(table->waitForAnswers("Measure", 3));
    for (int r = 0; r < 3; ++r)
        expectChartPatches(table->answers("Measure")[r], r, 0, 4);

    // Numbers that are no count of rows or columns the table can scan.
    const struct {
        const char* what;
        NumberArguments numbers;
    } refused[] = {
        {"a fraction of a row", {{"Rows", 2.5}, {"Columns", 4}}},
        {"no rows", {{"Rows", 0}, {"Columns", 4}}},
        {"fewer columns than none", {{"Rows", 3}, {"Columns", -4}}},
        {"rows past an int", {{"Rows", 1e300}, {"Columns", 4}}},
        {"rows closer than the table can tell apart", {{"Rows", 2147483647.0}, {"Columns", 4}}},
    };
    for (const auto& c : refused) {
        ASSERT_TRUE(table->send("Measure", corners, c.numbers)) << c.what;
        EXPECT_EQ(table->lastAnswer("Measure").code, 22) << c.what;
    }
}

// A failure carries the text of this failure, never an earlier one's (the
// SDK keeps its "LastError"); a success carries none.
TEST_F(VuIOBroker, EachFailureCarriesItsOwnTextAndASuccessNone)
{
    struct Case {
        const char* command;
        Arguments arguments;
        int code;
        const char* message;
    };
    // The order matters: each success follows a failure and must not carry that failure's text.
    // Measure fails with 47 before calibration, and with 22 on a zero-row chart once in scanning
    // mode. In SingleReflectance a Measure with no arguments succeeds.
    const Case cases[] = {
        {"Measure", {}, 47, "The instrument is not calibrated, and it does not calibrate on a button press"},
        {"SetDevicePosition", {{"x", "-5"}, {"y", "10"}}, 9, "Invalid argument"},
        {"SetAttribute", {{"key", "VUTScanDelay"}, {"value", "250"}}, 0, ""},
        {"SetMode", {{"Mode", "Transmission"}}, 7, "The instrument has no such mode, or cannot measure in it"},
        {"Frobnicate", {}, 15, "The device does not handle this command"},
        {"GoHome", {}, 0, ""},
        {"Calibrate", {}, 0, ""},
        {"SetMode", {{"Mode", "ScanningReflectance"}}, 0, ""},
        {"Measure", with(chartArguments(3, 4), "Rows", "0"), 22, "The chart is empty or does not fit the instrument"},
        {"SetMode", {{"Mode", "SingleReflectance"}}, 0, ""},
        {"Measure", {}, 0, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(table->send(c.command, c.arguments)) << c.command;
        const Answer answer = table->lastAnswer(c.command);
        EXPECT_EQ(answer.code, c.code) << c.command << ": " << answer.message;
        EXPECT_EQ(answer.message, c.message) << c.command << " " << c.code;
    }
}

TEST_F(VuIOBroker, AttributesAndTheVisorPosition)
{
    // "YES" is stored as "yes", and it sets two recognition options in the simulation.
    // VUTScanDelay is published as it was given.
    ASSERT_TRUE(table->send("SetAttribute", {{"key", "LowResolutionScan"}, {"value", "YES"}}));
    EXPECT_EQ(table->lastAnswer("SetAttribute").code, 0);
    EXPECT_EQ(table->attribute("LowResolutionScan"), "yes");
    EXPECT_EQ(vuiosim::table().options.at("RECOGNITION_EDGE_LIMIT_FACTOR"), "1.5");
    EXPECT_EQ(vuiosim::table().options.at("RECOGNITION_LOWEST_LIMIT"), "2.0");
    ASSERT_TRUE(table->send("SetAttribute", {{"key", "VUTScanDelay"}, {"value", "250"}}));
    EXPECT_EQ(table->lastAnswer("SetAttribute").code, 0);
    EXPECT_EQ(table->attribute("VUTScanDelay"), "250");

    // Calibration comes before the visor is moved.
    ASSERT_TRUE(table->send("Calibrate"));
    ASSERT_EQ(table->lastAnswer("Calibrate").code, 0);
    // Positions as text and as numbers, as clients send them.
    ASSERT_TRUE(table->send("SetDevicePosition", {}, {{"x", 140.25}, {"y", 101.0}}));
    EXPECT_EQ(table->lastAnswer("SetDevicePosition").code, 0) << table->lastAnswer("SetDevicePosition").message;
    EXPECT_DOUBLE_EQ(vuiosim::table().x, 140.25);
    EXPECT_DOUBLE_EQ(vuiosim::table().y, 101.0);
    ASSERT_TRUE(table->send("SetDevicePosition", {{"x", "120.5"}}, {{"y", 99.0}}));
    EXPECT_EQ(table->lastAnswer("SetDevicePosition").code, 0);
    EXPECT_DOUBLE_EQ(vuiosim::table().x, 120.5);
    // In "SingleReflectance" a Measure answers where the visor is.
    ASSERT_TRUE(table->send("Measure"));
    const Answer answer = table->lastAnswer("Measure");
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.measurements, 1u);
}

} // namespace
