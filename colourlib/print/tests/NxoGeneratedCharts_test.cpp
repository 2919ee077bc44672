// The generated separation chart and characterisation target: their worked
// counts, the novelty rule, the patch budget and its bounds, the default
// chart resource as the build makes it.
#include "colour/NxoSignatures.h"
#include "foundation/NxoResources.h"
#include "print/NxoGeneratedCharts.h"
#include "print/NxoSeparationSettings.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

std::vector<std::array<double, 4>> patchesOf(const TestChartDataInterface* set)
{
    std::vector<std::array<double, 4>> out;
    for (int i = 0; i < set->count(); ++i) {
        double v[16] = {};
        EXPECT_EQ(set->getValues(std::int16_t(i), v), 0);
        out.push_back({v[0], v[1], v[2], v[3]});
    }
    return out;
}

double squaredDistance(const std::array<double, 4>& a, const std::array<double, 4>& b)
{
    double d = 0;
    for (int c = 0; c < 4; ++c)
        d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

// No two patches within squared distance 1 of each other.
void expectDistinct(const TestChartDataInterface* set)
{
    const auto p = patchesOf(set);
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            ASSERT_GT(squaredDistance(p[i], p[j]), 1.0) << "patches " << i << " and " << j;
}

int countOf(const TestChartDataInterface* set, std::array<double, 4> values)
{
    const auto p = patchesOf(set);
    return int(std::count_if(p.begin(), p.end(), [&](const auto& q) { return squaredDistance(q, values) < 1e-9; }));
}

SetPtr sepChart(int extraInks, const int* pairing, int useResource, int neutralGrid, int steps)
{
    TestChartDataImplementation* out = nullptr;
    EXPECT_EQ(nxoBuildSepChart(&out, extraInks, pairing, useResource, neutralGrid, steps), 0);
    return SetPtr(out);
}

SetPtr target(NxoSignature signature, const int* requested, const NxoSeparationSettings* settings = nullptr,
              const TestChartDataInterface* extra = nullptr)
{
    TestChartDataImplementation* out = nullptr;
    EXPECT_EQ(nxoBuildTarget(&out, requested, signature, extra, settings, nullptr), 0);
    return SetPtr(out);
}

// The resource folder of the test, restored afterwards.
class ResourceFolder {
public:
    explicit ResourceFolder(const char* folder) { EXPECT_EQ(nxoSetResourceFolder(folder), 0); }
    ~ResourceFolder() { nxoSetResourceFolder(""); }
};

TEST(NxoSepChart, PatchCountsAndTheFixedPatches)
{
    int steps = 0, levels = 0, grid = 0;
    EXPECT_EQ(nxoSepChartPatchCount(0, 8, &steps, &levels, &grid), 1164);
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(levels, 2);
    EXPECT_EQ(nxoSepChartPatchCount(0, 0, &steps, nullptr, nullptr), 1164); // 0 means 8 steps
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(nxoSepChartPatchCount(2, 4, nullptr, nullptr, nullptr), 125 + 216 + 40 + 3);
    EXPECT_EQ(nxoIntPower(3, 4), 81);
    EXPECT_EQ(nxoIntPower(7, 1), 7);
    EXPECT_EQ(nxoIntPower(7, 0), 7);

    // The corners lie on the grid and are stored once: 729 grid points and
    // the three tints at 100 / 32 = 3 %.
    const SetPtr plain = sepChart(0, nullptr, 0, 0, 8);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->signature(), nxoSigCMY);
    EXPECT_EQ(plain->count(), 732);
    EXPECT_EQ(countOf(plain.get(), {100, 0, 100, 0}), 1);
    EXPECT_EQ(countOf(plain.get(), {0, 3, 0, 0}), 1);
    EXPECT_EQ(countOf(plain.get(), {37, 62, 87, 0}), 1); // integer division of i * 100 / 8
    expectDistinct(plain.get());

    // The near-neutral grid adds the greys around the diagonal that the grid
    // does not hold already.
    const SetPtr neutral = sepChart(0, nullptr, 0, 1, 8);
    ASSERT_TRUE(neutral);
    EXPECT_GT(neutral->count(), 732);
    EXPECT_LE(neutral->count(), 1164);
    EXPECT_EQ(countOf(neutral.get(), {6, 13, 20, 0}), 1); // o = 100 / 16 = 6, steps of 7
    expectDistinct(neutral.get());
}

TEST(NxoSepChart, ExtraInksComplementAllButTheirPairedPrimary)
{
    // Per ink a tetrahedral grid of s(s+1)(s+2)/6 points at (x + 0.5) * 100 / s.
    const int pairing[2] = {1, -1};
    const SetPtr chart = sepChart(2, pairing, 0, 0, 8);
    ASSERT_TRUE(chart);
    // 40 of the unpaired ink's points lie within 1 of the first ink's.
    EXPECT_EQ(chart->count(), 732 + 2 * 120 - 40);
    EXPECT_EQ(countOf(chart.get(), {94, 6, 94, 0}), 1);  // x = 0: magenta keeps 6
    EXPECT_EQ(countOf(chart.get(), {7, 6, 94, 0}), 1);   // x = (7, 0, 0): v = 93, 6, 6
    EXPECT_EQ(countOf(chart.get(), {82, 94, 94, 0}), 1); // unpaired, x = (1, 0, 0): all three complemented
    EXPECT_EQ(countOf(chart.get(), {94, 94, 94, 0}), 0); // 1 from (94, 93, 94) of the first ink
    expectDistinct(chart.get());

    TestChartDataImplementation* out = nullptr;
    EXPECT_EQ(nxoBuildSepChart(&out, 7, nullptr, 0, 0, 8), 20003);
    EXPECT_EQ(nxoBuildSepChart(nullptr, 0, nullptr, 0, 0, 8), 20003);
}

TEST(NxoSepChart, DefaultChartResourceAsTheBuildMakesIt)
{
    ResourceFolder folder(COLOURLIB_RESOURCE_DIR);
    TestChartDataImplementation* loaded = nullptr;
    ASSERT_EQ(nxoLoadDefaultSepChart(&loaded), 0);
    const SetPtr resource(loaded);
    EXPECT_EQ(resource->signature(), nxoSigCMY);

    const SetPtr generated = sepChart(0, nullptr, 0, 1, 8);
    EXPECT_EQ(patchesOf(resource.get()), patchesOf(generated.get()));

    // Taken unchanged, then the extra inks' grids after it.
    const int pairing[1] = {2};
    const SetPtr fromResource = sepChart(1, pairing, 1, 0, 8);
    const SetPtr fromGenerator = sepChart(1, pairing, 0, 1, 8);
    ASSERT_TRUE(fromResource && fromGenerator);
    EXPECT_EQ(patchesOf(fromResource.get()), patchesOf(fromGenerator.get()));
}

TEST(NxoSepChart, MissingResourceEndsTheBuildWithTheLoadersCode)
{
    std::string folderName = testing::TempDir() + "sepchartXXXXXX";
    ASSERT_NE(mkdtemp(folderName.data()), nullptr);
    {
        ResourceFolder folder(folderName.c_str());
        TestChartDataImplementation* out = nullptr;
        EXPECT_EQ(nxoBuildSepChart(&out, 0, nullptr, 1, 1, 8), 20206);
        EXPECT_EQ(out, nullptr);
    }
    rmdir(folderName.c_str());
}

TEST(NxoTarget, PatchCounts)
{
    // (s+1)^3 + 72 + s(12m + 1), a tenth of the excess over 1000 on top, and
    // with black ramps 13h^2 + h(h+1)^3 for h = s/2.
    EXPECT_EQ(nxoTargetPatchCount(0, 8, 8, false), 729 + 72 + 8 * 13);
    EXPECT_EQ(nxoTargetPatchCount(10, 8, 8, true), 915 + 13 * 16 + 4 * 125);
    EXPECT_EQ(nxoTargetPatchCount(0, 20, 8, false), 9261 + 72 + 20 * 49 + (10313 - 1000) / 10);

    std::int16_t counts[3] = {};
    TestChartDataImplementation* out = nullptr;
    ASSERT_EQ(nxoBuildTarget(&out, nullptr, nxoSigCMYK, nullptr, nullptr, counts), 0);
    EXPECT_EQ(out, nullptr); // counting builds nothing
    EXPECT_EQ(counts[0], nxoTargetPatchCount(0, 4, 8, true));
    EXPECT_EQ(counts[1], nxoTargetPatchCount(0, 8, 8, true));
    EXPECT_EQ(counts[2], nxoTargetPatchCount(0, 20, 8, true));
}

TEST(NxoTarget, BudgetPicksTheStepsAndIsFilledExactly)
{
    // Default: 8 steps, the grid first.
    const SetPtr byDefault = target(nxoSigCMY, nullptr);
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault->count(), nxoTargetPatchCount(0, 8, 8, false));
    EXPECT_EQ(patchesOf(byDefault.get())[1], (std::array<double, 4>{0, 0, 13, 0}));
    expectDistinct(byDefault.get());

    // A request between the counts for 5 and 6 steps takes 5 and fills up
    // to the request with the neutral fill.
    const int request = (nxoTargetPatchCount(0, 5, 8, false) + nxoTargetPatchCount(0, 6, 8, false)) / 2;
    const SetPtr between = target(nxoSigCMY, &request);
    ASSERT_TRUE(between);
    EXPECT_EQ(between->count(), request);
    EXPECT_EQ(patchesOf(between.get())[1], (std::array<double, 4>{0, 0, 20, 0}));
    expectDistinct(between.get());

    // A request below the count for one step keeps one step (no step of 0)
    // and stops at the request.
    const int small = 10;
    const SetPtr tiny = target(nxoSigCMY, &small);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->count(), 10);
    EXPECT_EQ(patchesOf(tiny.get())[1], (std::array<double, 4>{0, 0, 100, 0}));
}

TEST(NxoTarget, BadBudgetsAndSignaturesAreRefused)
{
    struct Case {
        NxoSignature signature;
        int requested;
    };
    const Case cases[] = {
        {nxoSigCMY, 0}, {nxoSigCMYK, 0}, {nxoSigCMY, 32768}, {nxoSigRGB, 100000}, {nxoSigLab, 500}, {nxoSigGray, -1},
    };
    for (const Case& c : cases) {
        TestChartDataImplementation* out = nullptr;
        EXPECT_EQ(nxoBuildTarget(&out, &c.requested, c.signature, nullptr, nullptr, nullptr), 20003) << c.requested;
        EXPECT_EQ(out, nullptr);
    }
    std::int16_t counts[3] = {1, 2, 3};
    EXPECT_EQ(nxoBuildTarget(nullptr, nullptr, nxoFourCC("6CLR"), nullptr, nullptr, counts), 20003);
}

TEST(NxoTarget, SignaturesShapeThePatches)
{
    // 'RGB ' spans its own 0..255 range.
    const SetPtr rgb = target(nxoSigRGB, nullptr);
    ASSERT_TRUE(rgb);
    double highest = 0;
    for (const auto& p : patchesOf(rgb.get()))
        highest = std::max({highest, p[0], p[1], p[2]});
    EXPECT_DOUBLE_EQ(highest, 255.0);

    // 'CMYK' without settings carries black ramps over a coarser grid.
    const SetPtr cmyk = target(nxoSigCMYK, nullptr);
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(countOf(cmyk.get(), {0, 0, 0, 100}), 1);
    EXPECT_EQ(countOf(cmyk.get(), {50, 25, 75, 25}), 1); // grid of 4 steps with K levels
    expectDistinct(cmyk.get());

    // With settings the patches are separated and an ink-limited grid comes
    // after the extra patches, which lead unchanged.
    NxoSeparationSettings settings{};
    const double maxima[4] = {95, 90, 85, 80};
    ASSERT_EQ(nxoSeparationSettingsSet(&settings, nxoSepGCR2, 20, 0.5, maxima, 0, nullptr, nullptr), 0);
    const double limit = nxoSeparationTotalMaxima(&settings);
    ASSERT_LT(limit, 400);
    SetPtr extra(nxoCreateChartData(nxoSigCMYK, 2, 0));
    const double first[4] = {1, 2, 3, 4}, second[4] = {1, 2, 3, 4.5};
    extra->setValues(0, first);
    extra->setValues(1, second);
    const SetPtr limited = target(nxoSigCMYK, nullptr, &settings, extra.get());
    ASSERT_TRUE(limited);
    const auto p = patchesOf(limited.get());
    EXPECT_EQ(p[0], (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(p[1], (std::array<double, 4>{1, 2, 3, 4.5})); // not tested for novelty
    const double scale = limit / 400;
    EXPECT_EQ(countOf(limited.get(), {100 * scale, 100 * scale, 100 * scale, 100 * scale}), 1);
    EXPECT_LE(limited->count(), nxoTargetPatchCount(2 + 81, 8, 8, false));
    for (const auto& q : p)
        ASSERT_LE(q[0] + q[1] + q[2] + q[3], limit + 1e-9);
}

} // namespace
