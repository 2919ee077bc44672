// Whole files read into one block: a fixed block with a trailing NUL, or a
// movable block (exactly the file's bytes, or with a trailing NUL).
#pragma once

#include "foundation/NxoFile.h"
#include "foundation/NxoMemory.h"

// From the start of an open file: a fixed block with the content and a NUL
// (size without the NUL); null on any failure.
char* nxoFileReadAll(NxoFile file, std::size_t* size);
char* nxoLoadFile(const char* path, std::size_t* size);
// From the current position, as many bytes as the file's size, into a new
// movable block of exactly that size; 20003, 21002, the size or read result.
NxoErr nxoFileReadToHandle(NxoFile file, NxoHandle* handle);
NxoErr nxoLoadFileHandle(const char* path, NxoHandle* handle);
// The whole content in a movable block with a trailing NUL; 20206 when the
// file cannot be opened. The block and size are handed out whenever the block
// was made, also with a read error.
NxoErr nxoLoadFileToHandle(const char* path, NxoHandle* handle, std::size_t* size);
