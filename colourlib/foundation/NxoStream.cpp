#include "foundation/NxoStream.h"

#include <cstdint>
#include <cstring>

namespace {

bool validMode(int mode)
{
    return mode >= nxoModeRead && mode <= nxoModeAppendRead;
}

NxoStream* newStream()
{
    auto* stream = static_cast<NxoStream*>(nxoAllocPtr(sizeof(NxoStream)));
    if (stream != nullptr)
        nxoMemFileInit(&stream->record);
    return stream;
}

// Copies a UTF-16 memory-file record into a stream record (the name is
// carried over as far as it is plain ASCII).
void copyRecordW(const NxoMemFileW& from, NxoMemFile* to)
{
    to->magic = from.magic;
    to->mode = from.mode;
    to->size = from.size;
    to->position = from.position;
    for (std::size_t i = 0; i < sizeof to->name; ++i)
        to->name[i] = from.name[i] < 0x80 ? static_cast<char>(from.name[i]) : '?';
    to->name[sizeof to->name - 1] = '\0';
    to->file = nullptr;
    to->data = from.data;
    to->dataHandle = from.dataHandle;
}

unsigned char* lockData(const NxoMemFile& record)
{
    if (record.dataHandle != nullptr)
        return static_cast<unsigned char*>(nxoLockHandle(record.dataHandle));
    return static_cast<unsigned char*>(record.data);
}

void unlockData(const NxoMemFile& record)
{
    if (record.dataHandle != nullptr)
        nxoUnlockHandle(record.dataHandle);
}

std::size_t bytesLeft(const NxoMemFile& record)
{
    if (record.position < 0 || record.position >= record.size)
        return 0;
    return static_cast<std::size_t>(record.size - record.position);
}

// Opens a stream on a spec or its UTF-16 twin: a memory file receives the
// mode and is copied into the stream, a path is opened as a disk file.
template <typename Spec, typename IsMemFile, typename CopyRecord, typename OpenPath>
NxoErr openStream(Spec* spec, int mode, NxoStream** stream, IsMemFile isMemFile, CopyRecord copyRecord,
                  OpenPath openPath)
{
    if (stream == nullptr)
        return nxoErrBadArgument;
    *stream = nullptr;
    if (spec == nullptr)
        return nxoErrBadArgument;
    NxoStream* made = newStream();
    if (made == nullptr)
        return nxoErrNoMemory;
    NxoErr err = nxoNoErr;
    if (isMemFile(spec)) {
        if (validMode(mode)) {
            spec->mem.mode = mode;
            copyRecord(spec->mem, &made->record);
        } else {
            err = nxoErrOpenFailed;
        }
    } else {
        err = openPath(*spec, mode, &made->record.file);
    }
    if (err != nxoNoErr) {
        nxoFreePtr(made);
        return err;
    }
    *stream = made;
    return nxoNoErr;
}

} // namespace

NxoErr nxoStreamOpen(NxoFileSpec* spec, int mode, NxoStream** stream)
{
    return openStream(
        spec, mode, stream, nxoFileSpecIsMemFile,
        [](const NxoMemFile& from, NxoMemFile* to) {
            *to = from;
            to->file = nullptr;
        },
        [](const NxoFileSpec& from, int openMode, NxoFile* file) { return nxoFileOpen(from.path, openMode, file); });
}

NxoErr nxoStreamOpenW(NxoFileSpecW* spec, int mode, NxoStream** stream)
{
    return openStream(spec, mode, stream, nxoFileSpecIsMemFileW, copyRecordW,
                      [](const NxoFileSpecW& from, int openMode, NxoFile* file) {
                          // The path need not be terminated within the block's 1024 units.
                          char16_t path[nxoFileSpecSize + 1] = {};
                          std::memcpy(path, from.path, sizeof from.path);
                          return nxoFileOpenW(path, openMode, file);
                      });
}

void nxoStreamClose(NxoStream* stream)
{
    if (stream == nullptr)
        return;
    nxoFileClose(stream->record.file);
    nxoFreePtr(stream);
}

int nxoStreamIsDiskFile(const NxoStream* stream)
{
    return stream != nullptr && stream->record.file != nullptr;
}

NxoErr nxoStreamRead(NxoStream* stream, std::size_t count, std::size_t* done, void* buffer)
{
    if (done != nullptr)
        *done = 0;
    if (stream == nullptr)
        return nxoErrBadArgument;
    NxoMemFile& record = stream->record;
    if (record.file != nullptr)
        return nxoFileRead(record.file, count, done, buffer);
    if (record.mode == nxoModeWrite)
        return nxoErrStreamDirection;
    const std::size_t left = bytesLeft(record);
    const std::size_t n = count < left ? count : left;
    if (n > 0) {
        if (buffer == nullptr)
            return nxoErrBadArgument;
        unsigned char* data = lockData(record);
        if (data == nullptr) {
            unlockData(record);
            return nxoErrBadArgument;
        }
        std::memcpy(buffer, data + record.position, n);
        unlockData(record);
        record.position += static_cast<std::int32_t>(n);
    }
    if (done != nullptr)
        *done = n;
    return n < count ? nxoErrShortRead : nxoNoErr;
}

NxoErr nxoStreamWrite(NxoStream* stream, std::size_t count, std::size_t* done, const void* data)
{
    if (done != nullptr)
        *done = 0;
    if (stream == nullptr)
        return nxoErrBadArgument;
    NxoMemFile& record = stream->record;
    if (record.file != nullptr)
        return nxoFileWrite(record.file, count, done, data);
    if (record.mode == nxoModeRead)
        return nxoErrStreamDirection;
    if (count > bytesLeft(record))
        return nxoErrShortWrite;
    if (count > 0) {
        unsigned char* target = lockData(record);
        if (target == nullptr || data == nullptr) {
            unlockData(record);
            return nxoErrBadArgument;
        }
        std::memcpy(target + record.position, data, count);
        unlockData(record);
        record.position += static_cast<std::int32_t>(count);
    }
    if (done != nullptr)
        *done = count;
    return nxoNoErr;
}

NxoErr nxoStreamSeek(NxoStream* stream, std::int64_t offset, int fromStart)
{
    if (stream == nullptr)
        return nxoErrBadArgument;
    NxoMemFile& record = stream->record;
    if (record.file != nullptr)
        return nxoFileSeek(record.file, offset, fromStart);
    if (offset < -INT32_MAX || offset > INT32_MAX)
        return nxoErrSeek;
    const std::int64_t target = fromStart ? offset : record.position + offset;
    if (target < 0 || target > record.size)
        return nxoErrSeek;
    record.position = static_cast<std::int32_t>(target);
    return nxoNoErr;
}

NxoErr nxoStreamSize(NxoStream* stream, std::uint32_t* size)
{
    if (stream == nullptr || size == nullptr)
        return nxoErrBadArgument;
    if (stream->record.file != nullptr)
        return nxoFileGetSize(stream->record.file, size);
    *size = static_cast<std::uint32_t>(stream->record.size);
    return nxoNoErr;
}

NxoErr nxoStreamTell(NxoStream* stream, std::int64_t* position)
{
    if (stream == nullptr || position == nullptr)
        return nxoErrBadArgument;
    if (stream->record.file != nullptr)
        return nxoFileTell(stream->record.file, position);
    *position = stream->record.position;
    return nxoNoErr;
}
