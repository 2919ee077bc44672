// The conversion engine on the simulated printers, with a small chart: the
// full figures come from bench/conversion_engine.
#include "engine_printer_testutil.h"
#include "printed_chart_testutil.h"

#include <gtest/gtest.h>

namespace {

class EngineOnPrinter : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineOnPrinter, ForwardWithinNoiseAndInterpolationInverseWithinOneAndTheInkLimit)
{
    const huemaro::sim::Printer printer = shippedPrinter(GetParam());
    const DeviceChart chart = chartWithinLimit(printer, 700, printer.channelCount() == 4 ? 4 : 6, 3);
    const DeviceChart heldOut = randomWithinLimit(printer, 40, 11);
    const EngineScores s = scoreEngine(printer, chart, heldOut, 5);
    ASSERT_EQ(s.failures, 0);
    ASSERT_EQ(s.forward.size(), heldOut.size());
    // Device -> Lab: the noisy readings cost at most what their noise and the
    // interpolation between patches cost.
    EXPECT_LE(meanOf(s.forward), meanOf(s.noise) + meanOf(s.forwardClean))
        << "noise " << meanOf(s.noise) << ", interpolation " << meanOf(s.forwardClean);
    // Lab -> device -> print: in-gamut targets come back.
    EXPECT_LE(meanOf(s.inverse), 1.0);
    EXPECT_LE(s.worstInkTotal, s.inkLimit + 1e-9);
    RecordProperty("forward_mean", std::to_string(meanOf(s.forward)));
    RecordProperty("inverse_max", std::to_string(maxOf(s.inverse)));
}

INSTANTIATE_TEST_SUITE_P(Printers, EngineOnPrinter,
                         ::testing::Values(huemaro::sim::kGlossyInkjet, huemaro::sim::kUncoatedPress,
                                           huemaro::sim::kOfficeRgb),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
