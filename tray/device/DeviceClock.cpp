/*
 * Implements the clocks behind deviceClock(): a QTimer one for the program and a virtual one that
 * moves only in advance(). deviceClock() gives the clock set by setDeviceClock(), else a
 * function-local system clock. Virtual timers join their clock's list when made and leave it when
 * destroyed.
 */
#include "device/DeviceClock.h"

#include <QTimer>

#include <algorithm>

inline namespace HuemaroTray {

namespace {

class SystemTimer : public DeviceTimer {
public:
    explicit SystemTimer(std::function<void()> onTimeout)
    {
        timer.setSingleShot(true);
        // The timer is the connection's context, so the callback is no longer called once the
        // timer is destroyed.
        QObject::connect(&timer, &QTimer::timeout, &timer, std::move(onTimeout));
    }
    void start(int milliseconds) override { timer.start(milliseconds); }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }

private:
    QTimer timer;
};

class SystemClock : public DeviceClock {
public:
    std::unique_ptr<DeviceTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<SystemTimer>(std::move(onTimeout));
    }
};

DeviceClock* currentClock = nullptr;

} // namespace

DeviceClock& deviceClock()
{
    static SystemClock system;
    return currentClock ? *currentClock : system;
}

void setDeviceClock(DeviceClock* clock)
{
    currentClock = clock;
}

class VirtualDeviceClock::Timer : public DeviceTimer {
public:
    Timer(VirtualDeviceClock& owner, std::function<void()> onTimeout)
        : clock(owner)
        , callback(std::move(onTimeout))
    {
        clock.timers.push_back(this);
    }
    ~Timer() override { clock.timers.erase(std::find(clock.timers.begin(), clock.timers.end(), this)); }

    void start(int milliseconds) override
    {
        active = true;
        // A negative duration counts as 0, so the timer is due on the next advance(), even
        // advance(0).
        due = clock.currentTime + std::max(0, milliseconds);
        // The start counter breaks ties between timers due at the same moment: the earlier start
        // fires first.
        order = ++clock.startCount;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    VirtualDeviceClock& clock;
    std::function<void()> callback;
    bool active = false;
    qint64 due = 0;
    quint64 order = 0;
};

std::unique_ptr<DeviceTimer> VirtualDeviceClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<Timer>(*this, std::move(onTimeout));
}

VirtualDeviceClock::Timer* VirtualDeviceClock::nextDue(qint64 limit) const
{
    Timer* next = nullptr;
    for (Timer* timer : timers)
        if (timer->active && timer->due <= limit
            && (!next || timer->due < next->due || (timer->due == next->due && timer->order < next->order)))
            next = timer;
    return next;
}

void VirtualDeviceClock::advance(qint64 milliseconds)
{
    const qint64 target = currentTime + std::max<qint64>(0, milliseconds);
    // A callback may start, stop or delete timers: look again after each one.
    while (Timer* timer = nextDue(target)) {
        // The clock's time is set to the timer's due time before its callback, so now() inside the
        // callback reads that moment.
        currentTime = timer->due;
        // The timer is marked inactive before its callback, so a callback that restarts its own
        // timer leaves it active. Example: at time 0, A starts for 100 and B for 50, then
        // advance(120) runs. B fires at 50 and restarts for 50, so it is due at 100 with a later
        // start than A. A fires at 100, then B, and now() ends at 120.
        timer->active = false;
        timer->callback();
    }
    currentTime = target;
}

} // namespace HuemaroTray
