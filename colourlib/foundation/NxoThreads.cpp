/*
 * Wraps POSIX threads and mutexes behind one handle type, NxoSyncHandle, whose isThread flag
 * decides whether nxoWait joins a thread or locks a mutex. nxoStartThread passes the function and
 * argument in a block that threadMain copies and frees. Without a handle out-parameter, the thread
 * is detached. Mutexes are recursive and robust, so their owner may lock again and a lock left by
 * an ended thread is recovered. Timed waits turn milliseconds into an absolute CLOCK_REALTIME
 * deadline, and handles are freed by nxoCloseHandle.
 */
#include "foundation/NxoThreads.h"

#include "foundation/NxoMemory.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <new>

struct NxoSyncHandle {
    bool isThread = false;
    pthread_t thread{};
    // Set after a successful join, so later waits report signalled without joining the same thread
    // again.
    bool joined = false;
    // Initialised only for mutex handles.
    pthread_mutex_t mutex;
};

namespace {

struct ThreadStart {
    NxoThreadFunction function;
    void* argument;
};

void* threadMain(void* block)
{
    // The pair is freed before the call, so a thread that never returns leaks nothing.
    const ThreadStart start = *static_cast<ThreadStart*>(block);
    nxoFreePtr(block);
    start.function(start.argument);
    return nullptr;
}

// The timed pthread calls want an absolute CLOCK_REALTIME time. A carry keeps tv_nsec below one
// second, so 10.900 s plus 250 ms becomes 11.150 s.
timespec deadlineAfter(std::uint32_t milliseconds)
{
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    return deadline;
}

int waitThread(NxoSyncHandle* handle, std::uint32_t milliseconds)
{
    if (handle->joined)
        return nxoWaitSignalled;
    int err;
    if (milliseconds == nxoWaitInfinite) {
        err = pthread_join(handle->thread, nullptr);
    } else {
        const timespec deadline = deadlineAfter(milliseconds);
        err = pthread_timedjoin_np(handle->thread, nullptr, &deadline);
    }
    // Either code means the thread is still running.
    if (err == ETIMEDOUT || err == EBUSY)
        return nxoWaitTimedOut;
    if (err != 0)
        return nxoErrnoToCode(err);
    handle->joined = true;
    return nxoWaitSignalled;
}

int waitMutex(NxoSyncHandle* handle, std::uint32_t milliseconds)
{
    int err;
    if (milliseconds == nxoWaitInfinite) {
        err = pthread_mutex_lock(&handle->mutex);
    } else {
        const timespec deadline = deadlineAfter(milliseconds);
        err = pthread_mutex_timedlock(&handle->mutex, &deadline);
    }
    if (err == EOWNERDEAD) {
        // The previous owner ended while holding it: the mutex is ours now.
        pthread_mutex_consistent(&handle->mutex);
        // A timed wait that inherits the lock reports abandoned. An infinite wait reports
        // signalled.
        return milliseconds == nxoWaitInfinite ? nxoWaitSignalled : nxoWaitAbandoned;
    }
    if (err == ETIMEDOUT)
        return nxoWaitTimedOut;
    if (err != 0)
        return nxoErrnoToCode(err);
    return nxoWaitSignalled;
}

} // namespace

NxoErr nxoStartThread(NxoThreadFunction function, void* argument, NxoSyncHandle** thread)
{
    if (thread != nullptr)
        *thread = nullptr;
    if (function == nullptr)
        return nxoErrBadArgument;
    auto* start = static_cast<ThreadStart*>(nxoAllocPtr(sizeof(ThreadStart)));
    // With no out-parameter, no handle is made and the thread is detached below.
    NxoSyncHandle* handle = thread != nullptr ? new (std::nothrow) NxoSyncHandle : nullptr;
    if (start == nullptr || (thread != nullptr && handle == nullptr)) {
        nxoFreePtr(start);
        delete handle;
        return nxoErrNoMemory;
    }
    *start = {function, argument};
    pthread_t id;
    const int err = pthread_create(&id, nullptr, threadMain, start);
    if (err != 0) {
        // The thread never started, so the block would otherwise never be freed.
        nxoFreePtr(start);
        delete handle;
        return nxoErrnoToCode(err);
    }
    if (handle == nullptr) {
        pthread_detach(id);
        return nxoNoErr;
    }
    handle->isThread = true;
    handle->thread = id;
    *thread = handle;
    return nxoNoErr;
}

NxoSyncHandle* nxoCreateMutex(bool initialOwner)
{
    auto* handle = new (std::nothrow) NxoSyncHandle;
    if (handle == nullptr)
        return nullptr;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int err = pthread_mutex_init(&handle->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (err != 0) {
        delete handle;
        return nullptr;
    }
    if (initialOwner)
        pthread_mutex_lock(&handle->mutex);
    return handle;
}

NxoErr nxoReleaseMutex(NxoSyncHandle* mutex)
{
    // A thread handle has no mutex to release.
    if (mutex == nullptr || mutex->isThread)
        return nxoErrOSService;
    return pthread_mutex_unlock(&mutex->mutex) == 0 ? nxoNoErr : nxoErrOSService;
}

NxoErr nxoCloseHandle(NxoSyncHandle* handle)
{
    if (handle == nullptr)
        return nxoErrOSService;
    if (handle->isThread) {
        if (!handle->joined)
            pthread_detach(handle->thread);
        delete handle;
        return nxoNoErr;
    }
    // Release what the calling thread holds; a mutex held elsewhere stays.
    while (pthread_mutex_unlock(&handle->mutex) == 0) {
    }
    const int err = pthread_mutex_trylock(&handle->mutex);
    // Another thread still holds the mutex, so the handle stays alive and open.
    if (err != 0 && err != EOWNERDEAD)
        return nxoErrOSService;
    pthread_mutex_unlock(&handle->mutex);
    pthread_mutex_destroy(&handle->mutex);
    delete handle;
    return nxoNoErr;
}

int nxoWait(NxoSyncHandle* handle, std::uint32_t milliseconds)
{
    if (handle == nullptr)
        return nxoErrBadArgument;
    return handle->isThread ? waitThread(handle, milliseconds) : waitMutex(handle, milliseconds);
}

NxoErr nxoWaitForever(NxoSyncHandle* handle)
{
    const int result = nxoWait(handle, nxoWaitInfinite);
    // Only signalled becomes nxoNoErr; any other result is passed on as an error code.
    return result == nxoWaitSignalled ? nxoNoErr : static_cast<NxoErr>(result);
}
