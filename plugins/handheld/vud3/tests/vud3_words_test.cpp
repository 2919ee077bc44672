// The colorimeter's number texts and its SDK status table.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ActiveCalibration.h"
#include "NumberText.h"
#include "vud3Tables.h"

namespace {

TEST(Vud3NumberText, OnlyWholeNumberTextsAreNumbers)
{
    // value is what a numeric text must yield; it is ignored when number is false.
    struct Case {
        std::string text;
        bool number;
        double value;
    };
    // Accepted: surrounding spaces, a leading +, a minus and an exponent. Refused: trailing
    // letters, a comma, nan, inf, a value too large for a double (1e999), two signs and a lone
    // point.
    const std::vector<Case> cases = {
        {"12.5", true, 12.5}, {" 0.08 ", true, 0.08}, {"+1.4", true, 1.4}, {"-3", true, -3.0}, {"1e2", true, 100.0},
        {"", true, 0.0},      {"abc", false, 0},      {"12.5x", false, 0}, {"1,5", false, 0},  {"nan", false, 0},
        {"inf", false, 0},    {"1e999", false, 0},    {"+-1", false, 0},   {".", false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel shows that a refused text leaves the output untouched and an accepted one
        // overwrites it.
        double value = -42.0;
        EXPECT_EQ(vud3text::readDecimal(c.text, value), c.number) << c.text;
        EXPECT_EQ(value, c.number ? c.value : -42.0) << c.text;
    }

    long long whole = -42;
    EXPECT_TRUE(vud3text::readWholeNumber("300", whole));
    EXPECT_EQ(whole, 300);
    EXPECT_TRUE(vud3text::readWholeNumber("-1", whole));
    EXPECT_EQ(whole, -1);
    // Whole numbers take no decimals, exponents or hex, and nothing beyond the range of long long:
    // 99999999999999999999 is above about 9.22e18.
    for (const char* text : {"12.5", "1e2", "0x10", "99999999999999999999", "ten"})
        EXPECT_FALSE(vud3text::readWholeNumber(text, whole)) << text;
}

TEST(Vud3NumberText, TheProcessLocaleDoesNotChangeTheNotation)
{
    // German notation uses a comma as the decimal mark; without that locale the test cannot show
    // that the reader ignores LC_NUMERIC.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    double value = 0.0;
    EXPECT_TRUE(vud3text::readDecimal("0.25", value));
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(vud3text::readDecimal("0,25", value));
    // EXPECT failures do not return, so this line always runs and later tests get the C locale
    // back.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Vud3Tables, SdkStatusesMapToResponseCodes)
{
    // Pairs of SDK status and response code; neighbours of each range are included to pin its
    // edges, such as -699 and -715 around the -700..-714 group, -607 after -606, and 82 after 81.
    const std::vector<std::pair<int, int>> cases = {
        {0, 0},     {-508, 0},  {16, 60},   {80, 59},   {81, 59},   {96, 59},   {128, 15},  {-504, 15},
        {129, 54},  {-512, 54}, {-700, 58}, {-714, 58}, {-715, 14}, {-699, 14}, {-600, 57}, {-606, 57},
        {-607, 14}, {-520, 56}, {-519, 29}, {-510, 29}, {-101, 29}, {-517, 9},  {-513, 55}, {-509, 3},
        {-505, 3},  {-102, 2},  {-100, 14}, {1, 14},    {82, 14},
    };
    for (const auto& [status, code] : cases)
        EXPECT_EQ(vud3tables::responseCodeForSdkStatus(status), code) << status;
}

TEST(Vud3Tables, NamesAndNumbers)
{
    // Mode numbers past the table's end, or negative ones, give "Unknown" rather than failing.
    EXPECT_EQ(vud3tables::measurementModeName(6), "LCDsimFixed");
    EXPECT_EQ(vud3tables::measurementModeName(7), "Unknown");
    EXPECT_EQ(vud3tables::measurementModeName(-1), "Unknown");
    EXPECT_EQ(vud3tables::measurementModeNumber("CRTAutoDark"), 5);
    // Name lookups are exact and case-sensitive; text that matches no entry gives 0, which is why
    // "crtautodark" and "Pulse" both come back as 0.
    EXPECT_EQ(vud3tables::measurementModeNumber("crtautodark"), 0);
    EXPECT_EQ(vud3tables::ledConfigWord(2), "OFF");
    EXPECT_EQ(vud3tables::ledConfigNumber("Pulse"), 0);
    EXPECT_EQ(vud3tables::calibrationSourceName(4), "CS_USER_SUPPLIED");
    EXPECT_EQ(vud3tables::calibrationSourceName(-1), "Invalid");
    EXPECT_EQ(vud3tables::displayTypeName(17), "PLASMA");
    EXPECT_EQ(vud3tables::displayTypeName(18), "Unknown");

    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    // fixedText stops at the array's size, so four characters with no terminator still give "abcd"
    // and nothing beyond the array.
    EXPECT_EQ(vud3tables::fixedText(unterminated), "abcd");
}

TEST(Vud3ActiveCalibration, MatricesStandForGenericBacklightCalibrations)
{
    vud3CalibrationEntry entry{};
    // Source 3 is the source that holds generic matrices; only display types 3 and 5 (CCFL) and 9
    // and 11 (white LED) map to a matrix, and the types around them do not.
    entry.source = 3;
    const std::vector<std::pair<int16_t, vud3active::Matrix>> types = {
        {2, vud3active::kUnknown},  {3, vud3active::kCcfl},      {5, vud3active::kCcfl},     {6, vud3active::kUnknown},
        {9, vud3active::kWhiteLed}, {11, vud3active::kWhiteLed}, {12, vud3active::kUnknown},
    };
    for (const auto& [type, matrix] : types) {
        entry.displayType = type;
        EXPECT_EQ(vud3active::matrixOf(entry), matrix) << type;
    }
    entry.source = 4; // a user's own calibration is no generic matrix
    entry.displayType = 9;
    EXPECT_EQ(vud3active::matrixOf(entry), vud3active::kUnknown);

    vud3active::Matrix matrix = vud3active::kUnknown;
    // Only "0" and "-1" are accepted as values; the other texts are refused and leave matrix as it
    // was.
    EXPECT_TRUE(vud3active::matrixForValue("0", matrix));
    EXPECT_EQ(matrix, vud3active::kWhiteLed);
    EXPECT_TRUE(vud3active::matrixForValue("-1", matrix));
    EXPECT_EQ(matrix, vud3active::kCcfl);
    for (const char* value : {"", "2", "1.0", "CCFL"})
        EXPECT_FALSE(vud3active::matrixForValue(value, matrix)) << value;
}

} // namespace
