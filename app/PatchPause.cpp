/*
 * Implements the patch pause with a single-shot QTimer whose timeout calls ended, if one is set.
 */
#include "PatchPause.h"

#include <QTimer>

inline namespace HuemaroApp {

TimerPatchPause::TimerPatchPause(QObject* owner)
    : timer(new QTimer(owner))
{
    timer->setObjectName(QStringLiteral("nextPatchTimer"));
    timer->setSingleShot(true);
    // ended is checked at each timeout, so it may be set or replaced after construction.
    QObject::connect(timer, &QTimer::timeout, [this] {
        if (ended)
            ended();
    });
}

TimerPatchPause::~TimerPatchPause()
{
    // Deleted with the pause rather than left to owner, so the lambda that captures this cannot
    // fire afterwards.
    delete timer;
}

void TimerPatchPause::start(int ms)
{
    timer->start(ms);
}

void TimerPatchPause::stop()
{
    timer->stop();
}

bool TimerPatchPause::isActive() const
{
    return timer->isActive();
}

} // namespace HuemaroApp
