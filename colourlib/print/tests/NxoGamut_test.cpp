// The gamut object on a chart printed by a simulated printer: colours pulled
// into what the chart reproduces, colours inside left where they are, the
// pruned set still spanning the chart's hull (qhull's qconvex as oracle),
// and bad input.
#include "print/NxoGamut.h"

#include "printed_chart_testutil.h"
#include "scattered_data_testutil.h"

#include "colour/NxoColorimetricHub.h"
#include "print/NxoGamutRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

struct GamutDeleter {
    void operator()(NxoGamut* gamut) const { nxoGamutFree(gamut); }
};
using GamutPtr = std::unique_ptr<NxoGamut, GamutDeleter>;

const PrintedChart& pressChart()
{
    static const PrintedChart chart = [] {
        const huemaro::sim::Printer press = shippedPrinter(huemaro::sim::kUncoatedPress);
        return printChart(press, gridWithRamps(press, 5, 10), false);
    }();
    return chart;
}

Points valuesOf(const TestChartDataInterface* set)
{
    Points out;
    for (int i = 0; i < set->count(); ++i) {
        double v[16] = {};
        set->getValues(std::int16_t(i), v);
        out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

GamutPtr pressGamut()
{
    NxoGamut* gamut = nullptr;
    EXPECT_EQ(nxoGamutNew(&gamut), 0);
    GamutPtr owned(gamut);
    EXPECT_EQ(nxoGamutSetup(gamut, 0, 1.0, pressChart().measured.get(), nxoSigLab), 0);
    return owned;
}

double hueOf(const double* lab)
{
    double h = std::atan2(lab[2], lab[1]) * 180 / M_PI;
    return h < 0 ? h + 360 : h;
}

// The largest hue shift of the compression at full strength over hues lo..hi.
double largestShift(double lo, double hi)
{
    double largest = 0;
    for (double h = lo; h <= hi + 1e-9; h += 0.25) {
        const double wrapped = std::fmod(h + 360, 360);
        largest = std::max(largest, wrapped - nxoHueShift(wrapped, 0));
    }
    return largest;
}

// Signed hue difference b - a folded to -180..180.
double hueDifference(double a, double b)
{
    return std::remainder(b - a, 360.0);
}

TEST(Gamut, WithoutDataBlackAndWhiteAreTheNeutrals)
{
    NxoGamut* raw = nullptr;
    ASSERT_EQ(nxoGamutNew(&raw), 0);
    GamutPtr gamut(raw);
    EXPECT_EQ(gamut->data, nullptr);
    EXPECT_EQ(gamut->triangulation, nullptr);
    EXPECT_EQ(gamut->signature, nxoSigLab);
    EXPECT_NEAR(gamut->black.v[0], 0, 1e-12);
    EXPECT_NEAR(gamut->white.v[0], 100, 1e-12);
    EXPECT_EQ(gamut->limit, 1.0);
    // Nothing to map against: colours pass unchanged.
    const NxoColorValues in{{50, 200, -10}};
    NxoColorValues out{};
    EXPECT_EQ(nxoGamutMap(gamut.get(), nxoSigLab, &in, &out), 0);
    EXPECT_EQ(out.v[1], 200);
}

TEST(Gamut, PruningKeepsTheHull)
{
    GamutPtr gamut = pressGamut();
    ASSERT_TRUE(gamut->data);
    ASSERT_TRUE(gamut->triangulation);
    const auto original = valuesOf(pressChart().measured.get());
    const auto kept = valuesOf(gamut->data);
    EXPECT_LT(kept.size(), original.size() / 2) << "pruning removed too little";
    const std::set<int> hull = qhullHullVertices(original);
    ASSERT_FALSE(hull.empty()) << "qconvex did not run";
    // A hull vertex goes only when the others reproduce it within the
    // pruning's tolerance (at most 0.64 squared, a little more as later
    // passes thin its neighbours): what stands out further stays, and the
    // pruned gamut still reproduces every hull vertex within its limit.
    const std::set<std::vector<double>> keptSet(kept.begin(), kept.end());
    int dropped = 0;
    for (int index : hull) {
        const auto& p = original[std::size_t(index)];
        if (keptSet.count(p))
            continue;
        ++dropped;
        const NxoColorValues vertex{{p[0], p[1], p[2]}};
        NxoColorValues reproduced{};
        double residual = 0;
        ASSERT_EQ(nxoGamutReproduce(vertex, gamut->data, gamut->triangulation, &reproduced, &residual), 0);
        EXPECT_LE(residual, gamut->limit) << "hull vertex " << index << " pruned";
    }
    std::printf("%zu patches, %zu kept, %zu hull vertices, %d of them reproduced by the rest and pruned\n",
                original.size(), kept.size(), hull.size(), dropped);
    // The darkest and lightest patches are the gamut's black and white.
    double darkest = 100, lightest = 0;
    for (const auto& p : original) {
        darkest = std::min(darkest, p[0]);
        lightest = std::max(lightest, p[0]);
    }
    EXPECT_NEAR(gamut->black.v[0], darkest, 1.0);
    EXPECT_NEAR(gamut->white.v[0], lightest, 0.5);
}

TEST(Gamut, RandomColoursArePulledIntoTheGamut)
{
    GamutPtr gamut = pressGamut();
    ASSERT_TRUE(gamut->data);
    std::mt19937 random(5501);
    std::uniform_real_distribution<double> lightness(0, 100), opponent(-128, 128);
    int pulled = 0;
    for (int i = 0; i < 400; ++i) {
        const NxoColorValues in{{lightness(random), opponent(random), opponent(random)}};
        SCOPED_TRACE(testing::Message() << "Lab " << in.v[0] << " " << in.v[1] << " " << in.v[2]);
        NxoColorValues out{};
        ASSERT_EQ(nxoGamutMap(gamut.get(), nxoSigLab, &in, &out), 0);
        std::int16_t outside = 1;
        ASSERT_EQ(nxoGamutIsOutside(nxoSigLab, out, gamut.get(), &outside, nullptr), 0);
        EXPECT_EQ(outside, 0);
        std::int16_t wasOutside = 0;
        ASSERT_EQ(nxoGamutIsOutside(nxoSigLab, in, gamut.get(), &wasOutside, nullptr), 0);
        pulled += wasOutside;
        // The hue turns only by the compression's hue shift (at most the
        // table's shift at the hue, applied to the region clip and to the
        // gamut pull), give or take the reproduction's unit residual.
        const double chroma = std::hypot(out.v[1], out.v[2]);
        if (chroma < 8)
            continue;
        const double h = hueOf(in.v);
        const double first = nxoHueShift(h, 0) - h;
        const double bound = -first + largestShift(h + first, h);
        const double slack = std::asin(std::min(1.0, 2.0 / chroma)) * 180 / M_PI;
        const double turned = hueDifference(h, hueOf(out.v));
        EXPECT_LE(turned, slack);
        EXPECT_GE(turned, -bound - slack);
    }
    EXPECT_GT(pulled, 200) << "the cloud should mostly lie outside a press's gamut";
}

TEST(Gamut, ColoursInsideStay)
{
    GamutPtr gamut = pressGamut();
    ASSERT_TRUE(gamut->data);
    const auto patches = valuesOf(pressChart().measured.get());
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pick(0, patches.size() - 1);
    std::uniform_real_distribution<double> weight(0.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        // A mix of printed colours lies inside their hull.
        NxoColorValues in{};
        double total = 0;
        for (int k = 0; k < 4; ++k) {
            const double w = weight(random);
            const auto& p = patches[pick(random)];
            for (int c = 0; c < 3; ++c)
                in.v[c] += w * p[std::size_t(c)];
            total += w;
        }
        for (int c = 0; c < 3; ++c)
            in.v[c] /= total;
        NxoColorValues out{};
        ASSERT_EQ(nxoGamutMap(gamut.get(), nxoSigLab, &in, &out), 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out.v[c], in.v[c], 1e-6);
    }
}

TEST(Gamut, PlainMapOnlyClipsToTheRegion)
{
    GamutPtr gamut = pressGamut();
    ASSERT_TRUE(gamut->data);
    // Beyond any surface colour and far outside the press: only the region
    // clip moves it.
    const NxoColorValues in{{104, -70, 100}};
    NxoColorValues out{}, clipped = in;
    ASSERT_EQ(nxoClipToLocusByCompression(nxoSigLab, in.v, clipped.v), 0);
    ASSERT_EQ(nxoGamutMapPlain(gamut.get(), nxoSigLab, &in, &out), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out.v[k], clipped.v[k]);
    EXPECT_NE(out.v[0], in.v[0]);
}

TEST(Gamut, ReproductionWithoutTriangulation)
{
    // A cube's corners and centre; a point beyond a face comes back onto it.
    ChartSet cube(nxoCreateChartData(nxoSigLab, 9, 0));
    for (int i = 0; i < 9; ++i) {
        const double v[16] = {i < 8 ? 40.0 + 20 * (i & 1) : 50, i < 8 ? -10.0 + 20 * ((i >> 1) & 1) : 0,
                              i < 8 ? -10.0 + 20 * ((i >> 2) & 1) : 0};
        ASSERT_EQ(cube->setValues(std::int16_t(i), v), 0);
    }
    const NxoColorValues beyond{{70, 0, 5}};
    NxoColorValues out{};
    double residual = 0;
    ASSERT_EQ(nxoGamutReproduce(beyond, cube.get(), nullptr, &out, &residual), 0);
    EXPECT_NEAR(out.v[0], 60, 0.05);
    EXPECT_NEAR(out.v[1], 0, 0.05);
    EXPECT_NEAR(out.v[2], 5, 0.05);
    EXPECT_NEAR(residual, 100, 1.0);
}

TEST(Gamut, BadInput)
{
    NxoGamut* raw = nullptr;
    EXPECT_EQ(nxoGamutNew(nullptr), nxoErrBadArgument);
    ASSERT_EQ(nxoGamutNew(&raw), 0);
    GamutPtr gamut(raw);
    ChartSet empty(nxoCreateChartData(nxoSigLab, 0, 0));
    EXPECT_EQ(nxoGamutSetup(gamut.get(), 0, 1.0, empty.get(), nxoSigLab), nxoErrBadArgument);
    // Device values are not a gamut, nor is a device space its signature.
    EXPECT_EQ(nxoGamutSetup(gamut.get(), 0, 1.0, pressChart().device.get(), nxoSigLab), 20704);
    EXPECT_EQ(nxoGamutSetup(gamut.get(), 0, 1.0, pressChart().measured.get(), nxoSigRGB), 20704);
    EXPECT_EQ(gamut->data, nullptr);
    // A patch that is not finite fails the set-up and leaves no data.
    ChartSet broken(nxoCloneChartData(pressChart().measured.get()));
    const double nan[16] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    ASSERT_EQ(broken->setValues(3, nan), 0);
    EXPECT_EQ(nxoGamutSetup(gamut.get(), 0, 1.0, broken.get(), nxoSigLab), nxoErrBadArgument);
    EXPECT_EQ(gamut->data, nullptr);
    EXPECT_EQ(gamut->triangulation, nullptr);

    ASSERT_EQ(nxoGamutSetup(gamut.get(), 0, 1.0, pressChart().measured.get(), nxoSigLab), 0);
    const NxoColorValues notFinite{{50, std::numeric_limits<double>::infinity(), 0}};
    NxoColorValues out{{1, 2, 3}};
    EXPECT_EQ(nxoGamutMap(gamut.get(), nxoSigLab, &notFinite, &out), nxoErrBadArgument);
    EXPECT_EQ(out.v[0], 1);
    std::int16_t flag = 0;
    EXPECT_EQ(nxoGamutIsOutside(nxoSigLab, notFinite, gamut.get(), &flag, nullptr), nxoErrBadArgument);
}

} // namespace
