// Generated patch labels and grid positions of the known chart layouts.
#include "charts/NxoChartData.h"
#include "charts/NxoChartLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls nxoPatchLabel with count, index and row length, in that order, which differs from this
// helper's own order of parameters.
std::string label(int count, int rowLength, int index)
{
    char buffer[nxoPatchLabelSize];
    nxoPatchLabel(count, index, rowLength, buffer);
    return buffer;
}

TEST(NxoChartLabels, WorkedLabels)
{
    // A label is row letters followed by a column number. With 100 patches in rows of 10, index 9
    // is A10 and index 10 is B1. With 264 in rows of 19, index 151 is the eighth row (H), column
    // 19, and 152 opens row I. The trailing blanks some layouts add are part of the expected text.
    const struct {
        int count, rowLength, index;
        const char* text;
    } cases[] = {
        {100, 10, 0, "A1"},       {100, 10, 9, "A10"},      {100, 10, 10, "B1"},        {264, 19, 151, "H19  "},
        {264, 19, 152, "I1   "},  {264, 19, 263, "GS23  "}, {928, 38, 0, "A1   "},      {928, 38, 78, "G1   "},
        {928, 38, 182, "1A1   "}, {1218, 35, 36, "B-2"},    {1000, 31, 31 * 30, "2E1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label(c.count, c.rowLength, c.index), c.text) << c.count << " " << c.index;
    char letters[8];
    // After Z, row letters restart with a "2" prefix: row 30 is 26 plus 4, giving "2E". These are
    // the same letters that begin the 1000-patch label at index 930, which is row 30 for rows of
    // 31.
    nxoRowLetters(26, letters, sizeof letters, 26);
    EXPECT_STREQ(letters, "2A");
    nxoRowLetters(30, letters, sizeof letters, 0);
    EXPECT_STREQ(letters, "2E");
    // "41" needs three bytes including its terminator, so the 2-byte buffer is left empty rather
    // than holding a cut number.
    char small[2];
    nxoColumnNumber(41, small, sizeof small);
    EXPECT_STREQ(small, ""); // does not fit
}

TEST(NxoChartLabels, GridIndexInvertsPosition)
{
    const struct {
        int count, rowLength;
    } layouts[] = {{264, 19}, {288, 22}, {928, 38}, {528, 29}, {528, 10}, {100, 10}};
    for (const auto& layout : layouts) {
        // For every patch of each layout, nxoChartGridIndex must undo nxoChartGridPosition. back
        // starts at -2 so that a result the call never wrote also fails.
        for (int i = 0; i < layout.count; ++i) {
            std::int16_t position[2];
            nxoChartGridPosition(layout.count, layout.rowLength, i, position);
            int back = -2;
            nxoChartGridIndex(layout.count, layout.rowLength, position, &back);
            ASSERT_EQ(back, i) << layout.count << " at " << i;
        }
    }
    std::int16_t outside[2] = {30, 30};
    int index = 0;
    // A position outside the 264-patch grid gives index -1.
    nxoChartGridIndex(264, 19, outside, &index);
    EXPECT_EQ(index, -1);
    std::int16_t grey[2] = {0, 13};
    nxoChartGridIndex(288, 22, grey, &index);
    EXPECT_EQ(index, 264);
}

TEST(NxoChartLabels, GridSizesAndIt8Layouts)
{
    const struct {
        int count, rowLength, second, first;
    } cases[] = {{928, 38, 26, 38}, {264, 19, 15, 24}, {288, 22, 15, 24},
                 {528, 29, 22, 29}, {100, 10, 10, 10}, {7, 0, 1, 7}};
    for (const auto& c : cases) {
        int second = 0;
        int first = 0;
        // 100 patches in rows of 10 make a 10 by 10 grid. With row length 0, the 7 patches form
        // one row of 7.
        nxoChartGridSize(c.count, c.rowLength, &second, &first);
        EXPECT_EQ(second, c.second) << c.count;
        EXPECT_EQ(first, c.first) << c.count;
    }
    EXPECT_EQ(nxoIsIT8Layout(288, 22), 1);
    EXPECT_EQ(nxoIsIT8Layout(288, 21), 0);
}

TEST(NxoChartLabels, StoredNamesAndIsoCharts)
{
    TestChartDataImplementation* set = nxoCreateChartData(nxoSigCMYK, 10, 5);
    char buffer[32];
    int generated = -1;
    // With 10 patches in rows of 5, index 7 lies in row B at column 7 mod 5 plus 1 = 3, so the
    // label is "B3" and is reported as generated.
    nxoChartPatchLabel(set, 10, 7, 5, buffer, sizeof buffer, &generated);
    EXPECT_STREQ(buffer, "B3");
    EXPECT_EQ(generated, 1);
    nxoSetChartPatchName(set, 7, "mine");
    nxoChartPatchLabel(set, 10, 7, 5, buffer, sizeof buffer, &generated);
    EXPECT_STREQ(buffer, "mine");
    EXPECT_EQ(generated, 0);
    // An ISO 12642 set of another count is labelled as the 928-patch chart.
    set->setKeyword("FORMAT", "IS12642");
    set->patchName(1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A2   ");
    // The set is a raw pointer here, so it is deleted by hand.
    nxoDeleteChartData(set);
}

} // namespace
