#include "LogindSleepWatcher.h"

#include "LogindNames.h"

#include <QDBusConnection>
#include <QDBusError>

LogindSleepWatcher::LogindSleepWatcher(QObject* parent)
    : QObject(parent)
{
}

bool LogindSleepWatcher::watch(QString* error)
{
    if (watching)
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("The system D-Bus is not available (%1)").arg(bus.lastError().message());
        return false;
    }
    watching =
        bus.connect(QLatin1String(Logind::kService), QLatin1String(Logind::kPath), QLatin1String(Logind::kManager),
                    QLatin1String(Logind::kPrepareForSleep), this, SLOT(onPrepareForSleep(bool)));
    if (!watching)
        *error = QStringLiteral("Cannot watch PrepareForSleep: %1").arg(bus.lastError().message());
    return watching;
}

void LogindSleepWatcher::onPrepareForSleep(bool start)
{
    if (start)
        emit goingToSleep();
    else
        emit resumed();
}
