// The pause before the next patch of a run. The measurement model starts it
// after each reading and moves on when it ends; the program's pause is a Qt
// timer, and tests put in a pause that they end themselves, so that no test
// waits for, or depends on, the machine's clock.
#pragma once

#include <functional>

class QObject;
class QTimer;

inline namespace HuemaroApp {

class PatchPause {
public:
    virtual ~PatchPause() = default;

    // Starts the pause of ms milliseconds; one already running starts over.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // Called once when a started pause ends without being stopped.
    std::function<void()> ended;
};

// A single-shot Qt timer, a child of owner named "nextPatchTimer".
class TimerPatchPause : public PatchPause {
public:
    explicit TimerPatchPause(QObject* owner);
    ~TimerPatchPause() override;

    void start(int ms) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer* timer;
};

} // namespace HuemaroApp
