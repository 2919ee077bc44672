// Waits (Eventually.h) whose step turns the Qt event loop of this thread.
#pragma once

#include "huemaro_test/Eventually.h"

#include <QCoreApplication>
#include <QThread>

namespace huemaro_test {

// One pass of the event loop, as QTest's waits make it (the check comes
// between two passes, before events the first one raised run on), then
// deletes what was marked for deletion (deleteLater), as the event loop
// would, and pauses briefly so that the wait does not spin.
inline void turnQtEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
}

template <typename Done>
bool eventuallyQt(Done&& done, double seconds = 15)
{
    return eventually(done, seconds, turnQtEvents);
}

template <typename Done, typename Progress>
bool eventuallyQtWhileMoving(Done&& done, Progress&& progress, double stallSeconds)
{
    return eventuallyWhileMoving(done, progress, stallSeconds, turnQtEvents);
}

} // namespace huemaro_test
