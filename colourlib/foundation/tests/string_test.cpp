#include "foundation/NxoString.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NxoStringStorage, InlineBelowTwentyBytes)
{
    NxoString s19(std::string(19, 'a').c_str());
    NxoString s20(std::string(20, 'a').c_str());
    EXPECT_TRUE(s19.isInline());
    EXPECT_FALSE(s20.isInline());
    NxoString copy(s20);
    EXPECT_FALSE(copy.isInline());
    EXPECT_NE(copy.c_str(), s20.c_str());
    NxoString grown(s19);
    grown.append(NxoString("b"));
    EXPECT_FALSE(grown.isInline());
    EXPECT_EQ(grown.length(), 20u);
    EXPECT_EQ(NxoString(static_cast<const char*>(nullptr)).length(), 0u);
    EXPECT_EQ(NxoString('\0').length(), 0u);
}

TEST(NxoStringStorage, StampsDecideInequality)
{
    NxoString a("abc");
    NxoString b("xyz");
    a = b;
    EXPECT_EQ(a.stamp(), b.stamp());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    a.append(NxoString("d"));
    EXPECT_NE(a.stamp(), b.stamp());
    EXPECT_TRUE(a != b);
    // Same text with different stamps still compares equal.
    EXPECT_FALSE(NxoString("q") != NxoString("q"));
    NxoString& alias = a;
    a = alias; // self-assignment changes nothing
    EXPECT_STREQ(a.c_str(), "xyzd");
    EXPECT_TRUE(NxoString("abc") < NxoString("abd"));
}

TEST(NxoStringNumbers, DoubleToTextTable)
{
    struct Case {
        double value;
        int decimals;
        char point;
        const char* text;
    };
    const Case cases[] = {
        {-0.004, 2, '.', "0.00"},  {0, 3, '.', "0.000"},         {12.5, 0, '.', "13"},
        {1e17, 1, '.', "1.0E+17"}, {2.5e20, 2, '.', "2.50E+20"}, {9.5e15, 0, '.', "9500000000000000"},
        {-3.26, 1, ',', "-3,3"},   {0.5, 0, '.', "1"},           {123.456, 2, '.', "123.46"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(NxoString(c.value, c.decimals, c.point).c_str(), c.text) << c.value;
    // Huge decimal counts stay bounded and finite values never hang.
    EXPECT_GT(NxoString(1.7e308, 10000, '.').length(), 0u);
}

TEST(NxoStringNumbers, IntegersAndConversions)
{
    EXPECT_STREQ(NxoString(std::int32_t(-2147483647 - 1)).c_str(), "-2147483648");
    EXPECT_STREQ(NxoString(std::uint32_t(4294967295u)).c_str(), "4294967295");
    EXPECT_STREQ(NxoString(std::int16_t(-5)).c_str(), "-5");
    EXPECT_EQ(NxoString("-32768").toShort(), -32768);
    EXPECT_EQ(NxoString("32768").toShort(), 0);
    EXPECT_EQ(NxoString("70000").toShort(), 0);
    EXPECT_EQ(NxoString("65535").toUShort(), 65535);
    EXPECT_EQ(NxoString("65536").toUShort(), 0);
    EXPECT_EQ(NxoString(" -2147483648").toInt(), -2147483647 - 1);
    EXPECT_EQ(NxoString("2147483648").toInt(), 0);
    EXPECT_EQ(NxoString("4294967295").toUInt(), 4294967295u);
    EXPECT_DOUBLE_EQ(NxoString("2.5e1").toDouble(), 25.0);
    CommaLocale german;
    EXPECT_DOUBLE_EQ(NxoString("0.5").toDouble(), 0.5);
    EXPECT_STREQ(NxoString("A\xC4").toUpper().c_str(), "A\xC4"); // bytes above 0x7F unchanged
}

TEST(NxoStringEditing, MidReplaceAndLineEnds)
{
    NxoString s("hello world");
    EXPECT_STREQ(s.mid(6, 0).c_str(), "world");
    EXPECT_STREQ(s.mid(6, 99).c_str(), "world");
    EXPECT_STREQ(s.mid(0, 5).c_str(), "hello");
    EXPECT_STREQ(s.mid(11, 1).c_str(), "");
    EXPECT_STREQ(s.mid(-1, 1).c_str(), "");

    NxoString r("aaa");
    r.replace(NxoString("aa"), NxoString("b"));
    EXPECT_STREQ(r.c_str(), "ba");
    NxoString grow("x.y.z");
    grow.replace(NxoString("."), NxoString("..."));
    EXPECT_STREQ(grow.c_str(), "x...y...z");
    const std::int32_t before = grow.stamp();
    grow.replace(NxoString(""), NxoString("q"));
    EXPECT_STREQ(grow.c_str(), "x...y...z");
    EXPECT_NE(grow.stamp(), before);

    EXPECT_STREQ(NxoString("a\r\nb\n\nc\r\n\nd\n\re").convertLineEnds("|").c_str(), "a|b||c|d|e");
    EXPECT_STREQ(NxoString("aBc9").toUpper().c_str(), "ABC9");
    EXPECT_STREQ(NxoString("aBc9").toLower().c_str(), "abc9");
    EXPECT_STREQ((NxoString("ab") + NxoString("")).c_str(), "ab");
    EXPECT_STREQ((NxoString("") + NxoString("cd")).c_str(), "cd");
    EXPECT_STREQ((NxoString("ab") + NxoString("cd")).c_str(), "abcd");
}

TEST(NxoStringSearch, FindAndFields)
{
    NxoString s("a;bb;;c");
    EXPECT_EQ(s.findChar(';', 0), 1);
    EXPECT_EQ(s.findChar(';', 2), 4);
    EXPECT_EQ(s.findChar(';', 100), -1);
    EXPECT_EQ(NxoString("").findChar('a', 0), -1);
    EXPECT_EQ(s.findLastChar(';', -1), 5);
    EXPECT_EQ(s.findLastChar(';', 3), 1);
    EXPECT_EQ(s.findLastChar('x', 99), -1);
    EXPECT_EQ(s.find(NxoString("bb"), 0), 2);
    EXPECT_EQ(s.find(NxoString(""), 3), 3);
    EXPECT_EQ(s.find(NxoString("zz"), 0), -1);

    EXPECT_EQ(s.fieldCount(';'), 4);
    EXPECT_EQ(NxoString("").fieldCount(';'), 0);
    EXPECT_STREQ(s.field(1, ';').c_str(), "bb");
    EXPECT_STREQ(s.field(2, ';').c_str(), "");
    EXPECT_STREQ(s.field(3, ';').c_str(), "c");
    EXPECT_STREQ(s.field(4, ';').c_str(), "");
    EXPECT_STREQ(s.fieldsUpTo(1, ';').c_str(), "a;bb");
    EXPECT_STREQ(s.fieldsUpTo(4, ';').c_str(), "");
    EXPECT_STREQ(s.fieldsFrom(1, ';').c_str(), "bb;;c");
    EXPECT_STREQ(s.fieldsFrom(4, ';').c_str(), "");
}

} // namespace
