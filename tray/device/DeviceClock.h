// The timers of the device layer come from a replaceable clock: QTimer in the
// program, a virtual clock that tests move forward (so that time-outs and
// LED phases are checked without waiting and without a wall-clock verdict).
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

inline namespace HuemaroTray {

class DeviceTimer {
public:
    virtual ~DeviceTimer() = default;
    // Single shot; starting an active timer starts it afresh.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // The timer calls onTimeout on the thread that made it.
    virtual std::unique_ptr<DeviceTimer> createTimer(std::function<void()> onTimeout) = 0;
};

// The clock that new timers come from: the system's unless a test set another.
DeviceClock& deviceClock();
// nullptr goes back to the system's. Timers made before keep their clock.
void setDeviceClock(DeviceClock* clock);

// Time stands still until advance() moves it; due timers fire in the order
// of their due time (then of their start), each at its own moment. The clock
// must outlive its timers.
class VirtualDeviceClock : public DeviceClock {
public:
    std::unique_ptr<DeviceTimer> createTimer(std::function<void()> onTimeout) override;
    void advance(qint64 milliseconds);
    qint64 now() const { return currentTime; }

private:
    class Timer;
    friend class Timer;
    Timer* nextDue(qint64 limit) const;

    qint64 currentTime = 0;
    quint64 startCount = 0;
    std::vector<Timer*> timers;
};

} // namespace HuemaroTray
