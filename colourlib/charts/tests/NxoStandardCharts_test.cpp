// Standard chart orders, renumbering by target values and the media wedge,
// with made-up tables injected in place of the published ones.
#include "charts/NxoChartReferenceTables.h"
#include "charts/NxoChartTextReader.h"
#include "charts/NxoStandardCharts.h"
#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frees sets through nxoDeleteChartData, as the library requires.
struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// A stand-in target table: patch p has (p mod 11) x 10, (p / 11) mod 11 x 10, p / 121, 0.
std::vector<double> madeUpTargets(int patches)
{
    std::vector<double> values;
    for (int p = 0; p < patches; ++p)
        values.insert(values.end(), {double(p % 11) * 10, double(p / 11 % 11) * 10, double(p / 121), 0});
    return values;
}

TEST(NxoStandardCharts, Is12642OrderByIds)
{
    // 928 patches with ids in reverse and L equal to each id. After ordering, patch i must have id
    // i + 1 and L = i + 1.
    SetPtr set(nxoCreateChartData(nxoSigLab, 928, 29));
    for (int i = 0; i < 928; ++i) {
        const int id = 928 - i; // ids in reverse order
        nxoSetChartPatchId(set.get(), i, id);
        const double lab[3] = {double(id), 0, 0};
        set->setValues(std::int16_t(i), lab);
    }
    // The extra column's value 7 sits in row 0, the patch with id 928, and must follow that patch
    // to row 927.
    nxoAddChartColumn(set.get(), "dE")[0] = 7; // patch with id 928
    SetPtr ordered(nxoChartToIs12642(set.get()));
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->count(), 928);
    EXPECT_EQ(ordered->rowLength(), 38);
    EXPECT_STREQ(ordered->keyword("FORMAT", ""), "IS12642");
    for (int i : {0, 1, 500, 927}) {
        double lab[3];
        ordered->getValues(std::int16_t(i), lab);
        EXPECT_EQ(lab[0], double(i + 1));
        std::int32_t id = 0;
        nxoChartPatchId(ordered.get(), i, &id);
        EXPECT_EQ(id, i + 1);
    }
    EXPECT_EQ(nxoChartColumnValues(ordered.get(), 0)[927], 7.0);

    // A smaller set still gives all 928 patches; the missing ones stay zero.
    SetPtr small(nxoCreateChartData(nxoSigLab, 10, 0));
    SetPtr grown(nxoChartToIs12642(small.get()));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->count(), 928);
    std::int32_t id = 0;
    nxoChartPatchId(grown.get(), 900, &id);
    EXPECT_EQ(id, 901);
    // Layout orders need their id tables.
    EXPECT_EQ(nxoChartToEci2002Layout0(set.get()), nullptr);
}

TEST(NxoStandardCharts, RenumberAgainstTargets)
{
    // 1485 made-up targets are injected. The set has 1486 patches: the first 1485 equal the
    // targets in order, and the last holds a value matching no target.
    const std::vector<double> targets = madeUpTargets(1485);
    nxoSetStandardChartValues(NxoStandardChart::Eci2002, {targets.data(), int(targets.size())});
    SetPtr set(nxoCreateChartData(nxoSigCMYK, 1486, 0));
    for (int p = 0; p < 1485; ++p)
        set->setValues(std::int16_t(p), &targets[std::size_t(p) * 4]);
    const double stranger[4] = {1, 2, 3, 4};
    set->setValues(1485, stranger);
    TestChartDataImplementation* out = nullptr;
    // The renumbered set is tagged NEXO_ECI2002, and each id is its patch index + 1, including
    // 1486 for the last patch.
    ASSERT_EQ(nxoRenumberChartEci2002(set.get(), &out), 0);
    SetPtr renumbered(out);
    EXPECT_STREQ(renumbered->keyword("FORMAT", ""), "NEXO_ECI2002");
    for (int i : {0, 1, 700, 1484, 1485}) {
        std::int32_t id = 0;
        nxoChartPatchId(renumbered.get(), i, &id);
        EXPECT_EQ(id, i + 1); // in patch-number order; the stranger gets m + 1
    }
    // The numbering may not run past the set.
    SetPtr exact(nxoCreateChartData(nxoSigCMYK, 1485, 0));
    exact->setValues(0, stranger);
    exact->setValues(1, stranger);
    EXPECT_EQ(nxoRenumberChartEci2002(exact.get(), &out), nxoErrBadArgument);
    EXPECT_EQ(out, nullptr);
    nxoSetStandardChartValues(NxoStandardChart::Eci2002, {});
    // With the table cleared, renumbering fails. A Lab set renumbered against a reference also
    // fails.
    EXPECT_EQ(nxoRenumberChartEci2002(set.get(), &out), nxoErrBadArgument);
    SetPtr lab(nxoCreateChartData(nxoSigLab, 3, 0));
    EXPECT_EQ(nxoRenumberChartByReference(lab.get(), &out, targets.data(), 8), nxoErrBadArgument);
}

class NxoMediaWedge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wedge text uses newlines and spaces as separators. It gives a Mean_dE of "2.5" and a
        // Paperwhite value that is not a number. Patch k takes its name from list 1 and L = k.
        std::string text = "FOGRA_MEDIA_WEDGE\nNXOROWLENGTH 1\nNUMBER_OF_SETS 46\nMean_dE \"2.5\"\nPaperwhite x\n"
                           "BEGIN_DATA_FORMAT\nSAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        for (int k = 0; k < nxoWedgePatchCount; ++k)
            text += std::string(nxoWedgePatchNameInList(1, k)) + " " + std::to_string(k) + " 0 0\n";
        text += "END_DATA\n";
        TestChartDataImplementation* set = nullptr;
        ASSERT_EQ(nxoParseChartText(text.data(), text.size(), 0, 1, 0, &set), 0);
        wedge.reset(set);
    }
    SetPtr wedge;
};

TEST_F(NxoMediaWedge, DeltaEAgainstTheReference)
{
    double out = -1;
    // Unchanged, the set equals its reference, so selector 1 gives 0.
    ASSERT_EQ(nxoChartWedgeDeltaE(wedge.get(), 1, &out), 0);
    EXPECT_EQ(out, 0.0); // the reference is the set as read
    const int a4 = nxoWedgePatchIndex(wedge.get(), 3);
    ASSERT_GE(a4, 0);
    // Patch 3 moves from (3, 0, 0) to (3, 3, 4), a distance of √(0 + 9 + 16) = 5. Selectors 5, 3,
    // 2 and 1 then give 5, 1.25, 5 and 5 / 46.
    const double moved[3] = {3, 3, 4}; // A4 was (3, 0, 0)
    ASSERT_EQ(nxoWedgeSetValues(wedge.get(), 3, moved), 0);
    ASSERT_EQ(nxoChartWedgeDeltaE(wedge.get(), 5, &out), 0);
    EXPECT_DOUBLE_EQ(out, 5.0);
    ASSERT_EQ(nxoChartWedgeDeltaE(wedge.get(), 3, &out), 0);
    EXPECT_DOUBLE_EQ(out, 1.25);
    ASSERT_EQ(nxoChartWedgeDeltaE(wedge.get(), 2, &out), 0);
    EXPECT_DOUBLE_EQ(out, 5.0);
    ASSERT_EQ(nxoChartWedgeDeltaE(wedge.get(), 1, &out), 0);
    EXPECT_DOUBLE_EQ(out, 5.0 / 46);
    // Selector 8 is rejected. Selector 0 fails once the patch at wedge index 39 loses its name.
    EXPECT_EQ(nxoChartWedgeDeltaE(wedge.get(), 8, &out), nxoErrBadArgument);
    nxoSetChartPatchName(wedge.get(), nxoWedgePatchIndex(wedge.get(), 39), "renamed");
    EXPECT_EQ(nxoChartWedgeDeltaE(wedge.get(), 0, &out), nxoErrBadArgument); // no B17 any more

    double reference[3];
    double measured[3];
    double distance = 0;
    // Patch 3 reports reference (3, 0, 0), measured (3, 3, 4) and distance 5. Index 46 lies past
    // the 46 patches numbered 0 to 45.
    ASSERT_EQ(nxoWedgePatchCompare(wedge.get(), 3, reference, measured, &distance), 0);
    EXPECT_EQ(reference[0], 3.0);
    EXPECT_EQ(measured[1], 3.0);
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_EQ(nxoWedgePatchCompare(wedge.get(), 46, reference, measured, &distance), nxoErrBadArgument);
}

TEST_F(NxoMediaWedge, ResultsAndNames)
{
    double value = -1;
    int present = -1;
    // Result 1 reads 2.5 from Mean_dE. Result 0 is present but not a number, so its value is 0.
    // Result 2 is absent, and result 4 is rejected.
    ASSERT_EQ(nxoChartWedgeResult(wedge.get(), 1, &value, &present), 0);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(present, 1);
    ASSERT_EQ(nxoChartWedgeResult(wedge.get(), 0, &value, &present), 0);
    EXPECT_EQ(value, 0.0); // present but not a number
    EXPECT_EQ(present, 1);
    ASSERT_EQ(nxoChartWedgeResult(wedge.get(), 2, &value, &present), 0);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(nxoChartWedgeResult(wedge.get(), 4, &value, &present), nxoErrBadArgument);
    // Wedge patch 17 is named K10 and sits at index 17, where its L is 17.
    EXPECT_STREQ(nxoWedgePatchName(wedge.get(), 17), "K10");
    EXPECT_EQ(nxoWedgePatchIndex(wedge.get(), 45), 45);
    double lab[3];
    ASSERT_EQ(nxoWedgeGetValues(wedge.get(), 17, lab), 0);
    EXPECT_EQ(lab[0], 17.0);
    // A plain Lab set without wedge names gives a null name, and delta E on it fails.
    SetPtr plain(nxoCreateChartData(nxoSigLab, 46, 1));
    EXPECT_EQ(nxoWedgePatchName(plain.get(), 0), nullptr);
    double out = 0;
    EXPECT_EQ(nxoChartWedgeDeltaE(plain.get(), 1, &out), nxoErrBadArgument);

    std::string text = "x";
    // Appends a tab and the wedge result with two decimals to the existing text.
    nxoChartPatchDeltaEText(wedge.get(), &text, 2, wedge.get());
    EXPECT_EQ(text, "x\t0.00");
}

} // namespace
