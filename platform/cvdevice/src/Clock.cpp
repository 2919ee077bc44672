// The framework clock: monotonic system time, or virtual time moved by tests.
#include <time.h>

#include <cerrno>
#include <cmath>
#include <mutex>

#include "Object.h"
#include "RunLoop.h"
#include "cvdevice/CVRunLoop.h"

namespace {

// Every clock call shares this state under one mutex. now is meaningful only while virtualTime is
// set.
struct ClockState {
    std::mutex mutex;
    bool virtualTime = false;
    double now = 0.0;
};

ClockState& clockState()
{
    // Allocated once and never deleted, so it stays usable during static destruction at exit.
    static ClockState* instance = new ClockState;
    return *instance;
}

double systemSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

extern "C" {

double CVClockGetCurrentTime(void)
{
    ClockState& c = clockState();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Monotonic system time is not affected by wall-clock changes.
    return c.virtualTime ? c.now : systemSeconds();
}

void CVClockUseVirtualTime(double startSeconds)
{
    {
        ClockState& c = clockState();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.virtualTime = true;
        c.now = startSeconds;
    }
    // Run loops are woken after the lock is released, so that waiting timers see the new time.
    cvd::wakeAllRunLoops();
}

CVResult CVClockAdvanceVirtualTime(double seconds)
{
    {
        ClockState& c = clockState();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.virtualTime)
            return cvd::setLastError(kCVErrorBusy);
        // Written as a negated test so that NaN is rejected along with negative values.
        if (!(seconds >= 0.0))
            return cvd::setLastError(kCVErrorInvalidArgument);
        c.now += seconds;
    }
    cvd::wakeAllRunLoops();
    return cvd::setLastError(kCVSuccess);
}

void CVClockSleep(double seconds)
{
    // Zero, negative and NaN durations return at once.
    if (!(seconds > 0.0))
        return;
    bool virtualTime;
    {
        ClockState& c = clockState();
        std::lock_guard<std::mutex> lock(c.mutex);
        virtualTime = c.virtualTime;
        // In virtual time, sleeping only moves the clock forward and does not block: sleeping 2.5
        // from 10 leaves the clock at 12.5.
        if (virtualTime)
            c.now += seconds;
    }
    if (virtualTime) {
        cvd::wakeAllRunLoops();
        return;
    }
    // Splits the duration into whole seconds and nanoseconds: 1.25 becomes 1 s and 250000000 ns.
    timespec wait{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
    // nanosleep writes the time still left back into wait, so a signal only resumes the rest of
    // the sleep.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void CVClockUseSystemTime(void)
{
    {
        ClockState& c = clockState();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.virtualTime = false;
    }
    cvd::wakeAllRunLoops();
}

bool CVClockIsVirtual(void)
{
    ClockState& c = clockState();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.virtualTime;
}

} // extern "C"
