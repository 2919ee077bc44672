// Printer linearisation on charts printed by the simulated printers: the
// corrected ramps follow the reference response, the fall-backs to identity,
// bad input, and the correction tables released with the curve set.
#include "huemaro_test/FittedLine.h"
#include "print/NxoPrinterLinearisation.h"

#include "printed_chart_testutil.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstring>

using huemaro::sim::Printer;
using huemaro::sim::PrinterInput;

namespace {

struct CurvesDeleter {
    void operator()(NxoTransferCurves* curves) const
    {
        nxoTransferCurvesDispose(curves);
        delete curves;
    }
};
using CurvesPtr = std::unique_ptr<NxoTransferCurves, CurvesDeleter>;

CurvesPtr newCurves()
{
    return CurvesPtr(new NxoTransferCurves{});
}

// The press driven by RGB, its characterisation chart printed with noise.
const Printer& rgbPress()
{
    static const Printer press = shippedPrinter(huemaro::sim::kUncoatedPress).withInput(PrinterInput::Rgb);
    return press;
}

const PrintedChart& rgbPressChart()
{
    static const PrintedChart chart = printChart(rgbPress(), gridWithRamps(rgbPress(), 6, 51), false);
    return chart;
}

// The channel's measure: lightness, or for channel 2 chroma relative to the paper.
double measureOf(int channel, const huemaro::sim::Lab& lab, const huemaro::sim::Lab& paper)
{
    return channel == 2 ? std::hypot(lab.a - paper.a, lab.b - paper.b) : lab.L;
}

// The correction table read at a fractional position.
double correctionAt(const std::vector<double>& table, double position)
{
    const size_t i = std::min(static_cast<size_t>(position), table.size() - 2);
    return table[i] + (position - i) * (table[i + 1] - table[i]);
}

// Prints each reference tone step of the channel through the correction on
// the press (no noise) and fits the printed measure as an affine function of
// the reference's: the largest departure from that line, in the measure's units.
double departureFromReference(const NxoLinearisation& lin, int ch, const std::vector<double>& correction)
{
    const huemaro::sim::Lab paper = rgbPress().measureNoiseFree({255, 255, 255}).lab;
    std::vector<double> reference, printed;
    for (int s = 0; s < lin.stepCount[ch]; ++s) {
        const double t = lin.stepPercent[ch][s] / 100.0;
        std::vector<double> rgb{255, 255, 255};
        rgb[static_cast<size_t>(ch)] = correctionAt(correction, (1.0 - t) * 255.0);
        printed.push_back(measureOf(ch, rgbPress().measureNoiseFree(rgb).lab, paper));
        const NxoColorValues& r = lin.reference[ch][s];
        reference.push_back(ch == 2 ? std::hypot(r.v[1], r.v[2]) : r.v[0]);
    }
    const huemaro::test::FittedLine line = huemaro::test::fitLine(reference, printed);
    EXPECT_GT(line.slope, 0.5);
    double worst = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::fabs(printed[i] - line.at(reference[i])));
    return worst;
}

TEST(PrinterLinearisation, PressRampsFollowTheReferenceAfterCorrection)
{
    CurvesPtr curves = newCurves();
    ASSERT_EQ(nxoLinearisePrinter(rgbPressChart().device.get(), rgbPressChart().measured.get(), curves.get(), 0),
              nxoNoErr);
    EXPECT_EQ(curves->type, nxoTransferLinearisation);
    EXPECT_EQ(curves->linearResult, 0);
    EXPECT_EQ(curves->origin, 1);
    ASSERT_EQ(curves->channelCount, 3);
    ASSERT_NE(curves->linearisation, nullptr);
    const NxoLinearisation& lin = *curves->linearisation;

    std::vector<double> identity(256);
    for (size_t m = 0; m < identity.size(); ++m)
        identity[m] = static_cast<double>(m);
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        ASSERT_EQ(curves->table.pointCount[ch], 256);
        const std::vector<double>& correction = lin.correction[ch];
        for (size_t m = 0; m < correction.size(); ++m) {
            const double device = correction[m];
            // Values within 0.3 of either end snap to it; the curve's table is the correction.
            EXPECT_TRUE(device == 0.0 || device == 255.0 || (device >= 0.3 && device <= 254.7)) << device;
            EXPECT_DOUBLE_EQ(curves->table.y[ch][m], device / 255.0);
            EXPECT_DOUBLE_EQ(curves->table.x[ch][m], m / 255.0);
        }
        // The press's own ramps (strong dot gain) are far from the reference's
        // shape; the corrected ones follow it to within the interpolation
        // between the six measured points.
        EXPECT_GT(departureFromReference(lin, ch, identity), 2.0);
        EXPECT_LT(departureFromReference(lin, ch, correction), 0.5);
    }
}

// Each case falls back to identity curves (type 9, y = x) for every channel.
TEST(PrinterLinearisation, FallsBackToIdentity)
{
    const Printer press = shippedPrinter(huemaro::sim::kUncoatedPress);
    const Printer office = shippedPrinter(huemaro::sim::kOfficeRgb);
    PrintedChart cmyk = printChart(press, gridWithRamps(press, 4, 10), false);
    PrintedChart shallow = printChart(office, gridWithRamps(office, 6, 51), false);
    // The press chart with the first channel's 20 % patch lighter than the paper.
    PrintedChart anomaly = printChart(rgbPress(), gridWithRamps(rgbPress(), 6, 51), false);
    for (std::int16_t i = 0; i < anomaly.device->count(); ++i) {
        double device[nxoMaxChannels], lab[nxoMaxChannels];
        anomaly.device->getValuesAny(i, device);
        anomaly.measured->getValuesAny(i, lab);
        if (device[0] == 204 && device[1] == 255 && device[2] == 255) {
            lab[0] = rgbPress().measureNoiseFree({255, 255, 255}).lab.L + 1.0;
            anomaly.measured->setValuesAny(i, lab);
        }
    }
    const struct {
        const char* what;
        const PrintedChart& chart;
        int identityFlag;
    } cases[] = {
        {"four channels", cmyk, 0},
        {"asked for", rgbPressChart(), 1},
        {"a cyan too light to need it", shallow, 0},
        {"paper anomaly", anomaly, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurvesPtr curves = newCurves();
        ASSERT_EQ(nxoLinearisePrinter(c.chart.device.get(), c.chart.measured.get(), curves.get(), c.identityFlag),
                  nxoNoErr);
        EXPECT_EQ(curves->type, nxoTransferLinearisation);
        EXPECT_EQ(curves->linearResult, 1);
        for (int ch = 0; ch < curves->channelCount; ++ch) {
            ASSERT_EQ(curves->table.pointCount[ch], curves->channelCount == 3 ? 256 : 100);
            for (int m = 0; m < curves->table.pointCount[ch]; ++m)
                EXPECT_NEAR(curves->table.y[ch][m], curves->table.x[ch][m], 1e-12);
        }
    }
}

TEST(PrinterLinearisation, BadInputLeavesTheSetAsItWas)
{
    CurvesPtr curves = newCurves();
    const PrintedChart& chart = rgbPressChart();
    ASSERT_EQ(nxoLinearisePrinter(chart.device.get(), chart.measured.get(), curves.get(), 0), nxoNoErr);
    const NxoLinearisation* block = curves->linearisation;
    const std::vector<double> correction = block->correction[0];

    PrintedChart shorter = printChart(rgbPress(), gridWithRamps(rgbPress(), 6, 51), false);
    ASSERT_EQ(shorter.measured->removeAt(0), nxoNoErr);
    ChartSet twoChannels(nxoCreateChartData(nxoFourCC("2CLR"), chart.device->count(), 0));
    EXPECT_NE(nxoLinearisePrinter(shorter.device.get(), shorter.measured.get(), curves.get(), 0), nxoNoErr);
    EXPECT_EQ(nxoLinearisePrinter(twoChannels.get(), chart.measured.get(), curves.get(), 0), nxoErrBadArgument);
    EXPECT_EQ(nxoLinearisePrinter(nullptr, chart.measured.get(), curves.get(), 0), nxoErrBadArgument);
    EXPECT_EQ(nxoLinearisePrinter(chart.device.get(), chart.measured.get(), nullptr, 0), nxoErrBadArgument);
    EXPECT_EQ(curves->linearisation, block);
    EXPECT_EQ(curves->linearisation->correction[0], correction);
    EXPECT_EQ(curves->linearResult, 0);
}

// Heap in use, from the allocator itself.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

TEST(PrinterLinearisation, CorrectionTablesAreReleasedWithTheSet)
{
    const PrintedChart& chart = rgbPressChart();
    {
        // Warm up whatever the library keeps for the whole process.
        CurvesPtr warm = newCurves();
        ASSERT_EQ(nxoLinearisePrinter(chart.device.get(), chart.measured.get(), warm.get(), 0), nxoNoErr);
    }
    const size_t before = heapInUse();
    {
        CurvesPtr curves = newCurves();
        // Re-linearising releases the previous tables; copies own their own.
        for (int run = 0; run < 40; ++run)
            ASSERT_EQ(nxoLinearisePrinter(chart.device.get(), chart.measured.get(), curves.get(), 0), nxoNoErr);
        CurvesPtr copy = newCurves();
        ASSERT_EQ(nxoTransferCurvesCopy(curves.get(), copy.get()), nxoNoErr);
        ASSERT_NE(copy->linearisation, curves->linearisation);
        EXPECT_EQ(copy->linearisation->correction[1], curves->linearisation->correction[1]);
        EXPECT_EQ(std::memcmp(copy->table.y, curves->table.y, sizeof copy->table.y), 0);
    }
    // Forty runs of four tables of 256 doubles for three channels would leave
    // almost a megabyte behind.
    EXPECT_LT(heapInUse(), before + 16 * 1024);
}

} // namespace
