/*
 * Rebuilds display profiles for a new ambient-light level on a worker thread. startWithAmbient
 * hands over a lux value and a set of display indices. run() then calls the helper's
 * updateProfileWithAmbient for each index and emits a started and a finished signal around each
 * call. A request that arrives while a pass is running is merged into a pending request, and the
 * worker runs that request before it exits. One mutex guards all the shared fields. stop and the
 * destructor wait while delivering queued meta-calls, because the worker may be blocked in an
 * emission to the waiting thread.
 */
#include "Common/DisplayCreatorThread.h"

#include "Common/BrumoTrayAppHelper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

inline namespace HuemaroTray {

namespace {

// How often the waiting GUI thread looks at the worker's signals.
constexpr int kDeliveryStepMs = 20;

} // namespace

DisplayCreatorThread::DisplayCreatorThread(BrumoTrayAppHelper* helper, QObject* parent)
    : QThread(parent)
    , trayHelper(helper)
{
}

DisplayCreatorThread::~DisplayCreatorThread()
{
    // A running QThread must not be destroyed, so if the bounded stop times out the destructor
    // waits with no limit.
    if (!stop(kShutdownWaitMs))
        waitDelivering(-1);
}

void DisplayCreatorThread::startWithAmbient(double newLux, const QSet<int>& newDisplays)
{
    {
        QMutexLocker locker(&mutex);
        // Example: a pass runs for lux 50 and display {0}. A call with 80 and {1} sets pendingLux
        // to 80 and pendingDisplays to {1}, and the next pass uses those.
        if (passRunning) {
            pendingLux = newLux;
            pendingDisplays += newDisplays;
            pending = true;
            return;
        }
        cancelled = false;
        lux = newLux;
        displays = newDisplays;
        passRunning = true;
    }
    // A worker that has just finished its pass may still be returning from run().
    wait();
    start(InheritPriority);
}

bool DisplayCreatorThread::stop(int msecs)
{
    {
        QMutexLocker locker(&mutex);
        cancelled = true;
        pending = false;
        pendingDisplays.clear();
    }
    return waitDelivering(msecs);
}

bool DisplayCreatorThread::waitDelivering(int msecs)
{
    // A negative msecs means wait with no deadline.
    const QDeadlineTimer deadline = msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
    // A worker in a blocking emission waits for this thread's event loop.
    while (!wait(QDeadlineTimer(deadline.isForever() ? qint64(kDeliveryStepMs)
                                                     : qMin<qint64>(kDeliveryStepMs, deadline.remainingTime())))) {
        if (deadline.hasExpired())
            return false;
        // Queued slot calls are delivered only when the caller is the thread this object lives in.
        if (QThread::currentThread() == thread())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    return true;
}

void DisplayCreatorThread::run()
{
    forever
    {
        QSet<int> pass;
        double passLux = -1.0;
        {
            QMutexLocker locker(&mutex);
            pass = displays;
            passLux = lux;
        }
        for (const int index : qAsConst(pass)) {
            {
                QMutexLocker locker(&mutex);
                // Cancellation is checked only between displays, so a rebuild that has already
                // started runs to its end.
                if (cancelled)
                    break;
            }
            emit sgUpdatedProfileWithAmbientStarted(index);
            const bool rebuilt = trayHelper->updateProfileWithAmbient(passLux, index);
            emit sgUpdatedProfileWithAmbientFinished(rebuilt, index);
        }
        QMutexLocker locker(&mutex);
        if (!pending) {
            // This flag is cleared under the same lock that checks pending, so startWithAmbient
            // either queues its request into this pass or starts a new run.
            passRunning = false;
            return;
        }
        // A request made after a stop starts a pass of its own.
        cancelled = false;
        lux = pendingLux;
        displays = pendingDisplays;
        pending = false;
        pendingDisplays.clear();
    }
}

} // namespace HuemaroTray
