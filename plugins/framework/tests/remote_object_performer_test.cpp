// Work handed to the run loop from other threads runs on the run loop's thread;
// heap performers are freed after they ran, and a blocking hand-over made on the
// run loop's own thread does not wait for itself.
#include <atomic>
#include <thread>

#include <cvdevice/CVDeviceFramework.h>

#include <gtest/gtest.h>

#include "huemaro_test/Eventually.h"

#include "CalvoraDevice/DeviceCenter.h"
#include "CalvoraDevice/RemoteObjectPerformer.h"

using namespace CalvoraDevice;

namespace {

struct Trace {
    std::atomic<bool> performed{false};
    std::atomic<bool> destroyed{false};
    std::thread::id performer;
};

class TracingPerformer : public RemoteObjectPerformer {
public:
    explicit TracingPerformer(Trace& trace)
        : mTrace(trace)
    {
    }
    ~TracingPerformer() override { mTrace.destroyed = true; }
    void perform() override
    {
        mTrace.performer = std::this_thread::get_id();
        mTrace.performed = true;
    }

private:
    Trace& mTrace;
};

// Turns the run loop until done: a count of turns would run out before a
// starved worker thread posts, leaving it blocked on a loop no one turns.
void turnUntil(const std::atomic<bool>& done)
{
    DeviceCenter& center = DeviceCenter::distributedCenter();
    huemaro_test::eventually([&] { return done.load(); }, 60,
                             [&] {
                                 center.runLoopOnce();
                                 std::this_thread::yield();
                             });
}

} // namespace

TEST(RemoteObjectPerformer, FireAndForgetRunsLaterOnTheRunLoopAndIsFreed)
{
    Trace trace;
    std::thread sdkCallback([&trace] { RemoteObjectPerformer::schedule(std::make_unique<TracingPerformer>(trace)); });
    sdkCallback.join(); // the callback returned without anything having run
    EXPECT_FALSE(trace.performed);

    turnUntil(trace.destroyed);
    EXPECT_TRUE(trace.performed);
    EXPECT_TRUE(trace.destroyed);
    EXPECT_EQ(trace.performer, std::this_thread::get_id());
}

TEST(RemoteObjectPerformer, AWorkerGoesOnOnlyAfterItsResponseWasPosted)
{
    Command command("Measure");
    MutableResponse response(command);
    std::atomic<bool> workerDone{false};
    bool postedWhenWorkerWentOn = false;
    std::thread worker([&] {
        sendResponseOnRunLoop(response);
        postedWhenWorkerWentOn = response.isPosted();
        workerDone = true;
    });
    turnUntil(workerDone);
    worker.join();
    EXPECT_TRUE(postedWhenWorkerWentOn);
}

TEST(RemoteObjectPerformer, OnTheRunLoopThreadTheResponseIsPostedDirectly)
{
    struct Context {
        MutableResponse* response;
        std::atomic<bool> done{false};
    };
    Command command("Measure");
    MutableResponse response(command);
    Context context{&response};
    DeviceCenter::distributedCenter().scheduleSource(
        [](void* opaque) {
            auto* scheduled = static_cast<Context*>(opaque);
            sendResponseOnRunLoop(*scheduled->response);
            scheduled->done = true;
        },
        &context);
    turnUntil(context.done);
    EXPECT_TRUE(context.done);
    EXPECT_TRUE(response.isPosted());
}
