// File specifications: a 1024-byte block (2048 for the UTF-16 twin) that
// names either a disk file by path or a file held in memory. A memory file
// begins with the 32-bit magic 0xFBDCE453, which no UTF-8 or UTF-16 path can.
//
// A memory file refers to data owned by whoever made it (a fixed block or a
// movable one); its size is fixed when it is made and writes never grow it.
#pragma once

#include "foundation/NxoFile.h"
#include "foundation/NxoMemory.h"

#include <cstdint>

constexpr std::uint32_t nxoMemFileMagic = 0xFBDCE453u;
constexpr std::size_t nxoFileSpecSize = 1024;

struct NxoMemFile {
    std::uint32_t magic;
    std::int32_t mode;     // open mode of the last stream opened on it
    std::int32_t size;     // bytes of data
    std::int32_t position; // read/write position
    char name[16];
    NxoFile file;         // the disk file of a stream; none in a specification
    void* data;           // a fixed block, or none
    NxoHandle dataHandle; // a movable block; used instead of data when set
};

struct NxoMemFileW {
    std::uint32_t magic;
    std::int32_t mode;
    std::int32_t size;
    std::int32_t position;
    char16_t name[16];
    NxoFile file;
    void* data;
    NxoHandle dataHandle;
};

union NxoFileSpec {
    char path[nxoFileSpecSize];
    NxoMemFile mem;
};

union NxoFileSpecW {
    char16_t path[nxoFileSpecSize];
    NxoMemFileW mem;
};

static_assert(sizeof(NxoFileSpec) == 1024, "a file specification is copied as a 1024-byte block");
static_assert(sizeof(NxoFileSpecW) == 2048, "a UTF-16 file specification is a 2048-byte block");

bool nxoFileSpecIsMemFile(const NxoFileSpec* spec);
bool nxoFileSpecIsMemFileW(const NxoFileSpecW* spec);
// 1 when spec is given and is not a memory file.
int nxoFileSpecIsPath(const NxoFileSpec* spec);
const char* nxoFileSpecPath(const NxoFileSpec* spec);
// Puts a path into a spec (clearing it first); 20003 for null or a path of
// 1024 bytes or more.
NxoErr nxoFileSpecFromPath(NxoFileSpec* spec, const char* path);
NxoErr nxoFileSpecFromPathW(NxoFileSpecW* spec, const char16_t* path);

void nxoMemFileInit(NxoMemFile* record);
void nxoMemFileInitW(NxoMemFileW* record);
// A memory file over a movable block (size = the block's size) or over a
// fixed block of the given size; 20003 for null arguments or sizes beyond
// 2^31 - 1.
NxoErr nxoMemFileFromHandle(NxoHandle handle, NxoFileSpec* spec);
NxoErr nxoMemFileFromData(void* data, std::size_t size, NxoFileSpec* spec);
NxoErr nxoMemFileFromDataW(void* data, std::size_t size, NxoFileSpecW* spec);

void nxoFileSpecCopy(const NxoFileSpec* source, NxoFileSpec* destination);
void nxoFileSpecCopyW(const NxoFileSpecW* source, NxoFileSpecW* destination);
// The file-name part of a path, or the memory file's name; null for null.
const char* nxoFileSpecName(const NxoFileSpec* spec);
NxoErr nxoFileSpecCopyName(const NxoFileSpec* spec, char* destination, std::size_t size);
// Writes the whole content of a spec to an open file.
NxoErr nxoFileSpecWriteTo(const NxoFileSpec* spec, NxoFile file);
