// Threads, an unnamed robust mutex and waits on either. The library itself
// runs on one thread; these serve callers that need a worker.
//
// A mutex is recursive (its owner may take it again) and robust: when its
// owner thread ends without releasing it, the next wait gets it "abandoned".
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

struct NxoSyncHandle;
using NxoThreadFunction = void (*)(void* argument);

// Wait results.
constexpr int nxoWaitSignalled = 1; // the thread ended, or the mutex was taken
constexpr int nxoWaitAbandoned = 2; // the mutex was taken from an ended owner
constexpr int nxoWaitTimedOut = 4;
constexpr std::uint32_t nxoWaitInfinite = 0xFFFFFFFFu;

// Starts function(argument) on a new thread; the handle is returned when
// thread is not null (close it with nxoCloseHandle). 21002 out of memory,
// -errno when the thread cannot be made.
NxoErr nxoStartThread(NxoThreadFunction function, void* argument, NxoSyncHandle** thread);
// An unnamed mutex, taken by the calling thread when initialOwner is set;
// null when it cannot be made.
NxoSyncHandle* nxoCreateMutex(bool initialOwner);
// 0, or 20001 when the calling thread does not hold the mutex.
NxoErr nxoReleaseMutex(NxoSyncHandle* mutex);
// 0, or 20001 for a null handle or a mutex another thread still holds.
NxoErr nxoCloseHandle(NxoSyncHandle* handle);
// 1 signalled, 2 abandoned, 4 timed out; otherwise -errno or 20003. An
// abandoned mutex in an unlimited wait is taken and reported signalled.
int nxoWait(NxoSyncHandle* handle, std::uint32_t milliseconds);
// 0 after an unlimited wait.
NxoErr nxoWaitForever(NxoSyncHandle* handle);
