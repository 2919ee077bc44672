// Path texts: the file-name part, copies into fixed-size buffers, and the
// line end and separator of this platform. A path's file-name part follows
// its last "\" or, without one, its last "/".
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

const char* nxoPathFileName(const char* path);
const char16_t* nxoPathFileNameW(const char16_t* path);
// Copies the file-name part; 20003 for null arguments or when it does not fit.
NxoErr nxoCopyFileName(const char* path, char* destination, std::size_t size);
// Replaces the file-name part of path (a buffer of size bytes) with name;
// 20003 for null arguments or when the result does not fit.
NxoErr nxoReplaceFileName(char* path, std::size_t size, const char* name);
// Copies text into destination; 20003 for null arguments or when it does not fit.
NxoErr nxoStrCopy(char* destination, std::size_t size, const char* text);
const char* nxoLineEnd();
const char* nxoPathSeparator();
