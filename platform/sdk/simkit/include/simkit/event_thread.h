// A thread that looks at the shared state every few milliseconds on behalf
// of an SDK's event callback (button presses, a turned dial), until stopped.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace simkit {

class EventThread {
public:
    // look runs on the thread, first at once and then every interval.
    explicit EventThread(std::function<void()> look);
    // Stops and joins; look is not running any more afterwards.
    ~EventThread();
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

private:
    std::function<void()> mLook;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    std::thread mThread;
};

} // namespace simkit
