#include "foundation/NxoByteOrder.h"
#include "foundation/NxoCharSets.h"
#include "foundation/NxoScramble.h"
#include "foundation/NxoWindows1252.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ByteOrder, SwapsAndHost)
{
    EXPECT_EQ(nxoSwap32If(0x11223344u, 1), 0x44332211u);
    EXPECT_EQ(nxoSwap32If(0x11223344u, 0), 0x11223344u);
    EXPECT_EQ(nxoSwap16If(0x1122, 1), 0x2211);
    std::uint32_t v32 = 0xA1B2C3D4u;
    nxoSwap32InPlace(&v32);
    EXPECT_EQ(v32, 0xD4C3B2A1u);
    std::uint16_t v16 = 0xA1B2;
    nxoSwap16InPlace(&v16);
    EXPECT_EQ(v16, 0xB2A1);
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    EXPECT_EQ(nxoHostIsLittleEndian(), first == 1 ? 1 : 0);
}

TEST(CharSets, NarrowWideCopies)
{
    char narrow[8];
    EXPECT_STREQ(nxoWideToNarrow(u"ab\u00e9\u0141", narrow, sizeof narrow), "ab\xE9\x41");
    EXPECT_STREQ(nxoWideToNarrow(nullptr, narrow, sizeof narrow), "");
    EXPECT_EQ(nxoWideToNarrow(u"12345678", narrow, sizeof narrow), nullptr);
    char16_t wide[4];
    EXPECT_EQ(std::u16string(nxoNarrowToWide("a\xE9", wide, 4)), u"a\u00e9");
    EXPECT_EQ(nxoNarrowToWide("abcd", wide, 4), nullptr);
}

TEST(CharSets, MacRomanTablesAreInverseAndKeepEveryByte)
{
    EXPECT_EQ(static_cast<unsigned char>(nxoConvertMacRoman("\xE9", nxoToMacRoman)[0]), 0x8E);
    EXPECT_EQ(static_cast<unsigned char>(nxoConvertMacRoman("\x8E", 0)[0]), 0xE9);
    EXPECT_STREQ(nxoConvertMacRoman("\t\r\n\x1F"
                                    "abc",
                                    nxoToMacRoman),
                 "\t\r\n\x1F"
                 "abc");
    // 0xFF no longer ends the text.
    EXPECT_STREQ(nxoConvertMacRoman("a\xFF"
                                    "b",
                                    nxoToMacRoman),
                 "a\xD8"
                 "b");
    EXPECT_STREQ(nxoConvertMacRoman("a\xFF"
                                    "b",
                                    0),
                 "a\x9D"
                 "b");
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string mac = nxoConvertMacRoman(all.c_str(), nxoToMacRoman);
    ASSERT_EQ(mac.size(), all.size());
    EXPECT_EQ(std::string(nxoConvertMacRoman(mac.c_str(), 0)), all);
}

TEST(CharSets, LongTextsAreNotCutSilently)
{
    const std::string text(3000, 'x');
    nxoLastError = 0;
    EXPECT_EQ(nxoConvertMacRoman(text.c_str(), nxoToMacRoman), nullptr);
    EXPECT_EQ(nxoLastError, 20003);
    EXPECT_NE(nxoConvertMacRoman(std::string(2047, 'x').c_str(), nxoToMacRoman), nullptr);
    std::vector<char> out(3001);
    EXPECT_EQ(nxoConvertMacRomanInto(text.c_str(), nxoToMacRoman, out.data(), out.size()), 0);
    EXPECT_EQ(std::string(out.data()), text);
    EXPECT_EQ(nxoConvertMacRomanInto(text.c_str(), nxoToMacRoman, out.data(), 3000), 20003);
}

TEST(Windows1252, EveryByteHasACharacterThatMapsBack)
{
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(nxoUnicodeToWindows1252(nxoWindows1252ToUnicode(static_cast<unsigned char>(b))), b) << b;
    EXPECT_EQ(nxoWindows1252ToUnicode(0x80), u'\u20AC');
    EXPECT_EQ(nxoWindows1252ToUnicode(0x9F), u'\u0178');
    EXPECT_EQ(nxoWindows1252ToUnicode(0xE9), u'\u00E9');
    // Characters of 0x80..0x9F given to other bytes have no byte of their own.
    EXPECT_EQ(nxoUnicodeToWindows1252(u'\u0080'), '?');
    EXPECT_EQ(nxoUnicodeToWindows1252(u'\u0142'), '?');
}

TEST(Windows1252, Utf8TextsAndFileNames)
{
    const struct {
        const char* utf8;
        NxoErr err;
        const char* windows;  // the conversion's result
        const char* fileName; // what nxoFileNameAsWindows1252 gives
    } cases[] = {
        {"Office Monitor", nxoNoErr, "Office Monitor", "Office Monitor"},
        {u8"\u00C9cran \u20AC", nxoNoErr, "\311cran \200", "\311cran \200"},
        {u8"\u0141\u00F3d\u017A", nxoNoErr, "?\363d?", "?\363d?"},   // letters it lacks
        {u8"a\U0001F5A5b", nxoNoErr, "a?b", "a?b"},                  // beyond 16 bits: one '?'
        {"\351cran", nxoErrPathConversion, "unchanged", "\351cran"}, // already 8-bit
        {"", nxoNoErr, "", ""},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(nxoUtf8ToWindows1252(c.utf8, &out), c.err) << c.utf8;
        EXPECT_EQ(out, c.windows) << c.utf8;
        EXPECT_EQ(nxoFileNameAsWindows1252(c.utf8), c.fileName) << c.utf8;
    }
    std::string out;
    EXPECT_EQ(nxoUtf8ToWindows1252(nullptr, &out), nxoErrBadArgument);
    EXPECT_EQ(nxoUtf8ToWindows1252("x", nullptr), nxoErrBadArgument);
    EXPECT_EQ(nxoFileNameAsWindows1252(nullptr), "");
}

TEST(Scramblers, RoundTripsAndRunningKeys)
{
    std::vector<unsigned char> plain(300);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<unsigned char>(i * 31 + 7);
    using Fn = void (*)(const unsigned char*, unsigned char*, std::size_t);
    struct Scheme {
        void (*resetA)();
        Fn scramble;
        void (*resetB)();
        Fn descramble;
    };
    const Scheme schemes[] = {
        {nxoScrambleReset, nxoScrambleBuffer, nxoDescrambleReset, nxoDescrambleBuffer},
        {nxoChainScrambleReset, nxoChainScrambleBuffer, nxoChainDescrambleReset, nxoChainDescrambleBuffer},
    };
    for (const Scheme& s : schemes) {
        std::vector<unsigned char> scrambled(plain.size()), back(plain.size());
        s.resetA();
        s.scramble(plain.data(), scrambled.data(), 100);
        s.scramble(plain.data() + 100, scrambled.data() + 100, 200); // the key carries over
        EXPECT_NE(scrambled, plain);
        s.resetB();
        s.descramble(scrambled.data(), back.data(), 250);
        s.descramble(scrambled.data() + 250, back.data() + 250, 50);
        EXPECT_EQ(back, plain);
        // Without a reset the next call continues with the running key.
        std::vector<unsigned char> again(10);
        s.resetA();
        s.scramble(plain.data(), again.data(), 10);
        std::vector<unsigned char> later(10);
        s.scramble(plain.data(), later.data(), 10);
        EXPECT_NE(again, later);
    }
}

TEST(Encoders, RandomAndLetters)
{
    // The minimal-standard generator's published check: the 10000th value from 1.
    std::int32_t x = 1;
    for (int i = 0; i < 10000; ++i)
        x = nxoNextRandom(x);
    EXPECT_EQ(x, 1043618065);
    EXPECT_EQ(nxoNextRandom(1), 16807);

    const unsigned char bytes[] = {0x00, 0xFF, 0x3C};
    char text[7];
    ASSERT_EQ(nxoBytesToLetters(bytes, 3, text, sizeof text), 0);
    EXPECT_STREQ(text, "AKPZDW");
    EXPECT_EQ(nxoBytesToLetters(bytes, 3, text, 6), 20003);
    unsigned char back[3];
    std::size_t count = 0;
    ASSERT_EQ(nxoLettersToBytes("AKPZDWQ", back, sizeof back, &count), 0); // a lone letter is ignored
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    EXPECT_EQ(nxoLettersToBytes("ZZ", back, sizeof back, &count), 20003);
    EXPECT_EQ(nxoLettersToBytes("AKAKAKAK", back, sizeof back, &count), 20003);
}

} // namespace
