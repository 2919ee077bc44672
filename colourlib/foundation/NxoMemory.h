// Fixed and movable memory blocks of the colour library.
//
// A fixed block (nxoAllocPtr) never moves. A movable block is known by a
// handle; its address is valid only while it is locked. The receiver of a
// block owns it and frees it with the matching call.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

struct NxoHandleRecord;
using NxoHandle = NxoHandleRecord*;

// Fixed blocks. nxoAllocPtr returns null when memory is exhausted; contents
// are not initialised.
void* nxoAllocPtr(std::size_t size);
void nxoFreePtr(void* block);
// Copies count bytes; the ranges may overlap. The source comes first.
void nxoBlockMove(const void* source, void* destination, std::size_t count);

// Movable blocks.
NxoHandle nxoAllocHandle(std::size_t size);
// Address of the block, valid until nxoUnlockHandle; null for a null handle.
void* nxoLockHandle(NxoHandle handle);
// Releases every lock the block holds; 0 for a null or unlocked handle,
// otherwise the number of locks released.
int nxoUnlockHandle(NxoHandle handle);
// Number of locks the block holds now (0 for a null handle).
int nxoHandleLockCount(NxoHandle handle);
std::size_t nxoHandleSize(NxoHandle handle);
// Resizes the block; the block may move only while unlocked. On success
// *handle is rewritten; 21002 leaves the block and *handle as they were,
// 20003 for a null argument.
NxoErr nxoResizeHandle(NxoHandle* handle, std::size_t size);
void nxoFreeHandle(NxoHandle handle);
