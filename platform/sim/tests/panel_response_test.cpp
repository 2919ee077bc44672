// The panel's way from one colour to the next, in its own time: what a
// reading sees depends on when it starts after the change and how long it
// integrates.
#include "sim/panel_response.h"

#include <gtest/gtest.h>

#include <cmath>

using huemaro::sim::PanelResponse;
using huemaro::sim::Xyz;

namespace {

const Xyz kWhite{180.0, 186.0, 200.0};
const Xyz kBlack{0.2, 0.24, 0.3};

TEST(PanelResponse, TheResponseTimeIsTheWayFrom10To90Percent)
{
    PanelResponse panel(30.0);
    panel.change(0.0, kBlack);
    panel.change(100.0, kWhite);
    const auto fraction = [&](double ms) { return (panel.lightAt(ms).Y - kBlack.Y) / (kWhite.Y - kBlack.Y); };
    EXPECT_NEAR(fraction(50.0), 0.0, 1e-12); // before the change: black, settled
    EXPECT_NEAR(fraction(100.0), 0.0, 1e-12);
    // Exponential: 10 % after tau ln(10/9), 90 % after tau ln 10, 30 ms apart.
    const double tau = 30.0 / std::log(9.0);
    EXPECT_NEAR(fraction(100.0 + tau * std::log(10.0 / 9.0)), 0.1, 1e-12);
    EXPECT_NEAR(fraction(100.0 + tau * std::log(10.0)), 0.9, 1e-12);
    EXPECT_GT(fraction(100.0 + 20 * tau), 1.0 - 1e-8);
}

TEST(PanelResponse, AReadingRightAfterTheChangeMixesInTheColourBefore)
{
    PanelResponse panel(30.0);
    panel.change(0.0, kWhite);
    panel.change(1000.0, kBlack);
    // Integrating 50 ms from 2 ms after the change: far from black.
    EXPECT_GT(panel.meanLight(1002.0, 1052.0).Y, 40 * kBlack.Y);
    // From 200 ms after it: black within a thousandth of a cd/m².
    EXPECT_NEAR(panel.meanLight(1200.0, 1250.0).Y, kBlack.Y, 1e-3);
    // A window over the change sees both colours.
    const double mean = panel.meanLight(900.0, 1100.0).Y;
    EXPECT_GT(mean, (kWhite.Y + kBlack.Y) / 2);
    EXPECT_LT(mean, kWhite.Y);
}

TEST(PanelResponse, AChangeMidWayStartsFromTheLightReached)
{
    PanelResponse panel(30.0);
    panel.change(0.0, kBlack);
    panel.change(10.0, kWhite);
    const double reached = panel.lightAt(20.0).Y;
    panel.change(20.0, kBlack);
    EXPECT_DOUBLE_EQ(panel.lightAt(20.0).Y, reached);
    EXPECT_LT(panel.lightAt(30.0).Y, reached);
}

TEST(PanelResponse, WithoutResponseTimeEveryColourIsThereAtOnce)
{
    PanelResponse panel(0.0);
    panel.change(0.0, kWhite);
    panel.change(100.0, kBlack);
    EXPECT_DOUBLE_EQ(panel.lightAt(100.0).Y, kBlack.Y);
    EXPECT_DOUBLE_EQ(panel.meanLight(100.0, 101.0).Y, kBlack.Y);
    EXPECT_DOUBLE_EQ(panel.meanLight(50.0, 150.0).Y, (kWhite.Y + kBlack.Y) / 2);
}

} // namespace
