/*
 * A QEvent carrying one Kind of power change, with a type registered once and a name for logging.
 */
#include "PowerEvent.h"

inline namespace HuemaroApp {

PowerEvent::PowerEvent(int kind_)
    : QEvent(eventType())
    , kind(kind_)
{
}

QEvent::Type PowerEvent::eventType()
{
    // A function-local static, so registerEventType() runs only once.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const char* PowerEvent::kindName(int kind)
{
    switch (kind) {
    case OnBattery:
        return "OnBattery";
    case OnAcPower:
        return "OnAcPower";
    case Resumed:
        return "Resumed";
    default:
        return "unknown";
    }
}

} // namespace HuemaroApp
