// Disk files opened by UTF-8 path (or its UTF-16 twin), always in binary mode.
//
// Open modes: 1 read, 2 and 3 write (truncate), 4 append and read. Short
// reads and writes are errors (3003, 3004); the bytes moved are still
// reported through done.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

using NxoFile = std::FILE*;

constexpr int nxoModeRead = 1;
constexpr int nxoModeWrite = 2;
constexpr int nxoModeWriteToo = 3;
constexpr int nxoModeAppendRead = 4;

// 20204 for an empty path, a mode outside 1..4 or a failed open; 3001 for a
// path that is not valid UTF-8 (or UTF-16).
NxoErr nxoFileOpen(const char* path, int mode, NxoFile* file);
NxoErr nxoFileOpenW(const char16_t* path, int mode, NxoFile* file);
// Opens the bytes of path as they are; null for another mode or a failure.
NxoFile nxoFileOpenNarrow(const char* path, int mode);
void nxoFileClose(NxoFile file);

NxoErr nxoFileRead(NxoFile file, std::size_t count, std::size_t* done, void* buffer);
NxoErr nxoFileWrite(NxoFile file, std::size_t count, std::size_t* done, const void* data);
// fromStart non-zero: from the beginning; zero: from the current position. 3002 on failure.
NxoErr nxoFileSeek(NxoFile file, std::int64_t offset, int fromStart);
// The size, leaving the position where it was; 3005 when it cannot be had or
// does not fit in 32 bits.
NxoErr nxoFileGetSize(NxoFile file, std::uint32_t* size);
NxoErr nxoFileTell(NxoFile file, std::int64_t* position);
NxoErr nxoFileWriteText(NxoFile file, const char* text);
// printf into the file, numbers in the "C" locale, any length.
NxoErr nxoFilePrintf(NxoFile file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Bytes as lower-case hex pairs, 32 to a line; the column carries over
// between calls. newLineFirst ends a started line first; percentPrefix
// starts each line with "%".
NxoErr nxoFileWriteHex(NxoFile file, std::size_t count, const unsigned char* bytes, bool newLineFirst,
                       bool percentPrefix);
