#include "CalvoraDevice/RemoteObjectPerformer.h"

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/DeviceCenter.h"

namespace CalvoraDevice {

void RemoteObjectPerformer::schedule(std::unique_ptr<RemoteObjectPerformer> performer)
{
    RemoteObjectPerformer* const scheduled = performer.release();
    const CVResult result = DeviceCenter::distributedCenter().scheduleSource(&runAndDelete, scheduled);
    if (result != kCVSuccess) {
        CVLogError("[RemoteObjectPerformer::schedule] - CFRunLoopScheduleSource failed: %d\n", result);
        delete scheduled;
    }
}

void RemoteObjectPerformer::performAndWait(RemoteObjectPerformer& performer)
{
    DeviceCenter& center = DeviceCenter::distributedCenter();
    if (center.isRunLoopThread()) {
        performer.perform();
        return;
    }
    const CVResult result = center.scheduleSource(&runAndSignal, &performer);
    if (result != kCVSuccess) {
        // Nothing would ever signal the event; the framework's calls are safe from
        // any thread, so do the work here rather than hang.
        CVLogError("[RemoteObjectPerformer::performAndWait] - CFRunLoopScheduleSource failed: %d\n", result);
        performer.perform();
        return;
    }
    performer.waitForCompletion();
}

void RemoteObjectPerformer::runAndDelete(void* context)
{
    auto* performer = static_cast<RemoteObjectPerformer*>(context);
    performer->perform();
    delete performer;
}

void RemoteObjectPerformer::runAndSignal(void* context)
{
    auto* performer = static_cast<RemoteObjectPerformer*>(context);
    performer->perform();
    performer->signalCompletion();
}

void RemoteObjectPerformer::signalCompletion()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mCompleted = true;
    mCondition.notify_all();
}

void RemoteObjectPerformer::waitForCompletion()
{
    std::unique_lock<std::mutex> guard(mMutex);
    mCondition.wait(guard, [this] { return mCompleted; });
    mCompleted = false;
}

void ResponseSendRemoteObjectPerformer::perform()
{
    mResponse.post();
}

void sendResponseOnRunLoop(MutableResponse& response)
{
    ResponseSendRemoteObjectPerformer performer(response);
    RemoteObjectPerformer::performAndWait(performer);
}

} // namespace CalvoraDevice
