/*
 * Converts text between UTF-8, UTF-16 and single code points. Decoding goes one code point at a
 * time: nextUtf8 rejects overlong forms, surrogates and values past U+10FFFF, and nextCodePoint
 * joins surrogate pairs. Encoding through appendUtf8 and appendUtf16 turns anything that is not a
 * scalar value into U+FFFD, so their output is always well-formed. The two conversions chain a
 * decoder into the other form's encoder, and OnInvalid picks whether bad input refuses the whole
 * conversion or becomes U+FFFD. The overloads that return a string always replace.
 */
#include "base/utf.h"

namespace hbase {

namespace {

// The Unicode replacement character, U+FFFD, written in place of input that cannot be decoded or
// encoded.
constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c)
{
    // The UTF-16 surrogate halves are not scalar values on their own, so both encoders refuse to
    // write them.
    return c >= 0xD800 && c <= 0xDFFF;
}

// The code point at utf8[i], moving i past it. A malformed sequence answers
// kInvalidCodePoint and moves i past its maximal ill-formed prefix (at least
// one byte): the lead byte, then each continuation byte that could still
// belong to a well-formed sequence.
char32_t nextUtf8(std::string_view utf8, size_t& i)
{
    // Reads each byte as unsigned, so comparisons against 0x80 and above work whether char is
    // signed or not.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    // i moves past the lead before any check, so a bad lead byte consumes exactly one byte.
    const unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong two-byte forms: C0 80 would
    // spell U+0000.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        // E0 80 80 would be a three-byte U+0000. E0 A0 80 is the smallest allowed form, U+0800.
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        // ED A0 80 would decode to U+D800, a surrogate.
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        // F0 90 80 80 is the smallest four-byte value, U+10000.
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        // F4 8F BF BF is U+10FFFF, the largest code point.
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        // Bytes 80 to C1 and F5 to FF can never start a sequence.
        return kInvalidCodePoint;
    }
    for (size_t k = 1; k < length; ++k) {
        // A sequence cut off by the end of the input is invalid, and i stays at the end.
        if (i >= utf8.size())
            return kInvalidCodePoint;
        const unsigned char c = byte(i);
        // Only the second byte has a narrowed range. A rejected byte is not consumed, so the next
        // call starts on it. E2 28 A1 yields invalid (E2 only), then '(' (0x28), then invalid for
        // A1.
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return kInvalidCodePoint;
        // Each continuation byte adds six bits. For C3 A9, value starts at 0x03 and becomes (0x03
        // << 6) | 0x29 = 0xE9.
        value = (value << 6) | (c & 0x3F);
        ++i;
    }
    return value;
}

} // namespace

// The caller must keep i below text.size(). One call consumes one unit, or two for a surrogate
// pair.
char32_t nextCodePoint(std::u16string_view text, size_t& i, OnInvalid onInvalid)
{
    const char32_t c = text[i++];
    // A pair is joined only when a high surrogate is directly followed by a low one.
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    // A lone surrogate consumes only its own unit, so the unit after it is decoded on the next
    // call.
    if (isSurrogate(c))
        return onInvalid == OnInvalid::Replace ? kReplacement : kInvalidCodePoint;
    return c;
}

void appendUtf16(std::u16string& out, char32_t codePoint)
{
    if (codePoint > 0x10FFFF || isSurrogate(codePoint))
        codePoint = kReplacement;
    // Splits the code point into a pair. For 0x1F600 the offset is 0xF600, giving D800 + 0x3D =
    // D83D and DC00 + 0x200 = DE00.
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(codePoint));
    }
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint > 0x10FFFF || isSurrogate(codePoint))
        codePoint = kReplacement;
    // The thresholds pick one to four bytes. 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98 80.
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool utf8ToUtf16(std::string_view utf8, std::u16string& out, OnInvalid onInvalid)
{
    // Clearing first means nothing from earlier calls survives, whether the conversion succeeds or
    // is refused.
    out.clear();
    // Each ill-formed prefix or code point takes at least as many UTF-8 bytes as it yields UTF-16
    // units, so this reserve is an upper bound.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = nextUtf8(utf8, i);
        // On Refuse the first malformed sequence empties out and stops. Otherwise each maximal
        // ill-formed prefix becomes one U+FFFD.
        if (c == kInvalidCodePoint && onInvalid == OnInvalid::Refuse) {
            out.clear();
            return false;
        }
        appendUtf16(out, c == kInvalidCodePoint ? kReplacement : c);
    }
    return true;
}

bool utf16ToUtf8(std::u16string_view utf16, std::string& out, OnInvalid onInvalid)
{
    out.clear();
    // This is only a lower bound, since each non-ASCII code point takes two to four bytes.
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        const char32_t c = nextCodePoint(utf16, i, onInvalid);
        // Lone surrogates arrive here as kInvalidCodePoint only when onInvalid is not Replace.
        if (c == kInvalidCodePoint) {
            out.clear();
            return false;
        }
        appendUtf8(out, c);
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // With Replace the conversion does not refuse bad input, so the result is not checked.
    utf8ToUtf16(utf8, out, OnInvalid::Replace);
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    utf16ToUtf8(utf16, out, OnInvalid::Replace);
    return out;
}

// Stops at the first malformed sequence. Empty input counts as valid.
bool isValidUtf8(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        if (nextUtf8(utf8, i) == kInvalidCodePoint)
            return false;
    }
    return true;
}

} // namespace hbase
