// Run loops: timers in virtual time, sources from other threads, descriptors.
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace cvtest;

namespace {

// Every test here starts on a virtual clock at 1000.0 seconds; TearDown switches back to system
// time before the base class's TearDown, so the clock is not left virtual for later tests.
class RunLoop : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        CVClockUseVirtualTime(1000.0);
    }
    void TearDown() override
    {
        CVClockUseSystemTime();
        LeakCheckedTest::TearDown();
    }
};

// Collects the clock time at each firing, through the context pointer given to the timer.
struct Firings {
    std::vector<double> times;
    static void record(CFRunLoopTimerRef, void* context)
    {
        static_cast<Firings*>(context)->times.push_back(CVClockGetCurrentTime());
    }
};

TEST_F(RunLoop, RepeatingTimerFiresEveryPeriodOfVirtualTime)
{
    Ref loop(CVRunLoopCreate());
    Firings firings;
    Ref timer(CFRunLoopTimerCreate(3.0, true, Firings::record, &firings));
    ASSERT_EQ(CFRunLoopAddTimer(loop, timer), kCVSuccess);
    // Adding a timer that is already scheduled is refused with kCVErrorBusy.
    EXPECT_EQ(CFRunLoopAddTimer(loop, timer), kCVErrorBusy);

    CVClockAdvanceVirtualTime(2.9);
    // After 2.9 s the first 3 s period has not come, so RunOnce fires nothing and returns 0.
    EXPECT_EQ(CVRunLoopRunOnce(loop), 0);
    CVClockAdvanceVirtualTime(6.2); // now 9.1 s after adding: periods at 3, 6 and 9
    // RunOnce fires once for each missed period, all three at the same clock time 1009.1.
    EXPECT_EQ(CVRunLoopRunOnce(loop), 3);
    EXPECT_EQ(firings.times, (std::vector<double>{1000.0 + 9.1, 1000.0 + 9.1, 1000.0 + 9.1}));
    // The next date stays on the 3 s grid counted from adding, 1000 + 4 × 3 = 1012, not 3 s after
    // the late run.
    EXPECT_DOUBLE_EQ(CFRunLoopTimerGetNextFireDate(timer), 1012.0);

    CFRunLoopTimerInvalidate(timer);
    // Invalidating twice is harmless, and after that no period fires, even 30 s later.
    CFRunLoopTimerInvalidate(timer);
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
    CVClockAdvanceVirtualTime(30.0);
    EXPECT_EQ(CVRunLoopRunOnce(loop), 0);
    EXPECT_EQ(firings.times.size(), 3u);
}

TEST_F(RunLoop, OneShotTimerFiresOnceAndTimersFireInTimeOrder)
{
    Ref loop(CVRunLoopCreate());
    std::vector<int> order;
    // The callback records the interval, which identifies each timer.
    auto record = [](CFRunLoopTimerRef timer, void* context) {
        static_cast<std::vector<int>*>(context)->push_back(static_cast<int>(CFRunLoopTimerGetInterval(timer)));
    };
    Ref late(CFRunLoopTimerCreate(30.0, false, record, &order));
    Ref early(CFRunLoopTimerCreate(20.0, false, record, &order));
    CFRunLoopAddTimer(loop, late);
    CFRunLoopAddTimer(loop, early);
    CVClockAdvanceVirtualTime(31.0);
    // Both timers are due at 31 s and fire in due order, 20 before 30, whatever order they were
    // added in.
    CVRunLoopRunOnce(loop);
    CVClockAdvanceVirtualTime(60.0);
    CVRunLoopRunOnce(loop);
    EXPECT_EQ(order, (std::vector<int>{20, 30}));
    // A one-shot timer is invalid once it has fired, so the second RunOnce fires nothing.
    EXPECT_FALSE(CFRunLoopTimerIsValid(late));
}

TEST_F(RunLoop, TimerCallbackMayInvalidateItselfAndReleaseTheLastReference)
{
    Ref loop(CVRunLoopCreate());
    struct Holder {
        CFRunLoopTimerRef timer;
        int fired = 0;
    } holder;
    // The timer is held raw, not in a Ref, because its callback releases the last reference.
    holder.timer = CFRunLoopTimerCreate(
        1.0, true,
        [](CFRunLoopTimerRef timer, void* context) {
            auto* h = static_cast<Holder*>(context);
            ++h->fired;
            CFRunLoopTimerInvalidate(timer);
            CVRelease(timer);
        },
        &holder);
    CFRunLoopAddTimer(loop, holder.timer);
    CVClockAdvanceVirtualTime(5.0);
    // Five periods are due, yet it fires only once: the invalidation in the callback stops the
    // rest, and the loop must not use the timer after the release.
    CVRunLoopRunOnce(loop);
    EXPECT_EQ(holder.fired, 1);
}

TEST_F(RunLoop, SourceScheduledFromAnotherThreadRunsOnTheLoopThread)
{
    // The loop is released by hand at the end, after its thread has been joined.
    CFRunLoopRef loop = CVRunLoopCreate();
    struct Seen {
        CFRunLoopRef loop;
        std::thread::id thread;
        bool onLoop = false;
    } seen{loop, {}};
    std::thread loopThread([loop] { CVRunLoopRun(loop); });
    std::thread other([&seen] {
        // The source is scheduled from a third thread but runs on the loop's own thread, where it
        // stops the loop so CVRunLoopRun returns.
        CFRunLoopScheduleSource(
            seen.loop,
            [](void* context) {
                auto* s = static_cast<Seen*>(context);
                s->thread = std::this_thread::get_id();
                s->onLoop = CVRunLoopIsCurrentThread(s->loop);
                CVRunLoopStop(s->loop);
            },
            &seen);
    });
    other.join();
    std::thread::id loopId = loopThread.get_id();
    loopThread.join();
    EXPECT_EQ(seen.thread, loopId);
    EXPECT_TRUE(seen.onLoop);
    // A source runs once, so after the stop nothing is left to run.
    EXPECT_EQ(CVRunLoopRunOnce(loop), 0);
    CVRelease(loop);
}

TEST_F(RunLoop, AdvancingVirtualTimeWakesABlockedRun)
{
    CFRunLoopRef loop = CVRunLoopCreate();
    std::atomic<int> fired{0};
    Ref timer(CFRunLoopTimerCreate(
        30.0, false,
        [](CFRunLoopTimerRef, void* context) {
            auto* f = static_cast<std::atomic<int>*>(context);
            ++*f;
        },
        &fired));
    CFRunLoopAddTimer(loop, timer);
    std::thread loopThread([loop] { CVRunLoopRun(loop); });
    // 20 ms of real time moves the virtual clock by nothing.
    usleep(20000);
    EXPECT_EQ(fired.load(), 0); // 30 virtual seconds never pass by themselves
    // Advancing the clock must wake the loop blocked in CVRunLoopRun.
    CVClockAdvanceVirtualTime(30.0);
    while (fired.load() == 0) // a timer that never fires is caught by the test's time limit
        usleep(5000);
    EXPECT_EQ(fired.load(), 1);
    CVRunLoopStop(loop);
    loopThread.join();
    CVRelease(loop);
}

TEST_F(RunLoop, RunOnceFromAnotherThreadWhileRunningIsRefused)
{
    CFRunLoopRef loop = CVRunLoopCreate();
    std::atomic<bool> running{false};
    CFRunLoopScheduleSource(
        loop, [](void* context) { *static_cast<std::atomic<bool>*>(context) = true; }, &running);
    std::thread loopThread([loop] { CVRunLoopRun(loop); });
    while (!running.load())
        usleep(1000);
    // While one thread runs the loop, running it from another thread is refused with kCVErrorBusy.
    EXPECT_EQ(CVRunLoopRunOnce(loop), kCVErrorBusy);
    EXPECT_EQ(CVRunLoopRun(loop), kCVErrorBusy);
    CVRunLoopStop(loop);
    loopThread.join();
    CVRelease(loop);
}

TEST_F(RunLoop, ReadableDescriptorCallsBack)
{
    Ref loop(CVRunLoopCreate());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int reads = 0;
    CVRunLoopAddFileDescriptor(
        loop, fds[0],
        [](int fd, void* context) {
            char c;
            EXPECT_EQ(read(fd, &c, 1), 1);
            ++*static_cast<int*>(context);
        },
        &reads);
    // With nothing written, the descriptor is not readable and RunOnce returns 0.
    EXPECT_EQ(CVRunLoopRunOnce(loop), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    // After one byte is written, the callback runs once and reads it.
    EXPECT_EQ(CVRunLoopRunOnce(loop), 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(CVRunLoopRemoveFileDescriptor(loop, fds[0]), kCVSuccess);
    // A second removal finds nothing and reports kCVErrorNotFound.
    EXPECT_EQ(CVRunLoopRemoveFileDescriptor(loop, fds[0]), kCVErrorNotFound);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(RunLoop, ClockRefusesBackwardSteps)
{
    // The virtual clock never steps backwards.
    EXPECT_EQ(CVClockAdvanceVirtualTime(-1.0), kCVErrorInvalidArgument);
    CVClockUseSystemTime();
    // On system time, advancing the clock is refused with kCVErrorBusy.
    EXPECT_EQ(CVClockAdvanceVirtualTime(1.0), kCVErrorBusy);
}

} // namespace

namespace {

TEST_F(RunLoop, AWaitInVirtualTimePassesAtOnceAndMovesTheClock)
{
    Ref loop(CVRunLoopCreate());
    Firings firings;
    Ref timer(CFRunLoopTimerCreate(4.0, false, &Firings::record, &firings));
    CFRunLoopAddTimer(loop, timer);
    // In virtual time the sleep returns at once and moves the clock on 5 s; the timer due at 1004
    // fires on the next RunOnce with time 1005.
    CVClockSleep(5.0);
    EXPECT_EQ(CVClockGetCurrentTime(), 1005.0);
    CVRunLoopRunOnce(loop);
    EXPECT_EQ(firings.times, std::vector<double>{1005.0}) << "a timer due during the wait fires after it";
    // A negative sleep leaves the clock where it is.
    CVClockSleep(-1.0);
    EXPECT_EQ(CVClockGetCurrentTime(), 1005.0);
}

} // namespace
