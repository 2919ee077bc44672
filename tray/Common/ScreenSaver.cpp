/*
 * Takes and gives back a screen-saver inhibition over the session bus. The service's cookie is
 * remembered, so only the inhibition this object took is released, also on destruction.
 */
#include "Common/ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

inline namespace HuemaroTray {

namespace {

constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
constexpr char kInterface[] = "org.freedesktop.ScreenSaver";

QDBusMessage call(const char* method)
{
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                                          QLatin1String(method));
}

} // namespace

ScreenSaver::~ScreenSaver()
{
    restoreScreenSaver();
}

bool ScreenSaver::suspendScreenSaver()
{
    if (suspended)
        return true;
    QDBusMessage inhibit = call("Inhibit");
    inhibit << QCoreApplication::applicationName() << QStringLiteral("Measuring the display");
    const QDBusReply<quint32> reply = QDBusConnection::sessionBus().call(inhibit);
    // No service or an error reply: nothing is held, so a later call tries again.
    if (!reply.isValid())
        return false;
    cookie = reply.value();
    suspended = true;
    return true;
}

void ScreenSaver::restoreScreenSaver()
{
    if (!suspended)
        return;
    QDBusMessage unInhibit = call("UnInhibit");
    unInhibit << cookie;
    QDBusConnection::sessionBus().call(unInhibit);
    // Cleared whatever the reply says, so a failed UnInhibit is not retried.
    suspended = false;
    cookie = 0;
}

} // namespace HuemaroTray
