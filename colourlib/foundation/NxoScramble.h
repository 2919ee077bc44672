// Byte scramblers of colour-data files that are not stored as plain text,
// and two small encoders beside them. Each of the four routines keeps its own
// running key across calls until its reset.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

void nxoScrambleReset();
void nxoScrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count);
void nxoDescrambleReset();
void nxoDescrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count);
void nxoChainScrambleReset();
void nxoChainScrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count);
void nxoChainDescrambleReset();
void nxoChainDescrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count);

// Minimal-standard generator: 16807 x mod 2^31 - 1 (Schrage's method),
// result in 1..2147483646.
std::int32_t nxoNextRandom(std::int32_t x);

// Each byte as two capital letters (high half from 'A', low half from 'K');
// 20003 for null arguments or when 2 * count + 1 bytes do not fit in size.
NxoErr nxoBytesToLetters(const unsigned char* bytes, std::size_t count, char* text, std::size_t size);
// Reverses it for each complete pair; 20003 for a letter outside its range or
// more bytes than fit in size.
NxoErr nxoLettersToBytes(const char* text, unsigned char* bytes, std::size_t size, std::size_t* count);
