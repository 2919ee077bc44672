// Temporary files, made safely: mkstemp creates the file with a unique name
// (prefix "nxo") in the temporary folder ($TMPDIR, else /tmp).
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

// The temporary folder with a trailing "/"; 20001 when it cannot be had or
// is longer than 255 bytes, 20003 when it does not fit in size.
NxoErr nxoGetTempPath(char* buffer, std::size_t size);
// A new empty file's path; 3005 when none can be made or it does not fit in
// size (at most 1024 bytes are ever used).
NxoErr nxoMakeTempFileName(char* destination, std::size_t size);
// The UTF-16 twin; size counts char16_t units.
NxoErr nxoMakeTempFileNameW(char16_t* destination, std::size_t size);
// The folder part of a temporary file name (made and deleted again).
NxoErr nxoGetTempFolder(char* destination, std::size_t size);

// Holds the path of a temporary file and deletes the file when destroyed.
class NxoTempFileSpec {
public:
    NxoTempFileSpec();
    virtual ~NxoTempFileSpec();
    NxoTempFileSpec(const NxoTempFileSpec&) = delete;
    NxoTempFileSpec& operator=(const NxoTempFileSpec&) = delete;

    // Deletes the current file, if any, and makes a new temporary file.
    NxoErr create();
    const char* path() const { return path_; }

private:
    char path_[1024];
};
