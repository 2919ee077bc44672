// Numbers to text and text to numbers, independent of the process locale.
//
// The strict parsers return 1 on success and 0 on failure, write the value
// only on success, and treat blank, TAB, LF and CR as blanks. They never
// modify the text.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

const char* nxoSkipBlanks(const char* text);
// Blanks, decimal digits, blanks, end; the value wraps modulo 2^32.
int nxoParseUnsigned(const char* text, std::uint32_t* value, bool allowEmpty);
// Blanks, one optional sign, then nxoParseUnsigned.
int nxoParseInt(const char* text, std::int32_t* value, bool allowEmpty);
// Digits after a decimal point (first digit weighs 0.1), blanks around.
int nxoParseFraction(const char* digits, double* value, bool allowEmpty);
// [sign][digits][.digits] with blanks around; "." alone and an integer part
// outside the int32 range fail.
int nxoParseDecimal(const char* text, double* value);
// A decimal, optionally followed by e/E and a non-empty integer exponent.
int nxoParseReal(const char* text, double* value);
// Digits "0".."9", "a".."z", "A".."Z" below radix after leading blanks;
// an empty digit text gives 0. The value wraps modulo 2^32.
int nxoParseRadixDigits(const char* text, int radix, std::uint32_t* value);
// base#digits with a base of 2 to 36.
int nxoParseRadixNumber(const char* text, std::uint32_t* value);
// Skips blanks and TABs and one "+", then reads decimal digits; 0 without a
// digit or when the value exceeds 4294967295.
std::uint32_t nxoParseUnsignedClamped(const char* text);

// Enough for any 64-bit value in radix 2 with a sign and the NUL.
constexpr std::size_t nxoIntTextSize = 66;
// Digits "0".."9" then "a".."z"; "-" only in radix 10 for negative values
// (other radixes show the two's complement). Null for a radix outside 2..36,
// a null buffer or a size too small for the text.
char* nxoIntToText(std::int32_t value, char* buffer, std::size_t size, int radix);
char* nxoLongToText(std::int64_t value, char* buffer, std::size_t size, int radix);
char* nxoUnsignedToText(std::uint32_t value, char* buffer, std::size_t size, int radix);
// Decimal digits written backwards ending just before end; returns the first
// character. The caller provides at least 21 bytes before end.
char* nxoUnsignedToDecimal(std::uint64_t value, char* end);
char* nxoSignedToDecimal(std::int64_t value, char* end);

// Reads count numbers one after the other with a scanf format holding one
// float conversion (the caller's, at most 61 characters; "%f" when null),
// each stored widened to double. 20003 when the text runs out, a number does
// not convert, or the format is not a single float conversion.
NxoErr nxoReadFloats(const char* text, const char* format, std::size_t count, double* values);
NxoErr nxoReadFloatsDefault(const char* text, std::size_t count, double* values);
// The same with "%d", each integer truncated to 8 bits.
NxoErr nxoReadBytes(const char* text, std::size_t count, unsigned char* bytes);
// Writes each value with format (one double conversion; "%7.2f" when null)
// without separators; a value beyond 1000000 in magnitude under an "f" format
// is written with "%.2e". Returns count, or 0 (and an empty destination) for a
// bad format or a text that does not fit in size.
std::size_t nxoFormatNumbers(std::size_t count, const double* values, const char* format, char* destination,
                             std::size_t size);
