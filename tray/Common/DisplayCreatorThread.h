// The tray's one worker thread: rebuilds displays' profiles for a new
// ambient light level through the application helper, one display after the
// other, and reports each display's start and end. The tray connects both
// signals with blocking queued connections, so each emission waits until
// the GUI thread's slot has run.
//
// A start while a pass runs is not lost: it becomes the one pending request
// (a later start replaces its level and adds its displays), which the worker
// takes up when the pass ends. stop() drops the pending request and asks the
// worker to end the pass after the display it is rebuilding (a later start
// still runs, as a pass of its own); the GUI thread keeps delivering the worker's
// blocking signals while it waits, so the two threads cannot wait on each
// other.
#pragma once

#include <QMutex>
#include <QSet>
#include <QThread>

inline namespace HuemaroTray {

class BrumoTrayAppHelper;

class DisplayCreatorThread : public QThread {
    Q_OBJECT
public:
    // How long the destructor waits before it keeps waiting for the display
    // being rebuilt (an engine call cannot be cut short).
    static constexpr int kShutdownWaitMs = 10000;

    // The helper is not owned and must outlive the thread.
    explicit DisplayCreatorThread(BrumoTrayAppHelper* trayHelper, QObject* parent = nullptr);
    // Stops as stop() does, and then waits for the worker to end.
    ~DisplayCreatorThread() override;

    // Rebuilds the displays for the level, now or after the running pass.
    virtual void startWithAmbient(double lux, const QSet<int>& displays);
    // Drops the pending request and ends the pass after the current display;
    // true when the worker ended within msecs.
    bool stop(int msecs);

signals:
    void sgUpdatedProfileWithAmbientFinished(bool success, int monitorID);
    void sgUpdatedProfileWithAmbientStarted(int monitorID);

protected:
    void run() override;

private:
    // Waits up to msecs (negative: without bound) while delivering the
    // worker's blocking signals.
    bool waitDelivering(int msecs);

    BrumoTrayAppHelper* trayHelper;
    QMutex mutex;
    // Guarded by mutex.
    QSet<int> displays;
    double lux = -1.0;
    bool passRunning = false;
    bool pending = false;
    QSet<int> pendingDisplays;
    double pendingLux = -1.0;
    bool cancelled = false;
};

} // namespace HuemaroTray
