#pragma once

#include <string>

#include <cvdevice/CVDeviceCenter.h>
#include <cvdevice/CVRunLoop.h>

#include "CalvoraDevice/Object.h"

namespace CalvoraDevice {

// The process's distributed device centre and its run loop. Everything of a
// plug-in that needs the centre (registration, the run loop, timers, performers)
// goes through the one instance that distributedCenter() returns.
class DeviceCenter : public Object {
public:
    // Made on first use and kept for the life of the process.
    static DeviceCenter& distributedCenter();

    CVDeviceCenterRef center() const { return ref(); }
    CFRunLoopRef runLoop() const;

    CVResult registerSourceNameAsServer(const std::string& sourceName);
    CVResult unregisterSourceNameAsServer(const std::string& sourceName);
    CVResult registerCommandObserver(void* context, const std::string& deviceName, CVCommandObserverCallback callback);
    CVResult unregisterCommandObserver(void* context, const std::string& deviceName);

    // Runs the run loop until stopRunLoop.
    CVResult runLoopUntilStopped();
    CVResult stopRunLoop();
    // One turn: sends what is pending.
    void runLoopOnce();
    // True on the thread that is turning the run loop.
    bool isRunLoopThread() const;

    // Runs callback(context) once on the run loop's thread; returns at once.
    CVResult scheduleSource(CFRunLoopSourceCallback callback, void* context);
    // A new timer on the run loop; the caller releases it (after invalidating it
    // when it should not fire any more). Null when the timer cannot be made.
    CFRunLoopTimerRef addTimer(double intervalSeconds, bool repeats, CFRunLoopTimerCallback callback, void* context);

private:
    explicit DeviceCenter(CVDeviceCenterRef lent);
};

// Invalidates and releases a timer that addTimer made, and clears the slot.
void releaseTimer(CFRunLoopTimerRef& timer);

} // namespace CalvoraDevice
