// Small utilities on NUL-terminated 8-bit texts: ASCII-only case folding,
// bounded copies, tokens and lines of the library's text formats, line-end
// rewriting, a plain-text test and short texts for sizes and durations.
//
// Every function that writes into a caller's buffer takes its size and never
// writes past it.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

// Comparison folding only 'A'..'Z'; the difference of the first differing
// folded bytes, 0 when both end together.
int nxoCompareNoCase(const char* a, const char* b);
// The same over at most n characters; stops where both texts end.
int nxoCompareNoCaseN(const char* a, const char* b, std::size_t n);
// 1 when both texts are given and equal ignoring ASCII case.
int nxoEqualNoCase(const char* a, const char* b);
char* nxoToLowerInPlace(char* text);
char* nxoToUpperInPlace(char* text);

// Copies text when it is shorter than size: 0, 21002 when it does not fit,
// 20003 for a null argument.
NxoErr nxoCopyBounded(const char* text, char* destination, std::size_t size);
// A copy in a fixed block (nxoFreePtr); null for null or out of memory.
char* nxoDuplicateText(const char* text);
void nxoReplaceChar(char* text, char from, char to);
// Replaces the first occurrence of pattern in text (a buffer of size bytes):
// 0 (also for a null text or pattern), 20003 for a null replacement or when
// the result would not fit, 20002 when the pattern does not occur.
NxoErr nxoReplaceFirst(char* text, std::size_t size, const char* pattern, const char* replacement);
// Copies text without the bytes of set, at most size - 1 bytes, always
// terminated; returns the number of bytes dropped.
std::size_t nxoRemoveChars(const char* set, const char* text, char* destination, std::size_t size);
// Copies text rewriting line ends (see NxoLineEnds.h); a null lineEnd drops
// CR and LF. 20003 for a null destination or text or when the result does
// not fit in size.
NxoErr nxoConvertLineEnds(char* destination, std::size_t size, const char* text, const char* lineEnd);

// Token up to the next TAB, LF, CR or blank after skipping them; with quotes
// a double quote toggles quoted mode and is not copied. At most size - 1
// bytes are copied (the rest of the token is skipped); the token is always
// terminated. Returns the index just after the token.
std::size_t nxoNextToken(const char* text, char* token, std::size_t size, bool quotes);
// Token of the chart and parameter texts: a quoted token runs to the next
// double quote, any other to the next blank/TAB/LF/CR (the separator is
// consumed). needed receives the token length + 1; the token is copied cut to
// size - 1 bytes and terminated. Returns the position after the token, or null
// when there is none (an empty quoted token counts as none).
const char* nxoGetToken(const char* text, char* buffer, std::size_t size, std::size_t* needed);
// Every nxoGetToken token in its own fixed block, in an array of fixed block
// pointers; free with nxoFreeTokens. 20003 for null arguments, 21002 out of memory.
NxoErr nxoSplitTokens(const char* text, std::size_t* count, char*** array);
void nxoFreeTokens(std::size_t count, char** array);
// Copies up to the first CR (at most size - 2 bytes), that CR when reached,
// then a NUL. Returns the bytes copied including the CR.
std::size_t nxoCopyLine(const char* text, char* destination, std::size_t size);

// 1 when more than half of the first min(count, 1000) bytes are text bytes
// (0x20..0x7A, CR, LF, TAB or 0).
int nxoLooksLikeText(std::size_t count, const unsigned char* bytes);
// "1023 B", "1.50 K", "5.00 M"...; an empty text when it does not fit.
char* nxoSizeText(std::uint64_t bytes, char* buffer, std::size_t size);
// "hh:mm:ss" (hours may have more digits); null for a null destination,
// an empty text when it does not fit.
char* nxoDurationText(std::uint32_t seconds, char* destination, std::size_t size);
