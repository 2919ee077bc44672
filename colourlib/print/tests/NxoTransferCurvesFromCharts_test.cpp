// Luminance and perceptual ramp curves from charts printed by the simulated
// printers, and the small table helpers they use.
#include "print/NxoTransferCurvesFromCharts.h"

#include "print/NxoCurveShapes.h"
#include "printed_chart_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The printer and both charts are function-local statics, so they are built once on first use and
// shared by every test here. The same grid is printed twice, differing only in the last argument
// of printChart, which the spectral flag selects.
const PrintedChart& pressChart(bool spectral)
{
    static const huemaro::sim::Printer press = shippedPrinter(huemaro::sim::kUncoatedPress);
    static const PrintedChart lab = printChart(press, gridWithRamps(press, 5, 20), false);
    static const PrintedChart spectra = printChart(press, gridWithRamps(press, 5, 20), true);
    return spectral ? spectra : lab;
}

// Each of the four channels must give a 51-point table whose y runs from exactly 0 to exactly 1
// and rises strictly at every step. The spectral chart must give the same y values to within 0.01.
TEST(CurvesFromCharts, LuminanceRampsOfThePress)
{
    NxoTransferCurves curves{};
    ASSERT_EQ(nxoTransferCurvesFromRamps(pressChart(false).device.get(), pressChart(false).measured.get(), &curves),
              nxoNoErr);
    EXPECT_EQ(curves.type, nxoTransferTable);
    ASSERT_EQ(curves.channelCount, 4);
    NxoTransferCurves fromSpectra{};
    ASSERT_EQ(nxoTransferCurvesFromRamps(pressChart(true).device.get(), pressChart(true).measured.get(), &fromSpectra),
              nxoNoErr);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(curves.table.pointCount[c], 51);
        // The x positions are not evenly spaced: the middle point of 51 sits where nxoBendCurve
        // puts 0.5 with a bend of 0.13.
        EXPECT_NEAR(curves.table.x[c][25], nxoBendCurve(0.5, 0.13), 1e-12);
        EXPECT_EQ(curves.table.y[c][0], 0.0);
        EXPECT_EQ(curves.table.y[c][50], 1.0);
        for (int j = 1; j < 51; ++j)
            EXPECT_GT(curves.table.y[c][j], curves.table.y[c][j - 1]);
        // Strong dot gain: half the ink takes away well over half the light.
        EXPECT_GT(curves.table.y[c][25], 0.6);
        // Spectra are read as their Lab under D50.
        for (int j = 0; j < 51; ++j)
            EXPECT_NEAR(fromSpectra.table.y[c][j], curves.table.y[c][j], 0.01);
    }
}

// Unlike the luminance ramps, the perceptual table has x exactly 0 and 1 at its ends. Its y ends
// are only checked to within double rounding, not bit for bit.
TEST(CurvesFromCharts, PerceptualRampsOfThePress)
{
    NxoTransferCurves curves{};
    ASSERT_EQ(nxoTransferCurvesPerceptual(pressChart(false).device.get(), pressChart(false).measured.get(), &curves),
              nxoNoErr);
    EXPECT_EQ(curves.type, nxoTransferTable);
    EXPECT_EQ(curves.origin, 0);
    ASSERT_EQ(curves.channelCount, 4);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(curves.table.pointCount[c], 51);
        EXPECT_EQ(curves.table.x[c][0], 0.0);
        EXPECT_EQ(curves.table.x[c][50], 1.0);
        EXPECT_DOUBLE_EQ(curves.table.y[c][0], 0.0);
        EXPECT_DOUBLE_EQ(curves.table.y[c][50], 1.0);
        for (int j = 1; j < 51; ++j)
            EXPECT_GT(curves.table.y[c][j], curves.table.y[c][j - 1]);
        // The press's colour changes fastest in the light tones.
        EXPECT_GT(curves.table.y[c][25], 0.55);
    }
}

// A good call fills curves and is saved as before. Every failing call after it must return an
// error and leave the struct byte-for-byte as it was.
TEST(CurvesFromCharts, BadInputLeavesTheCurvesAlone)
{
    const PrintedChart& chart = pressChart(false);
    NxoTransferCurves curves{};
    ASSERT_EQ(nxoTransferCurvesPerceptual(chart.device.get(), chart.measured.get(), &curves), nxoNoErr);
    const NxoTransferCurves before = curves;

    // A chart whose black channel never varies, sets of different lengths, nulls.
    const huemaro::sim::Printer press = shippedPrinter(huemaro::sim::kUncoatedPress);
    std::vector<std::vector<double>> rows = gridWithRamps(press, 4, 10);
    std::vector<std::vector<double>> noBlack;
    // Only rows whose channel 3 is 0 are kept, so the black channel of this chart never varies and
    // both builders reject it with nxoErrBadArgument.
    for (const std::vector<double>& row : rows)
        if (row[3] == 0.0)
            noBlack.push_back(row);
    PrintedChart deaf = printChart(press, noBlack, false);
    PrintedChart shorter = printChart(press, rows, false);
    // Dropping 3 measured patches leaves the measured set 3 shorter than the device set. Only a
    // non-success code is required for this mismatch, not a particular one.
    ASSERT_EQ(nxoDropFirstPatches(shorter.measured.get(), 3), nxoNoErr);
    EXPECT_EQ(shorter.measured->count(), shorter.device->count() - 3);

    EXPECT_EQ(nxoTransferCurvesPerceptual(deaf.device.get(), deaf.measured.get(), &curves), nxoErrBadArgument);
    EXPECT_EQ(nxoTransferCurvesFromRamps(deaf.device.get(), deaf.measured.get(), &curves), nxoErrBadArgument);
    EXPECT_NE(nxoTransferCurvesPerceptual(shorter.device.get(), shorter.measured.get(), &curves), nxoNoErr);
    EXPECT_NE(nxoTransferCurvesFromRamps(shorter.device.get(), shorter.measured.get(), &curves), nxoNoErr);
    EXPECT_EQ(nxoTransferCurvesPerceptual(nullptr, chart.measured.get(), &curves), nxoErrBadArgument);
    EXPECT_EQ(nxoTransferCurvesFromRamps(chart.device.get(), chart.measured.get(), nullptr), nxoErrBadArgument);
    EXPECT_EQ(std::memcmp(&before, &curves, sizeof curves), 0);
}

// The step between neighbours is 0.01 divided by the number of gaps. With 5 values that is 0.01 /
// 4 = 0.0025, so v[1] becomes 0.0025 and v[3] becomes 1 - 0.0025 = 0.9975. With 51 values it is
// 0.0002, so flat[24] is 0.0048 while flat[25] keeps its 0.
TEST(CurvesFromCharts, MinimumStepsFromBothEnds)
{
    // Clamped ends, steps of 0.01 / 4 working inwards, the middle untouched.
    double v[5] = {-0.2, -0.1, 0.5, 1.2, 1.1};
    ASSERT_EQ(nxoEnforceMinStepRange(v, 5, 0.0, 1.0, 0.01), nxoNoErr);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_DOUBLE_EQ(v[1], 0.0025);
    EXPECT_EQ(v[2], 0.5);
    EXPECT_DOUBLE_EQ(v[3], 0.9975);
    EXPECT_EQ(v[4], 1.0);
    double flat[51] = {};
    ASSERT_EQ(nxoEnforceMinStepRange(flat, 51, 0.0, 1.0, 0.01), nxoNoErr);
    EXPECT_EQ(flat[25], 0.0);
    EXPECT_DOUBLE_EQ(flat[24], 24 * 0.0002);
    EXPECT_EQ(nxoEnforceMinStepRange(nullptr, 5, 0.0, 1.0, 0.01), nxoErrBadArgument);
}

} // namespace
