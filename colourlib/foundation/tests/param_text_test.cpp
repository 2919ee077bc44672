/*
 * Tests the text form of parameter trees. A writer turns a tree into "name = value" lines with
 * tab-indented groups, and a reader builds a tree back from such text, from a file or from a
 * movable handle. The helpers written and readText wrap both around std::string, so most tests
 * compare whole texts. Tables fix how values are typed when read, how partial or broken input is
 * handled, and how quoting and escaping work both ways. They also fix the nesting limit
 * nxoParamMaxDepth and how writer or sink errors end the output.
 */
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamTree.h"
#include "foundation/NxoParamValues.h"
#include "param_tree_testutil.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The writer allocates the block and this helper frees it. A null block turns into "<null>", so a
// failed write still compares as a distinct text.
std::string written(const NxoParamTree* tree, NxoErr* err = nullptr)
{
    char* block = nullptr;
    const NxoErr result = nxoParamTreeWriteText(tree, &block);
    if (err != nullptr)
        *err = result;
    std::string text = block != nullptr ? block : "<null>";
    nxoFreePtr(block);
    return text;
}

NxoErr readText(NxoParamTree* tree, const std::string& text)
{
    // Passing the explicit length means the reader does not rely on a terminator; the embedded-NUL
    // case below depends on this.
    return nxoParamTreeReadText(tree, text.data(), text.size());
}

TEST(ParamText, WriterLayoutByteForByte)
{
    Tree tree = newTree();
    nxoParamSetBool(tree.get(), "Enabled", 1);
    nxoParamSetInt(tree.get(), "Count", 12);
    nxoParamSetInt(nxoParamTreeGroup(tree.get(), "Options"), "Level", 2);
    // Entries are written in insertion order, booleans as true or false, integers bare, and group
    // contents indented one tab per level.
    EXPECT_EQ(written(tree.get()), "Enabled = true\nCount = 12\nOptions = {\n\tLevel = 2\n}\n");

    Tree more = newTree();
    // In this tree, names are quoted when they hold a blank, start with #, contain a quote or
    // backslash, are a brace or are empty. Text values are quoted with quote and backslash
    // escaped. The private entry is left out, and the double comes out as quoted text.
    nxoParamSetText(more.get(), "Title", "Proof A");
    nxoParamSetInt(more.get(), "Patch size", -2147483647 - 1);
    nxoParamSetBool(more.get(), "off", 0);
    nxoParamSetText(more.get(), "esc", "say \"hi\" \\ bye");
    nxoParamTreeSet(more.get(), "hidden", nxoParamPrivate, 77);
    nxoParamSetDouble(more.get(), "d", 2);
    NxoParamTree* outer = nxoParamTreeGroup(more.get(), "a");
    nxoParamSetText(nxoParamTreeGroup(outer, "b"), "c", "");
    nxoParamSetText(more.get(), "#tag", "x");
    nxoParamSetText(more.get(), "q\"uote\\", "x");
    nxoParamSetText(more.get(), "}", "x");
    nxoParamSetText(more.get(), "", "x");
    EXPECT_EQ(written(more.get()), "Title = \"Proof A\"\n"
                                   "\"Patch size\" = -2147483648\n"
                                   "off = false\n"
                                   "esc = \"say \\\"hi\\\" \\\\ bye\"\n"
                                   "d = \"2\"\n"
                                   "a = {\n"
                                   "\tb = {\n"
                                   "\t\tc = \"\"\n"
                                   "\t}\n"
                                   "}\n"
                                   "\"#tag\" = \"x\"\n"
                                   "\"q\\\"uote\\\\\" = \"x\"\n"
                                   "\"}\" = \"x\"\n"
                                   "\"\" = \"x\"\n");
}

TEST(ParamText, WrittenTreeReadsBackEqual)
{
    Tree tree = newTree();
    nxoParamSetBool(tree.get(), "Enabled", 1);
    nxoParamSetText(tree.get(), "quoted twelve", "12");
    nxoParamSetText(tree.get(), "brace", "{");
    nxoParamSetText(tree.get(), "lines", "one\r\ntwo\tthree # not a comment");
    nxoParamSetText(tree.get(), "#tag", "x");
    nxoParamSetText(tree.get(), "}", "y");
    nxoParamSetDouble(tree.get(), "double", -0.1);
    const double list[3] = {1, 2, 3};
    nxoParamSetDoubleList(tree.get(), "list", list, 3, 0);
    nxoParamSetStringList(tree.get(), "names", {"a b", "\"c\""});
    NxoParamTree* group = nxoParamTreeGroup(tree.get(), "group");
    nxoParamSetInt(group, "Level", -7);
    nxoParamTreeGroup(group, "empty");
    // The tree mixes values that unquoted would read differently, such as digits, a brace, CR/LF
    // with a tab, and a #. It adds a double, number and string lists, and an empty group.
    const std::string text = written(tree.get());

    Tree back = newTree();
    ASSERT_EQ(readText(back.get(), text), nxoNoErr);
    // Read then written again, the text comes back byte for byte. The checks below show that "12"
    // stays a string and that -0.1 returns exactly as a double from its text form.
    EXPECT_EQ(written(back.get()), text);
    EXPECT_EQ(nxoParamTreeTypeOf(back.get(), "quoted twelve"), nxoParamString);
    EXPECT_STREQ(nxoParamGetText(back.get(), "lines", nullptr), "one\r\ntwo\tthree # not a comment");
    EXPECT_EQ(nxoParamGetDouble(back.get(), "double", 0), -0.1);
    EXPECT_EQ(nxoParamGetStringList(back.get(), "names"), (std::vector<std::string>{"a b", "\"c\""}));
    EXPECT_EQ(nxoParamGetInt(nxoParamTreeFindGroup(back.get(), "group"), "Level", 0), -7);
}

struct ValueCase {
    const char* text;
    int type;
    const char* stringValue; // for strings
    int number;              // for booleans and integers
};

TEST(ParamText, ValueTypesTable)
{
    // Unquoted text becomes an integer only as a whole decimal that fits int32, with an optional
    // sign. It becomes a boolean only for true or false in any letter case; 1.5, 0x10 and yes stay
    // strings. Inside quotes a backslash takes the next character literally, so \x gives x.
    const ValueCase cases[] = {
        {"\"12\"", nxoParamString, "12", 0},
        {"12", nxoParamInt, nullptr, 12},
        {"-0", nxoParamInt, nullptr, 0},
        {"+7", nxoParamInt, nullptr, 7},
        {"1.5", nxoParamString, "1.5", 0},
        {"0x10", nxoParamString, "0x10", 0},
        {"TRUE", nxoParamBool, nullptr, 1},
        {"False", nxoParamBool, nullptr, 0},
        {"yes", nxoParamString, "yes", 0},
        {"99999999999", nxoParamString, "99999999999", 0},
        {"a\"b#c", nxoParamString, "a\"b#c", 0},
        {"\"\"", nxoParamString, "", 0},
        {"\"a\\\\b\\\"c\\x\"", nxoParamString, "a\\b\"cx", 0},
    };
    for (const ValueCase& c : cases) {
        Tree tree = newTree();
        ASSERT_EQ(readText(tree.get(), std::string("v = ") + c.text + "\n"), nxoNoErr) << c.text;
        ASSERT_EQ(nxoParamTreeTypeOf(tree.get(), "v"), c.type) << c.text;
        if (c.type == nxoParamString)
            EXPECT_STREQ(nxoParamGetText(tree.get(), "v", nullptr), c.stringValue) << c.text;
        else
            EXPECT_EQ(nxoParamGetInt(tree.get(), "v", -99), c.number) << c.text;
    }
    Tree tree = newTree();
    // Reading into a used tree adds to it; nxoParamGetBool accepts the string yes as 1.
    readText(tree.get(), "yes = yes\n");
    EXPECT_EQ(nxoParamGetBool(tree.get(), "yes", 0), 1);
    readText(tree.get(), "two = 2\n");
    EXPECT_EQ(nxoParamGetDouble(tree.get(), "two", -1), -1); // an integer entry
}

struct ReadCase {
    const char* name;
    const char* text;
    NxoErr result;
    const char* expected; // the tree written back
};

TEST(ParamText, ReaderTable)
{
    // Incomplete trailing entries, such as an open quote, an escape at the very end or a name
    // without a value, are dropped. A line without = stops with an error and keeps what came
    // before. A top-level } ends the input. A repeated name replaces the value but keeps its first
    // position, and repeated groups merge.
    const ReadCase cases[] = {
        {"last value without line end is kept", "Gain = 5", nxoNoErr, "Gain = 5\n"},
        {"last value with line end", "Gain = 5\n", nxoNoErr, "Gain = 5\n"},
        {"cut-off quoted value is dropped", "a = 1\nb = \"open", nxoNoErr, "a = 1\n"},
        {"cut-off escape is dropped", "b = \"x\\", nxoNoErr, ""},
        {"name without value", "a = 1\nb =", nxoNoErr, "a = 1\n"},
        {"missing equals", "a = 1\nx 5\nb = 2\n", nxoErrEqualsExpected, "a = 1\n"},
        {"quoted equals is still an equals", "a \"=\" 1\n", nxoNoErr, "a = 1\n"},
        {"comments and blanks", "# head\n\t a = 1 # tail\n#end", nxoNoErr, "a = 1\n"},
        {"hash name is a comment", "#x = 1\ny = 2\n", nxoNoErr, "y = 2\n"},
        {"closing brace at the top ends the reading", "a = 1\n}\nb = 2\n", nxoNoErr, "a = 1\n"},
        {"quoted brace is a name", "\"}\" = 1\n", nxoNoErr, "\"}\" = 1\n"},
        {"same name replaces", "a = 1\nb = 2\na = \"x\"\n", nxoNoErr, "a = \"x\"\nb = 2\n"},
        {"group named twice is merged", "g = {\na = 1\n}\ng = {\nb = 2\n}\n", nxoNoErr, "g = {\n\ta = 1\n\tb = 2\n}\n"},
        {"unclosed group keeps its complete entries", "g = {\n a = 1\n b", nxoNoErr, "g = {\n\ta = 1\n}\n"},
        {"CR line ends", "a = 1\r\nb = 2\r", nxoNoErr, "a = 1\nb = 2\n"},
        {"empty input", "", nxoNoErr, ""},
    };
    for (const ReadCase& c : cases) {
        Tree tree = newTree();
        EXPECT_EQ(readText(tree.get(), c.text), c.result) << c.name;
        EXPECT_EQ(written(tree.get()), c.expected) << c.name;
    }
    // A NUL inside the buffer ends the input even after a group.
    const char withNul[] = "g = {\na = 1\n\0}\nb = 2\n";
    Tree tree = newTree();
    // Subtracting one drops the literal's own final terminator, so only the embedded NUL can end
    // the input early.
    EXPECT_EQ(nxoParamTreeReadText(tree.get(), withNul, sizeof withNul - 1), nxoNoErr);
    EXPECT_EQ(written(tree.get()), "g = {\n\ta = 1\n}\n");
}

TEST(ParamText, ReadingTwiceLeavesOneEntryPerName)
{
    ScratchFolder folder;
    Tree tree = newTree();
    nxoParamSetInt(tree.get(), "a", 1);
    nxoParamSetInt(nxoParamTreeGroup(tree.get(), "g"), "b", 2);
    const std::string path = folder.file("params.txt");
    // A file gets the same text as a block.
    ASSERT_EQ(nxoParamTreeWriteFile(tree.get(), path.c_str()), nxoNoErr);
    EXPECT_EQ(readWholeFile(path), "a = 1\ng = {\n\tb = 2\n}\n");

    Tree back = newTree();
    ASSERT_EQ(nxoParamTreeReadFile(back.get(), path.c_str()), nxoNoErr);
    // Reading the same file twice into one tree replaces each entry and merges the group, so the
    // written text is unchanged.
    ASSERT_EQ(nxoParamTreeReadFile(back.get(), path.c_str()), nxoNoErr);
    EXPECT_EQ(written(back.get()), "a = 1\ng = {\n\tb = 2\n}\n");
    // A missing file gives some nonzero status.
    EXPECT_NE(nxoParamTreeReadFile(back.get(), folder.file("absent").c_str()), nxoNoErr);
}

TEST(ParamText, LineMode)
{
    Tree tree = newTree();
    // In line mode the first word is the name and the rest of the line, inner blanks kept, is the
    // text. Quotes, braces and numbers get no special handling, a leading # of the value is
    // removed, and a last line without a line end still counts.
    nxoParamTreeSetLineMode(tree.get(), 1);
    ASSERT_EQ(readText(tree.get(), "Title  Proof A  with blanks\n"
                                   "Quote \"kept\" as is\n"
                                   "Hash #dropped first\n"
                                   "Number 12\n"
                                   "Brace {\n"
                                   "Last no line end"),
              nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "Title", nullptr), "Proof A  with blanks");
    EXPECT_STREQ(nxoParamGetText(tree.get(), "Quote", nullptr), "\"kept\" as is");
    EXPECT_STREQ(nxoParamGetText(tree.get(), "Hash", nullptr), "dropped first");
    EXPECT_EQ(nxoParamTreeTypeOf(tree.get(), "Number"), nxoParamString);
    EXPECT_STREQ(nxoParamGetText(tree.get(), "Brace", nullptr), "{");
    EXPECT_STREQ(nxoParamGetText(tree.get(), "Last", nullptr), "no line end");
    // Written in the ordinary form.
    EXPECT_EQ(written(tree.get()).substr(0, 32), "Title = \"Proof A  with blanks\"\nQ");
}

TEST(ParamText, NestingIsBoundedBothWays)
{
    std::string deep;
    // One level beyond nxoParamMaxDepth is refused by the reader.
    for (int i = 0; i <= nxoParamMaxDepth; ++i)
        deep += "g = {\n";
    Tree tree = newTree();
    EXPECT_EQ(readText(tree.get(), deep), nxoErrBadArgument);

    // The deepest tree that reads also writes.
    std::string limit;
    for (int i = 0; i < nxoParamMaxDepth; ++i)
        limit += "g = {\n";
    limit += "x = 1\n";
    Tree ok = newTree();
    ASSERT_EQ(readText(ok.get(), limit), nxoNoErr);
    // Starting nonzero lets the check show that written stored the writer's status.
    NxoErr err = 1;
    const std::string text = written(ok.get(), &err);
    EXPECT_EQ(err, nxoNoErr);
    EXPECT_NE(text.find("x = 1"), std::string::npos);

    // A tree built deeper in memory is refused by the writer.
    NxoParamTree* at = ok.get();
    // nxoParamTreeGroup builds past the limit in memory; only the writer refuses the result.
    for (int i = 0; i <= nxoParamMaxDepth; ++i)
        at = nxoParamTreeGroup(at, "g");
    nxoParamSetInt(at, "y", 1);
    written(ok.get(), &err);
    EXPECT_EQ(err, nxoErrBadArgument);
}

TEST(ParamText, LongTokensGrowTheirBuffer)
{
    // A 100000-character name and a 300000-character quoted value must both read back whole.
    const std::string name(100000, 'n');
    const std::string value(300000, 'v');
    Tree tree = newTree();
    ASSERT_EQ(readText(tree.get(), name + " = \"" + value + "\"\n"), nxoNoErr);
    EXPECT_EQ(nxoParamGetText(tree.get(), name, std::string()), value);
}

TEST(ParamText, WriterErrorsStopTheText)
{
    Tree tree = newTree();
    nxoParamSetInt(tree.get(), "a", 1);
    nxoParamSetBlob(tree.get(), "blob", "x", 1);
    nxoParamSetInt(tree.get(), "b", 2);
    std::string text;
    // The sink appends each chunk and reports all n bytes as done. Writing stops at the blob entry
    // with nxoErrBadArgument after its name has gone out, so b never appears.
    NxoErr err = nxoParamTreeWriteEntries(
        tree.get(),
        [](void* user, std::size_t n, std::size_t* done, const void* bytes) -> NxoErr {
            static_cast<std::string*>(user)->append(static_cast<const char*>(bytes), n);
            *done = n;
            return nxoNoErr;
        },
        &text);
    EXPECT_EQ(err, nxoErrBadArgument);
    EXPECT_EQ(text, "a = 1\nblob = ");
    char* block = nullptr;
    // The block writer fails the same way and hands back no block.
    EXPECT_EQ(nxoParamTreeWriteText(tree.get(), &block), nxoErrBadArgument);
    EXPECT_EQ(block, nullptr);

    // A sink's error stops the writing and comes back.
    Tree plain = newTree();
    nxoParamSetInt(plain.get(), "a", 1);
    nxoParamSetInt(plain.get(), "b", 2);
    int calls = 0;
    // This sink fails on its third call. The writer returns the sink's code unchanged and makes no
    // further calls.
    err = nxoParamTreeWriteEntries(
        plain.get(),
        [](void* user, std::size_t n, std::size_t* done, const void*) -> NxoErr {
            *done = n;
            return ++*static_cast<int*>(user) == 3 ? 3004 : 0;
        },
        &calls);
    EXPECT_EQ(err, 3004);
    EXPECT_EQ(calls, 3);
}

TEST(ParamText, MovableBlocks)
{
    Tree tree = newTree();
    nxoParamSetText(tree.get(), "name", "value");
    NxoHandle handle = nullptr;
    // The handle comes back unlocked, and while locked its bytes read as a terminated text.
    ASSERT_EQ(nxoParamTreeWriteHandle(tree.get(), &handle), nxoNoErr);
    EXPECT_EQ(nxoHandleLockCount(handle), 0);
    EXPECT_STREQ(static_cast<const char*>(nxoLockHandle(handle)), "name = \"value\"\n");
    nxoUnlockHandle(handle);
    Tree back = newTree();
    // The handle is read like text and stays owned by the caller, who frees it afterwards.
    EXPECT_EQ(nxoParamTreeReadHandle(back.get(), handle), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(back.get(), "name", nullptr), "value");
    nxoFreeHandle(handle);
    EXPECT_EQ(nxoParamTreeReadHandle(back.get(), nullptr), nxoErrBadArgument);
}

} // namespace
