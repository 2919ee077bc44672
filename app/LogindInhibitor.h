// Keeps the machine awake through a logind "block" inhibitor on sleep and
// idle: held while its file descriptor is open.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QString>

inline namespace HuemaroApp {

class LogindInhibitor {
public:
    // True when the inhibitor is held (also when it already was); on failure
    // *error says why.
    bool acquire(QString* error);
    void release();
    bool isHeld() const { return descriptor.isValid(); }

private:
    QDBusUnixFileDescriptor descriptor;
};

} // namespace HuemaroApp
