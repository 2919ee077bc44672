#include "foundation/NxoParamTree.h"
#include "foundation/NxoParamValues.h"
#include "param_tree_testutil.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

NxoParamValue textValue(const char* text)
{
    return reinterpret_cast<NxoParamValue>(text);
}

TEST(ParamTree, EntriesKeepOrderAndSameNameReplacesInPlace)
{
    Tree tree = newTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->capacity, nxoParamTreeGrowth);
    for (int i = 0; i < 45; ++i) // grows twice, doubling
        ASSERT_EQ(nxoParamSetInt(tree.get(), ("n" + std::to_string(i)).c_str(), i), nxoNoErr);
    EXPECT_EQ(nxoParamTreeCount(tree.get()), 45);
    EXPECT_EQ(tree->capacity, 80);
    ASSERT_EQ(nxoParamSetText(tree.get(), "n3", "three"), nxoNoErr);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), "n3"), 3);
    EXPECT_EQ(nxoParamTreeTypeOf(tree.get(), "n3"), nxoParamString);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), "N3"), -1); // case-sensitive
    EXPECT_EQ(nxoParamTreeEntryType(tree.get(), 45), 0);
    EXPECT_EQ(nxoParamTreeEntryName(tree.get(), -1), nullptr);

    // A value set from its own old text.
    const char* old = nxoParamGetText(tree.get(), "n3", nullptr);
    ASSERT_EQ(nxoParamSetText(tree.get(), "n3", old), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "n3", nullptr), "three");

    EXPECT_EQ(nxoParamTreeDelete(tree.get(), "n0"), nxoNoErr);
    EXPECT_STREQ(nxoParamTreeEntryName(tree.get(), 0), "n1");
    EXPECT_EQ(nxoParamTreeDelete(tree.get(), "n0"), nxoErrNoSuchEntry);
    EXPECT_EQ(nxoParamTreeDetach(tree.get(), "absent"), nxoErrNoSuchEntry);
}

// Large trees find names through an index: it follows appends, replacements
// and removals (which move later entries up).
TEST(ParamTree, LargeTreesFindEveryNameAfterAppendsAndRemovals)
{
    Tree tree = newTree();
    constexpr int count = 2000;
    const auto name = [](int i) { return "entry " + std::to_string(i); };
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(nxoParamSetInt(tree.get(), name(i).c_str(), i), nxoNoErr);
        ASSERT_EQ(nxoParamTreeFind(tree.get(), name(i).c_str()), i);
    }
    ASSERT_EQ(nxoParamSetInt(tree.get(), name(7).c_str(), -7), nxoNoErr);
    EXPECT_EQ(nxoParamTreeCount(tree.get()), count);
    EXPECT_EQ(nxoParamTreeValueOf(tree.get(), name(7).c_str()), -7);
    ASSERT_EQ(nxoParamTreeDelete(tree.get(), name(10).c_str()), nxoNoErr);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), name(10).c_str()), -1);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), name(9).c_str()), 9);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), name(11).c_str()), 10);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), name(count - 1).c_str()), count - 2);
    ASSERT_EQ(nxoParamSetInt(tree.get(), name(10).c_str(), 10), nxoNoErr);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), name(10).c_str()), count - 1);
    EXPECT_EQ(nxoParamTreeFind(tree.get(), "entry"), -1);
}

TEST(ParamTree, NullTreeAnswersAsEmpty)
{
    EXPECT_EQ(nxoParamTreeCount(nullptr), 0);
    EXPECT_EQ(nxoParamTreeFind(nullptr, "a"), -1);
    EXPECT_EQ(nxoParamExists(nullptr, "a"), 0);
    EXPECT_EQ(nxoParamGetInt(nullptr, "a", 7), 7);
    EXPECT_EQ(nxoParamTreeSet(nullptr, "a", nxoParamInt, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoParamTreeGroup(nullptr, "a"), nullptr);
    Tree tree = newTree();
    EXPECT_EQ(nxoParamTreeSet(tree.get(), "a", 7, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoParamTreeSet(tree.get(), "a", nxoParamString, 0), nxoErrBadArgument);
    EXPECT_EQ(nxoParamTreeCount(tree.get()), 0);
}

// Replaced and deleted groups are freed with everything nested in them;
// AddressSanitizer's leak check sees any that is not.
TEST(ParamTree, ReplacedAndDeletedGroupsAreFreedWhole)
{
    Tree tree = newTree();
    NxoParamTree* group = nxoParamTreeGroup(tree.get(), "g");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(nxoParamTreeGroup(tree.get(), "g"), group); // reused
    NxoParamTree* inner = nxoParamTreeGroup(group, "inner");
    nxoParamSetText(inner, "s", "text");
    nxoParamSetBlob(inner, "b", "xyz", 3);
    ASSERT_EQ(nxoParamTreeSet(tree.get(), "g", nxoParamGroup, reinterpret_cast<NxoParamValue>(group)), nxoNoErr);
    EXPECT_EQ(nxoParamTreeFindGroup(tree.get(), "g"), group); // setting a group to itself keeps it

    nxoParamSetInt(tree.get(), "g", 5); // replaces the group
    EXPECT_EQ(nxoParamTreeFindGroup(tree.get(), "g"), nullptr);
    NxoParamTree* again = nxoParamTreeGroup(tree.get(), "g"); // replaces the integer
    ASSERT_NE(again, nullptr);
    nxoParamTreeGroup(again, "deeper");
    EXPECT_EQ(nxoParamTreeDelete(tree.get(), "g"), nxoNoErr);

    // Detach hands the group over; recursive 0 leaves child groups alone.
    NxoParamTree* kept = nxoParamTreeGroup(tree.get(), "kept");
    NxoParamTree* child = nxoParamTreeGroup(kept, "child");
    nxoParamSetText(child, "x", "y");
    EXPECT_EQ(nxoParamTreeDetach(tree.get(), "kept"), nxoNoErr);
    EXPECT_EQ(nxoParamExists(tree.get(), "kept"), 0);
    nxoParamTreeDispose(kept, 0);
    EXPECT_STREQ(nxoParamGetText(child, "x", nullptr), "y");
    nxoParamTreeDispose(child, 1);
}

TEST(ParamTree, CopyDuplicatesTextsAndBlobsAndGroupsOnlyWhenRecursive)
{
    Tree source = newTree();
    nxoParamSetText(source.get(), "t", "text");
    nxoParamSetBlob(source.get(), "b", "\x01\x00\x02", 3);
    nxoParamSetBool(source.get(), "f", 1);
    nxoParamTreeSet(source.get(), "p", nxoParamPrivate, 1234);
    nxoParamSetInt(nxoParamTreeGroup(source.get(), "g"), "i", 9);

    Tree flat = newTree();
    ASSERT_EQ(nxoParamTreeCopy(source.get(), flat.get(), 0), nxoNoErr);
    EXPECT_EQ(nxoParamTreeCount(flat.get()), 4);
    EXPECT_EQ(nxoParamExists(flat.get(), "g"), 0);

    Tree deep = newTree();
    ASSERT_EQ(nxoParamTreeCopy(source.get(), deep.get(), 1), nxoNoErr);
    EXPECT_NE(nxoParamGetText(deep.get(), "t", nullptr), nxoParamGetText(source.get(), "t", nullptr));
    std::uint32_t length = 0;
    const void* bytes = nxoParamGetBlob(deep.get(), "b", &length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(bytes, "\x01\x00\x02", 3), 0);
    EXPECT_NE(bytes, nxoParamGetBlob(source.get(), "b", nullptr));
    EXPECT_EQ(nxoParamTreeValueOf(deep.get(), "p"), 1234);
    EXPECT_EQ(nxoParamGetInt(nxoParamTreeFindGroup(deep.get(), "g"), "i", 0), 9);
    EXPECT_NE(nxoParamTreeFindGroup(deep.get(), "g"), nxoParamTreeFindGroup(source.get(), "g"));
    EXPECT_EQ(nxoParamTreeCopy(source.get(), nullptr, 1), nxoErrBadArgument);
}

TEST(ParamTree, ForEachStopsAtTheFirstNonZeroResult)
{
    Tree tree = newTree();
    nxoParamSetInt(tree.get(), "a", 1);
    nxoParamSetInt(tree.get(), "b", 2);
    nxoParamSetInt(tree.get(), "c", 3);
    std::vector<std::string> seen;
    const NxoErr err = nxoParamTreeForEach(
        tree.get(),
        [](void* user, const char* name, int, NxoParamValue value) -> NxoErr {
            static_cast<std::vector<std::string>*>(user)->push_back(name);
            return value == 2 ? 42 : 0;
        },
        &seen);
    EXPECT_EQ(err, 42);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

struct BoolCase {
    int type;
    const char* text;
    NxoParamValue raw;
    int expected;
};

TEST(ParamValues, TypedGettersTable)
{
    const BoolCase cases[] = {
        {nxoParamBool, nullptr, 1, 1},     {nxoParamString, "TRUE", 0, 1},   {nxoParamString, "Yes", 0, 1},
        {nxoParamString, "1", 0, 1},       {nxoParamString, "no", 0, 0},     {nxoParamString, "False", 0, 0},
        {nxoParamString, "12", 0, 12},     {nxoParamString, "maybe", 0, -1}, {nxoParamInt, nullptr, 7, 7},
        {nxoParamPrivate, nullptr, 3, -1},
    };
    for (const BoolCase& c : cases) {
        Tree tree = newTree();
        nxoParamTreeSet(tree.get(), "k", c.type, c.text != nullptr ? textValue(c.text) : c.raw);
        EXPECT_EQ(nxoParamGetBool(tree.get(), "k", -1), c.expected) << (c.text ? c.text : "raw");
    }

    Tree tree = newTree();
    nxoParamSetText(tree.get(), "n", " -12 ");
    nxoParamSetText(tree.get(), "big", "99999999999"); // does not fit in 32 bits
    nxoParamSetText(tree.get(), "empty", "");
    nxoParamSetInt(tree.get(), "i", 2);
    nxoParamSetDouble(tree.get(), "d", 0.1);
    EXPECT_EQ(nxoParamGetInt(tree.get(), "n", 0), -12);
    EXPECT_EQ(nxoParamGetInt(tree.get(), "big", 5), 5);
    EXPECT_EQ(nxoParamGetInt(tree.get(), "empty", 5), 5);
    EXPECT_EQ(nxoParamGetDouble(tree.get(), "i", 4.5), 4.5); // an integer entry is no double
    EXPECT_STREQ(nxoParamGetText(tree.get(), "d", nullptr), "0.100000000000000006");
    EXPECT_EQ(nxoParamGetDouble(tree.get(), "d", 0), 0.1);
    // A non-string entry has no text.
    EXPECT_STREQ(nxoParamGetText(tree.get(), "i", "def"), "def");
    EXPECT_EQ(nxoParamGetText(tree.get(), std::string("d"), std::string("x")), "0.100000000000000006");
    EXPECT_EQ(nxoParamGetText(tree.get(), std::string("absent"), std::string("x")), "x");

    char small[4] = "abc";
    EXPECT_EQ(nxoParamGetTextCopy(tree.get(), "d", small, sizeof small, nullptr), nxoErrNoMemory);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(nxoParamGetTextCopy(tree.get(), "absent", small, sizeof small, nullptr), nxoNoErr);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(nxoParamGetTextCopy(tree.get(), "absent", small, sizeof small, "ok"), nxoNoErr);
    EXPECT_STREQ(small, "ok");
}

TEST(ParamValues, DoublesKeepTheirValueInAnyProcessLocale)
{
    CommaLocale comma;
    Tree tree = newTree();
    const double values[3] = {0.5, -1e-300, 12345.678};
    ASSERT_EQ(nxoParamSetIndexedDoubles(tree.get(), 3, values), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "0", nullptr), "0.5");
    double back[4] = {0, 0, 0, 9};
    nxoParamGetIndexedDoubles(tree.get(), 4, back);
    EXPECT_EQ(back[0], 0.5);
    EXPECT_EQ(back[1], -1e-300);
    EXPECT_EQ(back[2], 12345.678);
    EXPECT_EQ(back[3], 9); // absent: the current value stays
}

TEST(ParamValues, NumberLists)
{
    Tree tree = newTree();
    const double three[3] = {1, 2.5, -0.125};
    ASSERT_EQ(nxoParamSetDoubleList(tree.get(), "l", three, 3, 0), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "l", nullptr), "[1, 2.5, -0.125];");
    ASSERT_EQ(nxoParamSetDoubleList(tree.get(), "s", three, 3, 1), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "s", nullptr), "[1.0000, 2.5000, -0.1250];");
    ASSERT_EQ(nxoParamSetDoubleList(tree.get(), "e", nullptr, 0, 0), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "e", nullptr), "[];");
    // Large magnitudes in the short form do not fit a fixed buffer.
    const double huge[2] = {1e300, -1.7e308};
    ASSERT_EQ(nxoParamSetDoubleList(tree.get(), "h", huge, 2, 1), nxoNoErr);
    int count = 2;
    double hugeBack[2] = {};
    EXPECT_EQ(nxoParamGetDoubleList(tree.get(), "h", &count, hugeBack), nxoNoErr);
    EXPECT_EQ(hugeBack[1], -1.7e308);

    std::vector<double> forty(40);
    for (int i = 0; i < 40; ++i)
        forty[i] = i + 0.5;
    EXPECT_EQ(nxoParamSetDoubleList(tree.get(), "f", forty.data(), 40, 0), nxoErrBadArgument);
    std::vector<double> back(40, 99);
    count = 40;
    EXPECT_EQ(nxoParamGetDoubleList(tree.get(), "f", &count, back.data()), nxoErrBadArgument);
    EXPECT_EQ(count, 36);
    EXPECT_EQ(back[35], 35.5);
    EXPECT_EQ(back[36], 0);
    EXPECT_EQ(back[39], 0);
    EXPECT_EQ(nxoParamGetSpectrum(tree.get(), "f", back.data()), nxoNoErr);
    EXPECT_EQ(nxoParamGetSpectrum(tree.get(), "l", back.data()), nxoErrBadArgument);

    count = 3;
    double small[3] = {7, 7, 7};
    EXPECT_EQ(nxoParamGetDoubleList(tree.get(), "e", &count, small), nxoErrBadArgument);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(small[0], 0);
    count = 2; // the array is smaller than the list: only its size is written
    EXPECT_EQ(nxoParamGetDoubleList(tree.get(), "l", &count, small), nxoErrBadArgument);
    EXPECT_EQ(count, 2);
    count = 3;
    EXPECT_EQ(nxoParamGetDoubleList(tree.get(), "absent", &count, small), nxoErrBadArgument);
    EXPECT_EQ(count, 0);

    const std::int32_t ints[2] = {-4, 2147483647};
    ASSERT_EQ(nxoParamSetIntList(tree.get(), "i", ints, 2), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "i", nullptr), "[-4, 2147483647];");
    std::int32_t intsBack[2] = {};
    count = 2;
    EXPECT_EQ(nxoParamGetIntList(tree.get(), "i", &count, intsBack), nxoNoErr);
    EXPECT_EQ(intsBack[1], 2147483647);
}

// "nan", "inf" and numbers beyond the double range read as no number: a
// getter gives its default, a list ends before them.
TEST(ParamValues, NumbersThatAreNotFiniteDoNotRead)
{
    for (const char* text : {"nan", "-NaN", "inf", "-Infinity", "1e999", "-1e999"}) {
        Tree tree = newTree();
        nxoParamSetText(tree.get(), "d", text);
        EXPECT_EQ(nxoParamGetDouble(tree.get(), "d", 2.5), 2.5) << text;
        double value = 2.5;
        EXPECT_FALSE(nxoParamReadDouble(tree.get(), "d", &value)) << text;
        EXPECT_EQ(value, 2.5) << text;
        const std::string list = std::string("[1, ") + text + ", 3];";
        nxoParamSetText(tree.get(), "l", list.c_str());
        double three[3] = {};
        int count = 3;
        EXPECT_EQ(nxoParamGetDoubleList(tree.get(), "l", &count, three), nxoErrBadArgument) << text;
        EXPECT_EQ(count, 1) << text;
    }

    Tree tree = newTree();
    nxoParamSetText(tree.get(), "d", "0.25");
    nxoParamSetInt(tree.get(), "i", 2);
    double value = 7;
    EXPECT_TRUE(nxoParamReadDouble(tree.get(), "absent", &value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(nxoParamReadDouble(tree.get(), "i", &value)); // an integer entry is no double
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(nxoParamReadDouble(tree.get(), "d", &value));
    EXPECT_EQ(value, 0.25);
}

TEST(ParamValues, BlobsAndStringLists)
{
    Tree tree = newTree();
    ASSERT_EQ(nxoParamSetBlob(tree.get(), "b", "", 0), nxoNoErr);
    std::uint32_t length = 9;
    EXPECT_NE(nxoParamGetBlob(tree.get(), "b", &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(nxoParamGetBlob(tree.get(), "absent", &length), nullptr);
    EXPECT_EQ(nxoParamSetBlob(tree.get(), "b", nullptr, 4), nxoErrBadArgument);

    const std::vector<std::string> list{"one", "", "three words"};
    ASSERT_EQ(nxoParamSetStringList(tree.get(), "list", list), nxoNoErr);
    const NxoParamTree* group = nxoParamTreeFindGroup(tree.get(), "list");
    EXPECT_EQ(nxoParamGetInt(group, "VECTORSIZE", 0), 3);
    EXPECT_STREQ(nxoParamGetText(group, "ENTRY2", nullptr), "three words");
    EXPECT_EQ(nxoParamGetStringList(tree.get(), "list"), list);
    EXPECT_TRUE(nxoParamGetStringList(tree.get(), "absent").empty());

    // A size beyond the entries the group holds asks for nothing more.
    NxoParamTree* forged = nxoParamTreeGroup(tree.get(), "forged");
    nxoParamSetInt(forged, "VECTORSIZE", 2147483647);
    nxoParamSetText(forged, "ENTRY1", "b");
    EXPECT_EQ(nxoParamGetStringList(tree.get(), "forged"), (std::vector<std::string>{"", "b"}));
}

} // namespace
