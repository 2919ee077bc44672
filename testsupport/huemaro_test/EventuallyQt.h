// Waits (Eventually.h) whose step turns the Qt event loop of this thread.
#pragma once

#include "huemaro_test/Eventually.h"

#include <QCoreApplication>
#include <QThread>

namespace huemaro_test {

// Delivers what has arrived, then pauses briefly so that the wait does not
// spin.
inline void turnQtEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
