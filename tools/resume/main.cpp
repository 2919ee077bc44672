// huemaro-resume: stands in for logind on a private system bus (the one that
// DBUS_SYSTEM_BUS_ADDRESS names): takes logind's name and announces a sleep
// and the resume after it, as PrepareForSleep(true) and PrepareForSleep(false).
// scripts/demo uses it to show the tray agent reloading the curves.
//
// Exit code 0 when both signals went out, 1 when the bus or the name was not
// to be had (a real logind owns it on a real system bus).
#include "LogindNames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTextStream>

namespace {

bool announce(QDBusConnection& bus, bool goingToSleep)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(Logind::kPath), QLatin1String(Logind::kManager),
                                                     QLatin1String(Logind::kPrepareForSleep));
    signal << goingToSleep;
    return bus.send(signal);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream errors(stderr);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        errors << "huemaro-resume: no system bus: " << bus.lastError().message() << '\n';
        return 1;
    }
    if (!bus.registerService(QLatin1String(Logind::kService))) {
        errors << "huemaro-resume: cannot own " << Logind::kService << ": " << bus.lastError().message() << '\n';
        return 1;
    }
    const bool sent = announce(bus, true) && announce(bus, false);
    // Delivered before the name goes.
    bus.interface()->call(QStringLiteral("GetId"));
    bus.unregisterService(QLatin1String(Logind::kService));
    return sent ? 0 : 1;
}
