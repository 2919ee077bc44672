/*
 * Tests hbase's conversions between UTF-8 and UTF-16 under both invalid-input rules. By default
 * each bad sequence becomes U+FFFD, while OnInvalid::Refuse makes the call return false and leave
 * the output empty. Each UTF-8 case carries its replaced form and its validity and runs through
 * utf8ToUtf16, isValidUtf8 and the strict overload. UTF-16 cases cover lone or cut surrogates and
 * a round trip.
 */
#include "base/utf.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string replaced; // what OnInvalid::Replace gives
    // Whether isValidUtf8 accepts the input and the strict conversion succeeds.
    bool valid;
};

TEST(Utf, Utf8ToUtf16ByTheInvalidInputRule)
{
    const Utf8Case cases[] = {
        {"ascii with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00e9\u20ac\U0001F600", true},
        {"lone continuation byte", "a\x80z", u"a\uFFFDz", false},
        {"cut sequence at the end", "a\xE2\x82", u"a\uFFFD", false},
        {"cut sequence before ASCII", "\xE2\x82z", u"\uFFFDz", false},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"invalid lead byte", "\xFF", u"\uFFFD", false},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hbase::utf8ToUtf16(c.utf8), c.replaced);
        EXPECT_EQ(hbase::isValidUtf8(c.utf8), c.valid);
        // Starts non-empty to show that the strict call replaces the output, or clears it on
        // refusal, rather than appending.
        std::u16string strict = u"stale";
        EXPECT_EQ(hbase::utf8ToUtf16(c.utf8, strict, hbase::OnInvalid::Refuse), c.valid);
        EXPECT_EQ(strict, c.valid ? c.replaced : u"");
    }
}

TEST(Utf, Utf16ToUtf8ByTheInvalidInputRule)
{
    const char16_t pair[] = u"\U0001F600";
    EXPECT_EQ(hbase::utf16ToUtf8(pair), "\xF0\x9F\x98\x80");
    const std::u16string loneHigh = {u'a', 0xD800, u'b'};
    const std::u16string loneLow = {0xDC00};
    const std::u16string highAtEnd = {u'a', 0xDBFF};
    for (const std::u16string& bad : {loneHigh, loneLow, highAtEnd}) {
        std::string out = "stale";
        EXPECT_FALSE(hbase::utf16ToUtf8(bad, out, hbase::OnInvalid::Refuse));
        EXPECT_EQ(out, "");
    }
    // Under the default rule only the lone surrogate is replaced; the letters around it stay.
    EXPECT_EQ(hbase::utf16ToUtf8(loneHigh), "a\xEF\xBF\xBD"
                                            "b");
    EXPECT_EQ(hbase::utf8ToUtf16(hbase::utf16ToUtf8(u"Monitor \u00e9 \U0001F600")), u"Monitor \u00e9 \U0001F600");
}

} // namespace
