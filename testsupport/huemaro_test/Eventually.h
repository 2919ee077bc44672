// The tests' one way to wait for something that happens in its own time.
//
// eventually(done, seconds, step) checks done() until it holds and runs
// step() between two checks: the step moves whatever the test waits on (an
// event loop, a run loop, a socket's callbacks) or only pauses. The bound
// catches a hang; it never judges speed, so it leaves room for the slowest
// machine. eventuallyWhileMoving bounds only a stall: the time counts from
// the last change of progress(), so a long run that keeps moving finishes
// however long it takes.
//
// Times are in seconds everywhere. Code under test that retries on a timer
// takes its interval from the test, so that no verdict waits on real time.
#pragma once

#include <chrono>
#include <thread>

namespace huemaro_test {

// The step of a wait that has nothing to turn: a short pause, so that the
// wait does not spin.
inline void pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

template <typename Done, typename Progress, typename Step>
bool eventuallyWhileMoving(Done&& done, Progress&& progress, double stallSeconds, Step&& step)
{
    using Clock = std::chrono::steady_clock;
    const std::chrono::duration<double> stall(stallSeconds);
    auto last = progress();
    auto moved = Clock::now();
    while (!done()) {
        if (Clock::now() - moved > stall)
            return done();
        step();
        auto now = progress();
        if (!(now == last)) {
            last = now;
            moved = Clock::now();
        }
    }
    return true;
}

template <typename Done, typename Step>
bool eventually(Done&& done, double seconds, Step&& step)
{
    return eventuallyWhileMoving(
        done, [] { return 0; }, seconds, step);
}

template <typename Done>
bool eventually(Done&& done, double seconds = 15)
{
    return eventually(done, seconds, pause);
}

} // namespace huemaro_test
