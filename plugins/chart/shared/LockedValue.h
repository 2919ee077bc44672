#pragma once

// A value that the run loop and a chart measurement's worker thread share,
// under a lock of its own.
#include <utility>

#include "CalvoraDevice/CriticalSection.h"

template <typename T>
class LockedValue {
public:
    explicit LockedValue(T initial = T())
        : mValue(std::move(initial))
    {
    }

    T get()
    {
        const CalvoraDevice::ScopedLock guard(mLock);
        return mValue;
    }

    void set(T value)
    {
        const CalvoraDevice::ScopedLock guard(mLock);
        mValue = std::move(value);
    }

private:
    CalvoraDevice::CriticalSection mLock;
    T mValue;
};
