// Windows-1252 ("WinAnsi"), the 8-bit character set of the narrow texts in
// profiles. Names that come from the file system are UTF-8 and are turned
// into it before they are written as such a text.
#pragma once

#include "foundation/NxoResult.h"

#include <string>

// The character of a byte. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for themselves, so that every byte
// has a character and the mapping can be undone.
char16_t nxoWindows1252ToUnicode(unsigned char c);
// The byte of a character; '?' for one that Windows-1252 lacks.
unsigned char nxoUnicodeToWindows1252(char16_t c);
// Well-formed UTF-8 as Windows-1252, '?' for each character it lacks.
// 20003 for null arguments, 3001 for malformed UTF-8; out is then unchanged.
NxoErr nxoUtf8ToWindows1252(const char* text, std::string* out);
// A file name as Windows-1252: converted when it is well-formed UTF-8; the
// bytes as they are otherwise (an 8-bit name from an older file system).
// Empty for null.
std::string nxoFileNameAsWindows1252(const char* name);
