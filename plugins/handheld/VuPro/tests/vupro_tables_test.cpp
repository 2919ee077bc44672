// The plug-in's fixed tables and text rules.
#include <gtest/gtest.h>

#include "HardwarePath.h"
#include "VuProTables.h"

namespace {

TEST(VuProTables, OptionListsSplitAtSemicolons)
{
    using List = std::vector<std::string>;
    // An empty text gives no piece. The trailing separator of "a;;b;" gives none either, while the
    // gap between the two adjacent separators stays as "".
    EXPECT_EQ(vupro::splitOptionList(""), List{});
    EXPECT_EQ(vupro::splitOptionList("M0;M1;M2"), (List{"M0", "M1", "M2"}));
    EXPECT_EQ(vupro::splitOptionList("a;;b;"), (List{"a", "", "b"}));
}

TEST(VuProTables, AttributeValuesAndNumbers)
{
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"Yes", "1"}, {"true", "1"}, {"no", "0"}, {"False", "0"}, {"2", "2"}, {"", ""}})
        EXPECT_EQ(vupro::normalisedAttributeValue(in), out) << in;
    EXPECT_EQ(vupro::leadingNumber("42 patches"), 42);
    EXPECT_EQ(vupro::leadingNumber("none"), 0);
    // Fourteen nines exceed int, so the result stops at INT_MAX instead of wrapping.
    EXPECT_EQ(vupro::leadingNumber("99999999999999"), 2147483647);
}

TEST(VuProTables, ErrorCodes)
{
    // Neither 5 nor -1 is in the table, so both get kCVResponseSdkError, which is 14 here.
    for (const auto& [sdk, code] :
         std::vector<std::pair<int, int>>{{0, 0}, {13, 11}, {14, 10}, {60, 25}, {72, 65}, {5, 14}, {-1, 14}})
        EXPECT_EQ(vupro::responseCodeForSdkError(sdk), code) << sdk;
}

TEST(HardwarePath, PrefixOnlyAtASeparator)
{
    EXPECT_TRUE(handheld::pathBeginsWith("SIM:USB-2-1", "sim:usb-2-1"));
    EXPECT_TRUE(handheld::pathBeginsWith("sim:usb-2-1/if0", "sim:usb-2-1"));
    // "sim:" ends in a separator itself, so any path that continues it matches.
    EXPECT_TRUE(handheld::pathBeginsWith("sim:usb-2-1", "sim:"));
    // "sim:usb-2-10" contains the prefix's text but continues with a digit after a digit, so it is
    // not the device at "sim:usb-2-1".
    EXPECT_FALSE(handheld::pathBeginsWith("sim:usb-2-10", "sim:usb-2-1"));
    EXPECT_FALSE(handheld::pathBeginsWith("sim:usb-2-1", ""));
    EXPECT_FALSE(handheld::pathBeginsWith("", "sim:usb-2-1"));
    EXPECT_FALSE(handheld::pathBeginsWith("sim:usb", "sim:usb-2-1"));
}

} // namespace
