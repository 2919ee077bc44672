/*
 * Checks the routines that turn text into numbers and numbers into text, mostly through tables of
 * inputs and expected results. The parse functions return 1 or 0. Their outputs are seeded with a
 * sentinel, so each table also shows that a failed parse leaves the output untouched. List readers
 * and formatters return status codes or counts instead. Separate tests fix the handling of white
 * space, signs, int32 range, radix notation, the process locale and small buffers.
 */
#include "foundation/NxoNumberText.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// One row: the text, whether empty text is accepted, the expected result, and the value on
// success.
struct IntCase {
    const char* text;
    bool allowEmpty;
    bool ok;
    std::int32_t value;
};

TEST(NumberText, ParseIntTable)
{
    // Blanks, tabs and line breaks around the number are skipped, but not inside it. A lone or
    // doubled sign and trailing letters fail, and empty text passes only with allowEmpty, yielding
    // 0.
    const IntCase cases[] = {
        {"", false, false, 0},       {"", true, true, 0},        {"+", false, false, 0},
        {"-", false, false, 0},      {"12 34", false, false, 0}, {"  -17 \t", false, true, -17},
        {"+42", false, true, 42},    {"4x", false, false, 0},    {"--1", false, false, 0},
        {"\r\n7\n", false, true, 7},
    };
    for (const IntCase& c : cases) {
        std::int32_t v = 999;
        EXPECT_EQ(nxoParseInt(c.text, &v, c.allowEmpty), c.ok ? 1 : 0) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 999) << '"' << c.text << '"'; // untouched on failure
    }
    std::uint32_t u = 0;
    // 4294967297 is 2^32 + 1, so it comes out as 1.
    EXPECT_EQ(nxoParseUnsigned("4294967297", &u, false), 1);
    EXPECT_EQ(u, 1u); // wraps modulo 2^32
    // A null text fails even with allowEmpty set.
    EXPECT_EQ(nxoParseInt(nullptr, nullptr, true), 0);
}

struct RealCase {
    const char* text;
    bool ok;
    double value;
};

TEST(NumberText, ParseDecimalAndRealTable)
{
    // Either side of the point may be missing, but not both unless a sign comes first, and a comma
    // is no decimal point. The integer part must fit int32: -2147483648 passes, 2147483648 fails.
    const RealCase decimals[] = {
        {"-.5", true, -0.5},
        {"12.", true, 12.0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {" 3.25 ", true, 3.25},
        {"-2.5", true, -2.5},
        {"", false, 0},
        {"1,5", false, 0},
        {"+.", true, 0.0},
        // An integer part outside int32 fails instead of wrapping.
        {"54376733464", false, 0},
        {"2147483647.5", true, 2147483647.5},
        {"-2147483648", true, -2147483648.0},
        {"2147483648", false, 0},
        {"-2147483649.0", false, 0},
    };
    for (const RealCase& c : decimals) {
        double v = 99;
        EXPECT_EQ(nxoParseDecimal(c.text, &v), c.ok ? 1 : 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 99) << c.text;
    }
    // The exponent letter may be either case, with an optional sign. It needs digits after it and
    // a mantissa before it, and only one exponent is allowed.
    const RealCase reals[] = {
        {"1.5e3", true, 1500}, {"1e", false, 0},    {"2E-2", true, 0.02}, {"-1.5e+1", true, -15},
        {"e5", false, 0},      {"1e5e5", false, 0}, {"7", true, 7},
    };
    for (const RealCase& c : reals) {
        double v = 99;
        EXPECT_EQ(nxoParseReal(c.text, &v), c.ok ? 1 : 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 99) << c.text;
    }
}

TEST(NumberText, ListsIgnoreTheProcessLocale)
{
    // CommaLocale switches to a locale with a decimal comma; reading and formatting below must
    // still use a point.
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    double values[2] = {};
    EXPECT_EQ(nxoReadFloatsDefault(" 0.5 1.25", 2, values), 0);
    EXPECT_DOUBLE_EQ(values[0], 0.5);
    EXPECT_DOUBLE_EQ(values[1], 1.25);
    char text[64];
    EXPECT_EQ(nxoFormatNumbers(2, values, "%5.2f", text, sizeof text), 2u);
    EXPECT_STREQ(text, " 0.50 1.25");
}

struct RadixCase {
    const char* text;
    bool ok;
    std::uint32_t value;
};

TEST(NumberText, RadixNotationTable)
{
    // Text is radix#digits with radix 2 to 36, and letters of either case serve as digits above 9.
    // A digit at or above the radix fails, as do 8 in base 8 and g in base 16. Blanks may follow #
    // but not end the text, and no digits yields 0. Worked value: 36#Zz is 35*36+35 = 1295.
    const RadixCase cases[] = {
        {"16#ff", true, 255}, {"2#101", true, 5},    {"16#fg", false, 0},           {"37#1", false, 0},
        {"16#", true, 0},     {"1#0", false, 0},     {"36#Zz", true, 35 * 36 + 35}, {"ff", false, 0},
        {"#1", false, 0},     {"16# ff", true, 255}, {"16#ff ", false, 0},          {"8#8", false, 0},
    };
    for (const RadixCase& c : cases) {
        std::uint32_t v = 7777;
        EXPECT_EQ(nxoParseRadixNumber(c.text, &v), c.ok ? 1 : 0) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 7777u) << c.text;
    }
    std::uint32_t v = 0;
    // With the radix passed separately the same rules hold: leading blanks pass, trailing ones
    // fail, and radix 40 is refused.
    EXPECT_EQ(nxoParseRadixDigits("  101", 2, &v), 1);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(nxoParseRadixDigits("101 ", 2, &v), 0);
    EXPECT_EQ(nxoParseRadixDigits("1", 40, &v), 0);
}

TEST(NumberText, IntegersToText)
{
    // The 64-digit binary text below shows the buffer holds at least 65 bytes.
    char buffer[nxoIntTextSize];
    struct Case {
        std::int32_t value;
        int radix;
        const char* text;
    };
    // In radixes other than 10 a negative value prints its two's-complement bits without a sign.
    // So -255 in hex is ffffff01, while base 10 keeps the minus.
    const Case cases[] = {
        {-255, 16, "ffffff01"},         {-255, 10, "-255"}, {0, 2, "0"}, {35, 36, "z"},
        {INT32_MIN, 10, "-2147483648"}, {5, 2, "101"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(nxoIntToText(c.value, buffer, sizeof buffer, c.radix), c.text);
    EXPECT_STREQ(nxoLongToText(INT64_MIN, buffer, sizeof buffer, 10), "-9223372036854775808");
    EXPECT_STREQ(nxoLongToText(-1, buffer, sizeof buffer, 2), std::string(64, '1').c_str());
    EXPECT_STREQ(nxoUnsignedToText(4294967295u, buffer, sizeof buffer, 16), "ffffffff");
    // Radixes 1 and 37 are refused with nullptr.
    EXPECT_EQ(nxoIntToText(1, buffer, sizeof buffer, 1), nullptr);
    EXPECT_EQ(nxoIntToText(1, buffer, sizeof buffer, 37), nullptr);
    // A buffer too small is refused, not overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    // "-255" needs five bytes with its terminator, one more than small has; "-25" fits exactly.
    EXPECT_EQ(nxoIntToText(-255, small, sizeof small, 10), nullptr);
    EXPECT_EQ(nxoIntToText(-25, small, sizeof small, 10), small);
    EXPECT_STREQ(small, "-25");
}

TEST(NumberText, ClampedUnsigned)
{
    // Leading blanks and a plus sign are skipped, and reading stops at the first non-digit. Values
    // above 4294967295 and negative text give 0.
    EXPECT_EQ(nxoParseUnsignedClamped(" \t+12x"), 12u);
    EXPECT_EQ(nxoParseUnsignedClamped("4294967295"), 4294967295u);
    EXPECT_EQ(nxoParseUnsignedClamped("4294967296"), 0u);
    EXPECT_EQ(nxoParseUnsignedClamped("99999999999999999999999"), 0u);
    EXPECT_EQ(nxoParseUnsignedClamped("-1"), 0u);
}

TEST(NumberText, ReadNumberLists)
{
    double values[3] = {};
    // The format is applied once per value, so with "%f;" every number needs its own ';'.
    EXPECT_EQ(nxoReadFloats("1.5; 2.5; 3.5", "%f;", 3, values), 20003); // last ';' missing
    EXPECT_EQ(nxoReadFloats("1.5; 2.5; 3.5;", "%f;", 3, values), 0);
    EXPECT_DOUBLE_EQ(values[2], 3.5);
    EXPECT_EQ(nxoReadFloatsDefault("1 2", 3, values), 20003); // text runs out
    EXPECT_EQ(nxoReadFloatsDefault("1 x 2", 2, values), 20003);
    // Formats that would write something else than one float are refused.
    EXPECT_EQ(nxoReadFloats("1", "%s", 1, values), 20003);
    EXPECT_EQ(nxoReadFloats("1", "%lf", 1, values), 20003);
    EXPECT_EQ(nxoReadFloats("1 2", "%f %f", 1, values), 20003);
    // The format is refused even though it converts only one float, once 62 blanks precede the %f.
    EXPECT_EQ(nxoReadFloats("1", std::string(62, ' ').append("%f").c_str(), 1, values), 20003);

    unsigned char bytes[3] = {};
    // Bytes wrap modulo 256: 258 becomes 2 and -1 becomes 255.
    EXPECT_EQ(nxoReadBytes("1 258 -1", 3, bytes), 0);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 255);
}

TEST(NumberText, FormatNumbers)
{
    const double values[] = {2000000, 999999, -1.5};
    char text[128];
    // Without a format, 2000000 prints in exponent form while 999999 keeps two decimals. The
    // fields run together with no separator, and -1.5 is padded to "  -1.50".
    EXPECT_EQ(nxoFormatNumbers(3, values, nullptr, text, sizeof text), 3u);
    EXPECT_STREQ(text, "2.00e+06999999.00  -1.50");
    EXPECT_EQ(nxoFormatNumbers(1, values, "%g", text, sizeof text), 1u);
    EXPECT_STREQ(text, "2e+06");
    char small[8];
    // When the text does not fit, the count is 0 and an empty string is left.
    EXPECT_EQ(nxoFormatNumbers(2, values, nullptr, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
    // A %s format is refused with a count of 0.
    EXPECT_EQ(nxoFormatNumbers(1, values, "%s", text, sizeof text), 0u);
}

} // namespace
