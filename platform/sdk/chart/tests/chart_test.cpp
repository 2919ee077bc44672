// The chart declaration of the simulation file and the reflectance-to-Lab sums.
#include "chartsim/Chart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Writes to gtest's temporary folder. The stream is a temporary, so the file is flushed and closed
// before the path is returned. A reused name overwrites the earlier file, as bad.json does for
// each case below.
std::string writeSimulation(const std::string& name, const std::string& text)
{
    const std::string path = std::string(::testing::TempDir()) + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ChartSimulation, ReadsTheChartsSectionWithSpacersAndGeneratedPatches)
{
    // Rows 3 and columns 4 give 12 places. lastRowColumns 2 makes (2,0) and (2,1) spacers, and
    // paper 0.8 replaces their spectra.
    const std::string path = writeSimulation("charts.json", R"({
      "displays": [],
      "charts": [ { "instrument": "sim:table", "rows": 3, "columns": 4, "lastRowColumns": 2,
                    "paper": 0.8, "seed": 5, "origin": { "x": 40, "y": 60 }, "pitch": { "x": 11, "y": 12 } } ]
    })");
    const std::vector<chartsim::Chart> charts = chartsim::chartsFromFile(path);
    ASSERT_EQ(charts.size(), 1u);
    const chartsim::Chart& chart = charts[0];
    EXPECT_EQ(chart.instrument, "sim:table");
    EXPECT_EQ(chart.patches.size(), 12u);
    EXPECT_TRUE(chart.isSpacer(2, 0));
    EXPECT_TRUE(chart.isSpacer(2, 1));
    EXPECT_FALSE(chart.isSpacer(2, 2));
    EXPECT_FALSE(chart.isSpacer(1, 0));
    // Exact equality holds because the spacer is a copy of the flat 0.8 paper, not a computed
    // value.
    EXPECT_EQ(chart.at(2, 1)[10], 0.8);
    EXPECT_NE(chart.at(2, 2)[10], 0.8);
    // Expects origin x 40 plus 3 pitches of 11.
    EXPECT_DOUBLE_EQ(chart.centreX(3), 40 + 33);
    // Expects origin y 60 plus 2 pitches of 12.
    EXPECT_DOUBLE_EQ(chart.centreY(2), 60 + 24);
    // The same seed gives the same chart.
    EXPECT_EQ(chartsim::chartsFromFile(path)[0].at(1, 1), chart.at(1, 1));
}

TEST(ChartSimulation, BadDeclarationsNameTheirPlace)
{
    struct Case {
        const char* charts;
        const char* message;
    };
    // Each entry becomes the value of "charts". The last one is an object rather than an array,
    // and the others each break one rule of parseChart.
    const Case cases[] = {
        {R"([ { "instrument": "a", "rows": 0, "columns": 2 } ])", "at least one row"},
        {R"([ { "rows": 1, "columns": 2 } ])", "charts[0].instrument"},
        {R"([ { "instrument": "a", "rows": 1, "columns": 2, "patches": [0.5] } ])", "charts[0].patches"},
        {R"([ { "instrument": "a", "rows": 1, "columns": 1, "paper": 1.5 } ])", "charts[0].paper"},
        {R"([ { "instrument": "a", "rows": 1, "columns": 2, "lastRowColumns": 3 } ])", "lastRowColumns"},
        {R"({ })", "charts: expected an array"},
    };
    for (const Case& c : cases) {
        const std::string path = writeSimulation("bad.json", std::string("{ \"charts\": ") + c.charts + " }");
        try {
            chartsim::chartsFromFile(path);
            // Reached only when chartsFromFile returned without throwing.
            ADD_FAILURE() << c.charts << " was accepted";
        } catch (const chartsim::ChartError& error) {
            // The message is matched as a substring, so only the place or reason has to appear in
            // it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ChartSimulation, LabOfWhiteGreyAndColouredReflectances)
{
    chartsim::Spectrum white;
    white.fill(1.0);
    const chartsim::Lab w = chartsim::labD50(white);
    // White is exact within 1e-9 because labD50 divides by the same sums it computes for white.
    EXPECT_NEAR(w.L, 100.0, 1e-9);
    EXPECT_NEAR(w.a, 0.0, 1e-9);
    EXPECT_NEAR(w.b, 0.0, 1e-9);

    chartsim::Spectrum grey;
    grey.fill(0.18);
    const chartsim::Lab g = chartsim::labD50(grey);
    // Traced in labD50: cbrt(0.18) is about 0.5646, giving L* about 49.5.
    EXPECT_NEAR(g.L, 49.5, 0.1); // 18 % grey
    EXPECT_NEAR(g.a, 0.0, 1e-9);

    chartsim::Spectrum red{};
    for (int band = 0; band < chartsim::kBands; ++band)
        red[band] = band >= 22 ? 0.9 : 0.05; // long wavelengths only
    const chartsim::Lab r = chartsim::labD50(red);
    EXPECT_GT(r.a, 40.0);
    EXPECT_GT(r.b, 20.0);
}

} // namespace
