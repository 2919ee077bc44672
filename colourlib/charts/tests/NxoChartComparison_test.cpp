// Nearest patches and patch-by-patch comparison of data sets.
#include "charts/NxoChartComparison.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace {

struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Each list entry becomes one Lab patch, filled in order, in a set created with row length 0.
SetPtr labSet(std::initializer_list<std::array<double, 3>> patches)
{
    SetPtr set(nxoCreateChartData(nxoSigLab, int(patches.size()), 0));
    int i = 0;
    for (const auto& p : patches)
        set->setValues(std::int16_t(i++), p.data());
    return set;
}

TEST(NxoChartComparison, NearestPatch)
{
    SetPtr set = labSet({{50, 0, 0}, {60, 0, 0}, {40, 0, 0}});
    std::int16_t index = -1;
    double distance = 0;
    NxoColorValues target{{55, 0, 0}};
    // The distance is squared Euclidean: L 55 is 5 away from both 50 and 60, which gives 25 for
    // patches 0 and 1.
    nxoFindNearestPatch(set.get(), target, &index, &distance);
    EXPECT_EQ(index, 0); // the first of two equally near patches
    EXPECT_EQ(distance, 25.0);
    SetPtr empty(nxoCreateChartData(nxoSigLab, 0, 1));
    // On an empty set, the index stays 0 and the distance keeps its 3.4e38 starting value.
    nxoFindNearestPatch(empty.get(), target, &index, &distance);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(distance, 3.4e38);
}

TEST(NxoChartComparison, CompareSets)
{
    SetPtr a = labSet({{50, 0, 0}, {60, 20, 30}});
    SetPtr same = labSet({{50, 0, 0}, {60, 20, 30}});
    std::int16_t index = 0;
    double largest = -1;
    double sum = -1;
    ASSERT_EQ(nxoCompareDataSets(a.get(), same.get(), &index, &largest, &sum), 0);
    // Identical sets give index -1, because no patch differs, with largest and sum both 0.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(largest, 0.0);
    EXPECT_EQ(sum, 0.0);

    // Two neutral greys one unit apart weigh six times.
    SetPtr grey = labSet({{51, 0, 0}, {60, 20, 30}});
    ASSERT_EQ(nxoCompareDataSets(a.get(), grey.get(), &index, &largest, &sum), 0);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(largest, 6.0, 1e-12);

    // An XYZ set is compared in the first set's space.
    SetPtr xyz(nxoCreateChartData(nxoSigXYZ, 2, 0));
    for (int i = 0; i < 2; ++i) {
        double lab[3];
        a->getValues(std::int16_t(i), lab);
        double converted[3];
        nxoConvertColorimetric(nxoSigLab, lab, nxoSigXYZ, converted);
        xyz->setValues(std::int16_t(i), converted);
    }
    ASSERT_EQ(nxoCompareDataSets(a.get(), xyz.get(), &index, &largest, &sum), 0);
    EXPECT_NEAR(sum, 0.0, 1e-18);

    SetPtr eleven(nxoCreateChartData(nxoSigLab, 11, 0));
    SetPtr ten(nxoCreateChartData(nxoSigLab, 10, 0));
    // The counts 10 and 11 differ, and the index is still reset to -1.
    EXPECT_EQ(nxoCompareDataSets(ten.get(), eleven.get(), &index, &largest, &sum), nxoErrChartCountsDiffer);
    EXPECT_EQ(index, -1);
    SetPtr rgb(nxoCreateChartData(nxoSigRGB, 2, 0));
    SetPtr cmyk(nxoCreateChartData(nxoSigCMYK, 2, 0));
    // RGB and CMYK cannot be brought into one space for comparison.
    EXPECT_EQ(nxoCompareDataSets(rgb.get(), cmyk.get(), &index, &largest, &sum), nxoErrUnknownSignature);
    EXPECT_EQ(nxoCompareDataSets(nullptr, cmyk.get(), nullptr, nullptr, nullptr), nxoErrBadArgument);
    const double values[4] = {1, 2, 3, 4};
    // Patch 1 differs from zero by (1, 2, 3, 4), a squared distance of 1 + 4 + 9 + 16 = 30,
    // reported at index 1.
    cmyk->setValues(1, values);
    SetPtr cmyk2(nxoCreateChartData(nxoSigCMYK, 2, 0));
    ASSERT_EQ(nxoCompareDataSets(cmyk.get(), cmyk2.get(), &index, &largest, &sum), 0);
    EXPECT_EQ(largest, 30.0);
    EXPECT_EQ(index, 1);
}

} // namespace
