// Narrow/wide copies and the Mac Roman character set.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

// Keeps the low 8 bits of each UTF-16 unit, up to and including the 0; an
// empty text for a null source; null when the text does not fit in size.
char* nxoWideToNarrow(const char16_t* wide, char* narrow, std::size_t size);
// Bytes to UTF-16 units 0..255; size counts units.
char16_t* nxoNarrowToWide(const char* narrow, char16_t* wide, std::size_t size);

constexpr int nxoToMacRoman = 1; // any other direction: Mac Roman to Windows
// Converts bytes 32..255 through the direction's table (bytes below 32 pass)
// into a process-wide buffer of 2048 bytes that the next call overwrites.
// A text of 2048 bytes or more is not cut silently: null, nxoLastError 20003.
const char* nxoConvertMacRoman(const char* text, int direction);
// The same into the caller's buffer; 20003 for null or when it does not fit.
NxoErr nxoConvertMacRomanInto(const char* text, int direction, char* destination, std::size_t size);
