/*
 * Runs look on its own thread at once and then every 20 ms, until the destructor sets mStop and
 * signals mWake, which cuts the current wait short.
 */
#include "simkit/event_thread.h"

#include <chrono>

namespace simkit {

namespace {

constexpr std::chrono::milliseconds kLookInterval{20};

} // namespace

EventThread::EventThread(std::function<void()> look)
    : mLook(std::move(look))
    , mThread([this] {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mStop) {
            // Unlocked while look runs, so the destructor can set mStop in the meantime.
            lock.unlock();
            mLook();
            lock.lock();
            mWake.wait_for(lock, kLookInterval, [this] { return mStop; });
        }
    })
{
}

EventThread::~EventThread()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

} // namespace simkit
