// A change of the machine's power state, posted to the application object.
#pragma once

#include <QEvent>

inline namespace HuemaroApp {

class PowerEvent : public QEvent {
public:
    enum Kind {
        OnBattery = 1,
        OnAcPower = 2,
        Resumed = 3
    };

    explicit PowerEvent(int kind);

    // Registered on first use.
    static QEvent::Type eventType();
    static const char* kindName(int kind);

    int kind;
};

} // namespace HuemaroApp
