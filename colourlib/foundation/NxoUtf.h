// Strict conversion between UTF-8 paths and their UTF-16 twins (char16_t).
// Malformed input (bad sequences, overlong forms, surrogates in UTF-8,
// unpaired surrogates in UTF-16) is refused with 3001.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <string>

NxoErr nxoUtf8ToUtf16(const char* text, std::u16string* out);
NxoErr nxoUtf16ToUtf8(const char16_t* text, std::string* out);
// 1 when text is well-formed UTF-8.
int nxoIsValidUtf8(const char* text);
// Units before the terminating 0.
std::size_t nxoUtf16Length(const char16_t* text);
