/*
 * Backs fixed blocks directly with malloc and free. A movable block is a heap record holding the
 * data pointer, the size and a lock count, and the handle is the record's address. That address
 * never changes; only the data block inside the record may be reallocated, and only while the lock
 * count is zero.
 */
#include "foundation/NxoMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

// data is allocated separately from the record; size is the size last asked for, which may be
// below the real allocation after a shrink.
struct NxoHandleRecord {
    void* data = nullptr;
    std::size_t size = 0;
    int lockCount = 0;
};

void* nxoAllocPtr(std::size_t size)
{
    // malloc(0) may answer null; a block of zero bytes is still a block.
    return std::malloc(size == 0 ? 1 : size);
}

void nxoFreePtr(void* block)
{
    std::free(block);
}

void nxoBlockMove(const void* source, void* destination, std::size_t count)
{
    if (count == 0 || source == nullptr || destination == nullptr)
        return;
    std::memmove(destination, source, count);
}

NxoHandle nxoAllocHandle(std::size_t size)
{
    auto* record = new (std::nothrow) NxoHandleRecord;
    if (record == nullptr)
        return nullptr;
    record->data = nxoAllocPtr(size);
    if (record->data == nullptr) {
        delete record;
        return nullptr;
    }
    record->size = size;
    return record;
}

void* nxoLockHandle(NxoHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    ++handle->lockCount;
    return handle->data;
}

int nxoUnlockHandle(NxoHandle handle)
{
    if (handle == nullptr)
        return 0;
    // Unlocking does not nest: one call drops every lock, so after two nxoLockHandle calls it
    // returns 2 and leaves the count at 0.
    const int released = handle->lockCount;
    handle->lockCount = 0;
    return released;
}

int nxoHandleLockCount(NxoHandle handle)
{
    return handle == nullptr ? 0 : handle->lockCount;
}

std::size_t nxoHandleSize(NxoHandle handle)
{
    return handle == nullptr ? 0 : handle->size;
}

NxoErr nxoResizeHandle(NxoHandle* handle, std::size_t size)
{
    if (handle == nullptr || *handle == nullptr)
        return nxoErrBadArgument;
    NxoHandleRecord* record = *handle;
    // The allocation keeps its old size; only the recorded size drops, so growing back later still
    // goes through realloc.
    if (size <= record->size) {
        // Shrinking never moves the block, so it is allowed while locked too.
        record->size = size;
        return nxoNoErr;
    }
    if (record->lockCount > 0)
        return nxoErrNoMemory; // a locked block cannot move
    // On failure realloc leaves the old block in place, so the handle stays valid with its old
    // size.
    void* grown = std::realloc(record->data, size);
    if (grown == nullptr)
        return nxoErrNoMemory;
    record->data = grown;
    record->size = size;
    *handle = record;
    return nxoNoErr;
}

void nxoFreeHandle(NxoHandle handle)
{
    if (handle == nullptr)
        return;
    std::free(handle->data);
    // Freed whatever the lock count.
    delete handle;
}
