/*
 * Maps between Windows-1252 bytes and UTF-16 units with one 32-entry table for 0x80..0x9F; every
 * other byte equals its code point. The reverse map searches that table first and falls back to
 * the identity ranges. The UTF-8 converter goes through strict UTF-16 first, so malformed input is
 * refused before any byte is produced.
 */
#include "foundation/NxoWindows1252.h"

#include "foundation/NxoUtf.h"

#include <utility>

namespace {

// The characters of 0x80..0x9F; the other bytes are Latin-1.
const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                           0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Strict UTF-16 conversion refuses unpaired surrogates, so a high surrogate here is always
// followed by its low half.
bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

char16_t nxoWindows1252ToUnicode(unsigned char c)
{
    // For example, 0x80 gives high[0]; 0x41 and 0xE9 stay as they are.
    return c >= 0x80 && c <= 0x9F ? high[c - 0x80] : static_cast<char16_t>(c);
}

unsigned char nxoUnicodeToWindows1252(char16_t c)
{
    // The table is searched first so that the undefined bytes, which the table stores as
    // themselves, map back unchanged. For example, 0x8D is found at index 13 and gives 0x80 + 13 =
    // 0x8D.
    for (int i = 0; i < 32; ++i)
        if (high[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    // 0x80..0x9F that are not among the five undefined bytes have other characters.
    return c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? static_cast<unsigned char>(c) : '?';
}

NxoErr nxoUtf8ToWindows1252(const char* text, std::string* out)
{
    if (text == nullptr || out == nullptr)
        return nxoErrBadArgument;
    std::u16string units;
    if (const NxoErr err = nxoUtf8ToUtf16(text, &units))
        return err;
    std::string bytes;
    bytes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A character beyond 16 bits (two units) is one character missing.
        if (isHighSurrogate(units[i])) {
            // Skips the low half, so the pair yields a single '?'.
            ++i;
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(static_cast<char>(nxoUnicodeToWindows1252(units[i])));
    }
    *out = std::move(bytes);
    return nxoNoErr;
}

std::string nxoFileNameAsWindows1252(const char* name)
{
    if (name == nullptr)
        return std::string();
    std::string converted;
    // When the name is not well-formed UTF-8, its bytes are returned unchanged.
    return nxoUtf8ToWindows1252(name, &converted) == nxoNoErr ? converted : std::string(name);
}
