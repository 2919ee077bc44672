#include "foundation/NxoFileSpec.h"

#include "foundation/NxoPath.h"
#include "foundation/NxoUtf.h"

#include <climits>
#include <cstring>

namespace {

template <typename Spec>
bool isMemFile(const Spec* spec)
{
    if (spec == nullptr)
        return false;
    std::uint32_t first = 0;
    std::memcpy(&first, spec, sizeof first);
    return first == nxoMemFileMagic;
}

template <typename Record>
void initRecord(Record* record)
{
    std::memset(record, 0, sizeof *record);
    record->magic = nxoMemFileMagic;
    record->mode = nxoModeWriteToo;
    const char defaultName[] = "MemFile";
    for (std::size_t i = 0; i < sizeof defaultName; ++i)
        record->name[i] = defaultName[i];
}

template <typename Spec>
NxoErr memFileFromData(void* data, std::size_t size, Spec* spec)
{
    if (data == nullptr || spec == nullptr || size > INT_MAX)
        return nxoErrBadArgument;
    std::memset(spec, 0, sizeof *spec);
    initRecord(&spec->mem);
    spec->mem.data = data;
    spec->mem.size = static_cast<std::int32_t>(size);
    return nxoNoErr;
}

} // namespace

bool nxoFileSpecIsMemFile(const NxoFileSpec* spec)
{
    return isMemFile(spec);
}

bool nxoFileSpecIsMemFileW(const NxoFileSpecW* spec)
{
    return isMemFile(spec);
}

int nxoFileSpecIsPath(const NxoFileSpec* spec)
{
    return spec != nullptr && !isMemFile(spec);
}

const char* nxoFileSpecPath(const NxoFileSpec* spec)
{
    return spec == nullptr ? nullptr : spec->path;
}

NxoErr nxoFileSpecFromPath(NxoFileSpec* spec, const char* path)
{
    if (spec == nullptr || path == nullptr || std::strlen(path) >= nxoFileSpecSize)
        return nxoErrBadArgument;
    std::memset(spec, 0, sizeof *spec);
    return nxoStrCopy(spec->path, sizeof spec->path, path);
}

NxoErr nxoFileSpecFromPathW(NxoFileSpecW* spec, const char16_t* path)
{
    if (spec == nullptr || path == nullptr)
        return nxoErrBadArgument;
    const std::size_t length = nxoUtf16Length(path);
    if (length >= nxoFileSpecSize)
        return nxoErrBadArgument;
    std::memset(spec, 0, sizeof *spec);
    std::memcpy(spec->path, path, length * sizeof(char16_t));
    return nxoNoErr;
}

void nxoMemFileInit(NxoMemFile* record)
{
    if (record != nullptr)
        initRecord(record);
}

void nxoMemFileInitW(NxoMemFileW* record)
{
    if (record != nullptr)
        initRecord(record);
}

NxoErr nxoMemFileFromHandle(NxoHandle handle, NxoFileSpec* spec)
{
    if (handle == nullptr || spec == nullptr || nxoHandleSize(handle) > INT_MAX)
        return nxoErrBadArgument;
    std::memset(spec, 0, sizeof *spec);
    initRecord(&spec->mem);
    spec->mem.dataHandle = handle;
    spec->mem.size = static_cast<std::int32_t>(nxoHandleSize(handle));
    return nxoNoErr;
}

NxoErr nxoMemFileFromData(void* data, std::size_t size, NxoFileSpec* spec)
{
    return memFileFromData(data, size, spec);
}

NxoErr nxoMemFileFromDataW(void* data, std::size_t size, NxoFileSpecW* spec)
{
    return memFileFromData(data, size, spec);
}

void nxoFileSpecCopy(const NxoFileSpec* source, NxoFileSpec* destination)
{
    if (source != nullptr && destination != nullptr)
        std::memmove(destination, source, sizeof *destination);
}

void nxoFileSpecCopyW(const NxoFileSpecW* source, NxoFileSpecW* destination)
{
    if (source != nullptr && destination != nullptr)
        std::memmove(destination, source, sizeof *destination);
}

const char* nxoFileSpecName(const NxoFileSpec* spec)
{
    if (spec == nullptr)
        return nullptr;
    if (isMemFile(spec))
        return spec->mem.name;
    return nxoPathFileName(spec->path);
}

NxoErr nxoFileSpecCopyName(const NxoFileSpec* spec, char* destination, std::size_t size)
{
    if (spec == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    // A memory file's name need not be terminated within its 16 bytes.
    if (isMemFile(spec)) {
        const std::size_t length = strnlen(spec->mem.name, sizeof spec->mem.name);
        if (length >= size)
            return nxoErrBadArgument;
        std::memcpy(destination, spec->mem.name, length);
        destination[length] = '\0';
        return nxoNoErr;
    }
    return nxoStrCopy(destination, size, nxoPathFileName(spec->path));
}

NxoErr nxoFileSpecWriteTo(const NxoFileSpec* spec, NxoFile file)
{
    if (spec == nullptr || file == nullptr)
        return nxoErrBadArgument;
    if (isMemFile(spec)) {
        const NxoMemFile& mem = spec->mem;
        if (mem.dataHandle != nullptr) {
            const NxoErr err =
                nxoFileWrite(file, static_cast<std::size_t>(mem.size), nullptr, nxoLockHandle(mem.dataHandle));
            nxoUnlockHandle(mem.dataHandle);
            return err;
        }
        if (mem.size == 0)
            return nxoNoErr;
        return nxoFileWrite(file, static_cast<std::size_t>(mem.size), nullptr, mem.data);
    }
    NxoFile source = nullptr;
    if (const NxoErr err = nxoFileOpen(spec->path, nxoModeRead, &source))
        return err;
    constexpr std::size_t pieceSize = 32768;
    char* piece = static_cast<char*>(nxoAllocPtr(pieceSize));
    if (piece == nullptr) {
        nxoFileClose(source);
        return nxoErrNoMemory;
    }
    NxoErr err = nxoNoErr;
    for (;;) {
        std::size_t done = 0;
        const NxoErr readErr = nxoFileRead(source, pieceSize, &done, piece);
        if (done > 0)
            err = nxoFileWrite(file, done, nullptr, piece);
        if (err != nxoNoErr || readErr != nxoNoErr)
            break; // a short piece is the end of the file
    }
    nxoFreePtr(piece);
    nxoFileClose(source);
    return err;
}
