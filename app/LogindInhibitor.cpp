/*
 * Asks logind over the system D-Bus for a sleep and idle "block" inhibitor and keeps the file
 * descriptor it returns. The inhibitor lasts only while that descriptor is held, so release just
 * drops it.
 */
#include "LogindInhibitor.h"

#include "LogindNames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

inline namespace HuemaroApp {

bool LogindInhibitor::acquire(QString* error)
{
    if (isHeld())
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *error = bus.lastError().message();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Logind::kService), QLatin1String(Logind::kPath),
                                                       QLatin1String(Logind::kManager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Huemaro Bellun")
         << QStringLiteral("Measuring colour patches") << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call);
    if (!reply.isValid()) {
        *error = reply.error().message();
        return false;
    }
    descriptor = reply.value();
    return true;
}

void LogindInhibitor::release()
{
    // Replacing the held descriptor with an invalid one lets go of it, and isHeld turns false.
    descriptor = QDBusUnixFileDescriptor();
}

} // namespace HuemaroApp
