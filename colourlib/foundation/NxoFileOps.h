// File management on POSIX calls: existence, delete, move, copy, size,
// empty files and the can-I-write test. Errors of system calls are -errno
// (see NxoResult.h), unless a function says otherwise.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

// 1 when a file, folder or link of that name exists.
int nxoFileExists(const char* path);
// Deletes a file (a read-only file too); tries twice.
NxoErr nxoDeleteFile(const char* path);
// Moves with replacement of an existing destination; across file systems the
// file is copied (synced to disk) and then the source deleted. A failed copy
// leaves the source in place.
NxoErr nxoMoveFile(const char* source, const char* destination);
// Copies without overwriting an existing destination: 0, 21205 (access
// denied) or 21201 (any other failure, an existing destination included).
NxoErr nxoCopyFile(const char* source, const char* destination);
// 3005 (size 0) when the size needs more than 32 bits.
NxoErr nxoGetFileSize(const char* path, std::uint32_t* size);
// Creates or empties a file; 20204 when that fails.
NxoErr nxoCreateEmptyFile(const char* path);
// 1 when the file can be opened for appending; a file made by the test is
// deleted again.
int nxoCanWriteFile(const char* path);
