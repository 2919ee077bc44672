#include "CalvoraDevice/DeviceCenter.h"

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/FrameworkString.h"

namespace CalvoraDevice {

DeviceCenter& DeviceCenter::distributedCenter()
{
    // Deliberately never destroyed: timers and performers may reach it until the
    // process ends.
    static DeviceCenter* const center = new DeviceCenter(CVDeviceCenterGetDistributedCenter());
    return *center;
}

DeviceCenter::DeviceCenter(CVDeviceCenterRef lent)
    : Object(lent, Hold::Retain)
{
}

CFRunLoopRef DeviceCenter::runLoop() const
{
    return CVDeviceCenterGetRunLoop(center());
}

CVResult DeviceCenter::registerSourceNameAsServer(const std::string& sourceName)
{
    FrameworkString name(sourceName);
    return CVDeviceCenterRegisterSourceNameAsServer(center(), name);
}

CVResult DeviceCenter::unregisterSourceNameAsServer(const std::string& sourceName)
{
    FrameworkString name(sourceName);
    return CVDeviceCenterUnregisterSourceNameAsServer(center(), name);
}

CVResult DeviceCenter::registerCommandObserver(void* context, const std::string& deviceName,
                                               CVCommandObserverCallback callback)
{
    FrameworkString name(deviceName);
    return CVDeviceCenterRegisterCommandObserver(center(), context, name, callback, 1);
}

CVResult DeviceCenter::unregisterCommandObserver(void* context, const std::string& deviceName)
{
    FrameworkString name(deviceName);
    return CVDeviceCenterUnregisterCommandObserver(center(), context, name);
}

CVResult DeviceCenter::runLoopUntilStopped()
{
    return CVDeviceCenterRunLoop(center());
}

CVResult DeviceCenter::stopRunLoop()
{
    return CVDeviceCenterStopRunLoop(center());
}

void DeviceCenter::runLoopOnce()
{
    CVDeviceCenterRunLoopOnce(center());
}

bool DeviceCenter::isRunLoopThread() const
{
    return CVRunLoopIsCurrentThread(runLoop());
}

CVResult DeviceCenter::scheduleSource(CFRunLoopSourceCallback callback, void* context)
{
    return CFRunLoopScheduleSource(runLoop(), callback, context);
}

CFRunLoopTimerRef DeviceCenter::addTimer(double intervalSeconds, bool repeats, CFRunLoopTimerCallback callback,
                                         void* context)
{
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(intervalSeconds, repeats, callback, context);
    if (!timer)
        return nullptr;
    const CVResult added = CFRunLoopAddTimer(runLoop(), timer);
    if (added != kCVSuccess) {
        CVLogError("[DeviceCenter::addTimer] - CFRunLoopAddTimer failed: %d\n", added);
        CVRelease(timer);
        return nullptr;
    }
    return timer;
}

void releaseTimer(CFRunLoopTimerRef& timer)
{
    if (!timer)
        return;
    CFRunLoopTimerInvalidate(timer);
    CVRelease(timer);
    timer = nullptr;
}

} // namespace CalvoraDevice
