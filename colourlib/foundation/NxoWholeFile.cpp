/*
 * Reads a whole file into one memory block: either a fixed block from nxoAllocPtr with a NUL
 * appended, or a movable block from nxoAllocHandle. The path-taking functions open the file for
 * reading, hand it to a file-taking function and close it on every path after a successful open.
 * nxoLoadFileToHandle does its own sequence, so it can hand out the block and size even after a
 * failed read.
 */
#include "foundation/NxoWholeFile.h"

#include <cstring>

char* nxoFileReadAll(NxoFile file, std::size_t* size)
{
    std::uint32_t length = 0;
    // Rewinds before measuring, so the whole file is read wherever the caller left the position.
    if (file == nullptr || nxoFileSeek(file, 0, 1) != nxoNoErr || nxoFileGetSize(file, &length) != nxoNoErr)
        return nullptr;
    // One extra byte holds the NUL. The cast to size_t stops a length of 0xFFFFFFFF from wrapping
    // to 0 in 32-bit arithmetic.
    char* block = static_cast<char*>(nxoAllocPtr(std::size_t(length) + 1));
    if (block == nullptr)
        return nullptr;
    // After a failed read the block is freed and nothing is handed out, so the caller gets only
    // null.
    if (nxoFileRead(file, length, nullptr, block) != nxoNoErr) {
        nxoFreePtr(block);
        return nullptr;
    }
    block[length] = '\0';
    if (size != nullptr)
        *size = length;
    return block;
}

char* nxoLoadFile(const char* path, std::size_t* size)
{
    NxoFile file = nullptr;
    if (path == nullptr || nxoFileOpen(path, nxoModeRead, &file) != nxoNoErr)
        return nullptr;
    char* block = nxoFileReadAll(file, size);
    nxoFileClose(file);
    return block;
}

NxoErr nxoFileReadToHandle(NxoFile file, NxoHandle* handle)
{
    if (file == nullptr || handle == nullptr)
        return nxoErrBadArgument;
    *handle = nullptr;
    std::uint32_t length = 0;
    if (const NxoErr err = nxoFileGetSize(file, &length))
        return err;
    // There is no room for a NUL here: the block is exactly the file's size.
    NxoHandle block = nxoAllocHandle(length);
    if (block == nullptr)
        return nxoErrNoMemory;
    // The handle stays locked only for the read. It is unlocked before the error check, so a block
    // that is then freed is never left locked.
    const NxoErr err = nxoFileRead(file, length, nullptr, nxoLockHandle(block));
    nxoUnlockHandle(block);
    if (err != nxoNoErr) {
        nxoFreeHandle(block);
        return err;
    }
    *handle = block;
    return nxoNoErr;
}

NxoErr nxoLoadFileHandle(const char* path, NxoHandle* handle)
{
    if (handle == nullptr)
        return nxoErrBadArgument;
    *handle = nullptr;
    NxoFile file = nullptr;
    if (const NxoErr err = nxoFileOpen(path, nxoModeRead, &file))
        return err;
    const NxoErr err = nxoFileReadToHandle(file, handle);
    nxoFileClose(file);
    return err;
}

NxoErr nxoLoadFileToHandle(const char* path, NxoHandle* handle, std::size_t* size)
{
    if (handle == nullptr)
        return nxoErrBadArgument;
    *handle = nullptr;
    NxoFile file = nullptr;
    // Every open failure is reported as a missing resource, not as the open's own error code.
    if (nxoFileOpen(path, nxoModeRead, &file) != nxoNoErr)
        return nxoErrResourceMissing;
    std::uint32_t length = 0;
    NxoErr err = nxoFileGetSize(file, &length);
    if (err == nxoNoErr) {
        NxoHandle block = nxoAllocHandle(std::size_t(length) + 1);
        if (block == nullptr) {
            err = nxoErrNoMemory;
        } else {
            char* bytes = static_cast<char*>(nxoLockHandle(block));
            std::memset(bytes, 0, std::size_t(length) + 1); // a short read leaves no stale bytes
            err = nxoFileRead(file, length, nullptr, bytes);
            // The terminator is written even when the read failed, and the block is still handed
            // out below.
            bytes[length] = '\0';
            nxoUnlockHandle(block);
            *handle = block;
            if (size != nullptr)
                *size = length;
        }
    }
    nxoFileClose(file);
    return err;
}
