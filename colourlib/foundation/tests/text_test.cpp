/*
 * Unit tests that pin down how the foundation text helpers behave: ASCII-only case folding and
 * comparison, bounded copying and in-place replacement, line-end conversion and line copying,
 * quoted-token scanning and splitting, and the detectors and formatters for text, byte sizes and
 * durations. Each test calls the helpers directly with small fixed buffers, so cut-off and error
 * returns are checked beside normal results.
 */
#include "foundation/NxoMemory.h"
#include "foundation/NxoText.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(TextCompare, NoCaseFoldsOnlyAscii)
{
    EXPECT_EQ(nxoCompareNoCase("ABC", "abc"), 0);
    // The value is pinned to exactly -1, not just any negative result.
    EXPECT_EQ(nxoCompareNoCase("a", "B"), -1);
    EXPECT_NE(nxoCompareNoCase("\xC4", "\xE4"), 0); // bytes above 0x7F unfolded
    EXPECT_GT(nxoCompareNoCase("abc", "ab"), 0);
    EXPECT_EQ(nxoCompareNoCaseN("HELLO world", "hello there", 5), 0);
    // n longer than both texts: stops where they end instead of reading on.
    const char a[] = {'a', 'b', '\0', 'X'};
    const char b[] = {'A', 'B', '\0', 'Y'};
    EXPECT_EQ(nxoCompareNoCaseN(a, b, 4), 0);
    EXPECT_EQ(nxoEqualNoCase("Lab ", "LAB "), 1);
    EXPECT_EQ(nxoEqualNoCase(nullptr, "x"), 0);
    char text[] = "MiXeD 9";
    EXPECT_STREQ(nxoToLowerInPlace(text), "mixed 9");
    EXPECT_STREQ(nxoToUpperInPlace(text), "MIXED 9");
    EXPECT_EQ(nxoToUpperInPlace(nullptr), nullptr);
}

TEST(TextCopy, BoundedCopiesAndReplacements)
{
    char small[4];
    // Three characters plus the terminator just fit the 4-byte buffer. One more character gives a
    // different code, and a null source gives another.
    EXPECT_EQ(nxoCopyBounded("abc", small, sizeof small), 0);
    EXPECT_EQ(nxoCopyBounded("abcd", small, sizeof small), 21002);
    EXPECT_EQ(nxoCopyBounded(nullptr, small, sizeof small), 20003);

    char text[8] = "a-b-c";
    EXPECT_EQ(nxoReplaceFirst(text, sizeof text, "-", "+"), 0);
    EXPECT_STREQ(text, "a+b-c");
    // A longer replacement is allowed: "a+b-c" grows to seven characters, which with the
    // terminator fill the 8-byte buffer exactly.
    EXPECT_EQ(nxoReplaceFirst(text, sizeof text, "-", "123"), 0);
    EXPECT_STREQ(text, "a+b123c");
    EXPECT_EQ(nxoReplaceFirst(text, sizeof text, "b", "xx"), 20003); // would need 9 bytes
    // A replacement that does not fit leaves the buffer as it was.
    EXPECT_STREQ(text, "a+b123c");
    EXPECT_EQ(nxoReplaceFirst(text, sizeof text, "zz", "y"), 20002);
    EXPECT_EQ(nxoReplaceFirst(text, sizeof text, "a", nullptr), 20003);
    EXPECT_EQ(nxoReplaceFirst(nullptr, 0, "a", "b"), 0);

    char out[5];
    // The return value counts removed characters: two spaces and one hyphen.
    EXPECT_EQ(nxoRemoveChars(" -", "a b-c d", out, sizeof out), 3u);
    EXPECT_STREQ(out, "abcd");
    // A long text is cut at the destination, not at a fixed buffer.
    const std::string longText(5000, 'x');
    EXPECT_EQ(nxoRemoveChars("-", longText.c_str(), out, sizeof out), 0u);
    EXPECT_STREQ(out, "xxxx");

    char* copy = nxoDuplicateText("dup");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "dup");
    nxoFreePtr(copy);
    EXPECT_EQ(nxoDuplicateText(nullptr), nullptr);
}

TEST(TextLines, ConvertLineEnds)
{
    char out[32];
    EXPECT_EQ(nxoConvertLineEnds(out, sizeof out, "a\rb\r\n\nc\n\nd", "\r\n"), 0);
    EXPECT_STREQ(out, "a\r\nb\r\nc\r\n\r\nd");
    EXPECT_EQ(nxoConvertLineEnds(out, sizeof out, "a\r\nb", nullptr), 0);
    EXPECT_STREQ(out, "ab");
    char tiny[4];
    // "a\r\nb" needs 5 bytes with its terminator, so the 4-byte buffer fails and is left empty.
    EXPECT_EQ(nxoConvertLineEnds(tiny, sizeof tiny, "a\nb", "\r\n"), 20003);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(nxoConvertLineEnds(nullptr, 0, "a", "\n"), 20003);

    char line[6];
    // A CR ends the line and is kept in the copy. The return value is the number of characters
    // copied.
    EXPECT_EQ(nxoCopyLine("ab\rcd", line, sizeof line), 3u);
    EXPECT_STREQ(line, "ab\r");
    EXPECT_EQ(nxoCopyLine("a\nbcdefg", line, sizeof line), 4u); // LF does not end a line
    EXPECT_STREQ(line, "a\nbc");
    EXPECT_EQ(nxoCopyLine("abc", line, 1), 0u);
    EXPECT_STREQ(line, "");
}

TEST(TextTokens, GetTokenTable)
{
    char token[16];
    std::size_t needed = 0;
    const char* text = "  \"Patch 1\" A1";
    // Leading blanks are skipped and the quotes are stripped. needed includes the terminator: 7 +
    // 1 for "Patch 1".
    const char* p = nxoGetToken(text, token, sizeof token, &needed);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(token, "Patch 1");
    EXPECT_EQ(needed, 8u);
    p = nxoGetToken(p, token, sizeof token, &needed);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(token, "A1");
    EXPECT_EQ(nxoGetToken(p, token, sizeof token, &needed), nullptr);
    EXPECT_EQ(nxoGetToken("  \"\" x", token, sizeof token, &needed), nullptr); // empty quoted token
    EXPECT_STREQ(nxoGetToken("\"open", token, sizeof token, &needed), "");     // runs to the end
    EXPECT_STREQ(token, "open");

    // A token longer than the buffer is cut and terminated; needed says how much.
    char small[4];
    p = nxoGetToken("ABCDEFGH next", small, sizeof small, &needed);
    EXPECT_STREQ(small, "ABC");
    // "ABCDEFGH" needs 8 + 1 bytes. The returned pointer still moves past the whole token and the
    // blank after it.
    EXPECT_EQ(needed, 9u);
    EXPECT_STREQ(p, "next");
}

TEST(TextTokens, NextTokenAndSplit)
{
    char token[5];
    const char* text = " \t\"a b\"cd  rest";
    // With quotes honoured, the quoted part and the adjacent "cd" join into one token. The return
    // value is the offset just past that token.
    std::size_t end = nxoNextToken(text, token, sizeof token, true);
    EXPECT_STREQ(token, "a bc"); // cut at size - 1, rest of the token skipped
    EXPECT_STREQ(text + end, "  rest");
    // With quotes off, the quote is an ordinary character and the token stops at the first blank.
    end = nxoNextToken(text, token, sizeof token, false);
    EXPECT_STREQ(token, "\"a");

    std::size_t count = 0;
    char** tokens = nullptr;
    ASSERT_EQ(nxoSplitTokens(" one \"two three\"\tfour\r\n", &count, &tokens), 0);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(tokens[0], "one");
    EXPECT_STREQ(tokens[1], "two three");
    EXPECT_STREQ(tokens[2], "four");
    nxoFreeTokens(count, tokens);
    ASSERT_EQ(nxoSplitTokens("   ", &count, &tokens), 0);
    EXPECT_EQ(count, 0u);
    nxoFreeTokens(count, tokens);
    EXPECT_EQ(nxoSplitTokens(nullptr, &count, &tokens), 20003);
}

TEST(TextHuman, LooksLikeTextSizesDurations)
{
    const std::vector<unsigned char> zeros(1000, 0);
    const std::vector<unsigned char> high(1000, 0x80);
    // Zero bytes count as text, bytes of 0x80 do not, and an empty range never does.
    EXPECT_EQ(nxoLooksLikeText(zeros.size(), zeros.data()), 1);
    EXPECT_EQ(nxoLooksLikeText(high.size(), high.data()), 0);
    EXPECT_EQ(nxoLooksLikeText(0, zeros.data()), 0);
    std::vector<unsigned char> half(2000, 'a');
    std::fill(half.begin() + 500, half.end(), 0xFF); // only the first 1000 count: exactly half
    EXPECT_EQ(nxoLooksLikeText(half.size(), half.data()), 0);

    char text[32];
    struct SizeCase {
        std::uint64_t bytes;
        const char* text;
    };
    // Units step by 1024 up to T. Above that the T figure keeps growing, so 5 << 50 bytes gives
    // 5120 T.
    const SizeCase sizes[] = {{1023, "1023 B"},       {1536, "1.50 K"},       {5242880, "5.00 M"},
                              {5ull << 30, "5.00 G"}, {5ull << 40, "5.00 T"}, {5ull << 50, "5120.00 T"}};
    for (const SizeCase& c : sizes)
        EXPECT_STREQ(nxoSizeText(c.bytes, text, sizeof text), c.text);
    EXPECT_STREQ(nxoSizeText(1536, text, 4), "");
    {
        // With a CommaLocale in scope, the result must match the one outside this block.
        CommaLocale german;
        EXPECT_STREQ(nxoSizeText(1536, text, sizeof text), "1.50 K");
    }

    // 3725 seconds is 1 h 2 min 5 s. Hours are not limited to two digits, so 360000 s prints as
    // 100 hours.
    EXPECT_STREQ(nxoDurationText(3725, text, sizeof text), "01:02:05");
    EXPECT_STREQ(nxoDurationText(360000, text, sizeof text), "100:00:00");
    // "01:02:05" plus its terminator needs 9 bytes, so an 8-byte buffer gives an empty result.
    EXPECT_STREQ(nxoDurationText(3725, text, 8), "");
    EXPECT_EQ(nxoDurationText(1, nullptr, 0), nullptr);
}

} // namespace
