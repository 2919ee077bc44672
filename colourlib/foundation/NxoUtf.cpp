#include "foundation/NxoUtf.h"

#include <cstdint>

namespace {

// Decodes one code point at p; returns the bytes used, 0 when malformed.
std::size_t decodeUtf8(const unsigned char* p, char32_t* codePoint)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        *codePoint = b0;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, value = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, value = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, value = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) // also stops at the NUL
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

NxoErr nxoUtf8ToUtf16(const char* text, std::u16string* out)
{
    if (text == nullptr || out == nullptr)
        return nxoErrBadArgument;
    out->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t c = 0;
        const std::size_t used = decodeUtf8(p, &c);
        if (used == 0) {
            out->clear();
            return nxoErrPathConversion;
        }
        p += used;
        if (c >= 0x10000) {
            c -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
    }
    return nxoNoErr;
}

NxoErr nxoUtf16ToUtf8(const char16_t* text, std::string* out)
{
    if (text == nullptr || out == nullptr)
        return nxoErrBadArgument;
    out->clear();
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF) {
                out->clear();
                return nxoErrPathConversion;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            out->clear();
            return nxoErrPathConversion;
        }
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (c >> 12)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (c >> 18)));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return nxoNoErr;
}

int nxoIsValidUtf8(const char* text)
{
    if (text == nullptr)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t c = 0;
        const std::size_t used = decodeUtf8(p, &c);
        if (used == 0)
            return 0;
        p += used;
    }
    return 1;
}

std::size_t nxoUtf16Length(const char16_t* text)
{
    std::size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}
