#pragma once

#include <mutex>

namespace CalvoraDevice {

// A lock that the owning thread may take again while it holds it, as the device
// classes re-enter their own guarded code (a chart scan calling helpers that lock).
using CriticalSection = std::recursive_mutex;

// Holds a critical section for the lifetime of the object.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section)
        : mSection(section)
    {
        mSection.lock();
    }
    ~ScopedLock() { mSection.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& mSection;
};

} // namespace CalvoraDevice
