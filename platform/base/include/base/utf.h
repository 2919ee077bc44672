// Conversion between UTF-8 and UTF-16 (char16_t).
//
// Invalid input is handled one of two ways, chosen by the caller:
// - Replace: every maximal ill-formed subsequence becomes one U+FFFD (the
//   practice the Unicode standard recommends): bad or cut UTF-8 sequences,
//   overlong forms, encoded surrogates and values past U+10FFFF in UTF-8, and
//   unpaired surrogates in UTF-16;
// - Refuse: the conversion fails and the output is left empty.
// A NUL is an ordinary character: the views carry their own length.
#pragma once

#include <string>
#include <string_view>

namespace hbase {

enum class OnInvalid {
    Replace,
    Refuse
};

// True unless the input is invalid under OnInvalid::Refuse.
bool utf8ToUtf16(std::string_view utf8, std::u16string& out, OnInvalid onInvalid);
bool utf16ToUtf8(std::u16string_view utf16, std::string& out, OnInvalid onInvalid);

// The conversions with OnInvalid::Replace.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

bool isValidUtf8(std::string_view utf8);

// The code point at text[i], moving i past it (past both halves of a pair); an
// unpaired surrogate answers U+FFFD when replacing, or 0xFFFFFFFF.
constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
char32_t nextCodePoint(std::u16string_view text, size_t& i, OnInvalid onInvalid = OnInvalid::Replace);
// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf16(std::u16string& out, char32_t codePoint);
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace hbase
