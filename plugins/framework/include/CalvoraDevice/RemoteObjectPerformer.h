#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "CalvoraDevice/Response.h"

namespace CalvoraDevice {

// Work that another thread (a chart scan, an instrument SDK's callback thread)
// hands to the run loop, so that every framework call is made on the run loop's
// thread.
class RemoteObjectPerformer {
public:
    RemoteObjectPerformer() = default;
    virtual ~RemoteObjectPerformer() = default;
    RemoteObjectPerformer(const RemoteObjectPerformer&) = delete;
    RemoteObjectPerformer& operator=(const RemoteObjectPerformer&) = delete;

    // The work; always runs on the run loop's thread.
    virtual void perform() = 0;

    // Fire and forget: the run loop performs the performer later and then
    // deletes it. Returns at once.
    static void schedule(std::unique_ptr<RemoteObjectPerformer> performer);

    // Performs the performer on the run loop and returns once it has run. On
    // the run loop's own thread it runs at once (waiting would wait for itself).
    static void performAndWait(RemoteObjectPerformer& performer);

private:
    static void runAndDelete(void* context);
    static void runAndSignal(void* context);
    void signalCompletion();
    void waitForCompletion();

    // The completion event: set once perform has returned.
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mCompleted = false;
};

// Posts one response on the run loop.
class ResponseSendRemoteObjectPerformer : public RemoteObjectPerformer {
public:
    explicit ResponseSendRemoteObjectPerformer(MutableResponse& response)
        : mResponse(response)
    {
    }
    void perform() override;

private:
    MutableResponse& mResponse;
};

// Posts a response from a worker thread and returns after it has been posted.
// The caller still owns the response; it must hold no lock the run loop takes.
void sendResponseOnRunLoop(MutableResponse& response);

} // namespace CalvoraDevice
