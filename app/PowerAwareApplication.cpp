/*
 * Sets up the application object in a fixed order. The single-instance guard comes first, and when
 * another instance runs, the constructor stops before the power source is read. watchPowerEvents()
 * is a separate step that connects logind's resume signal and UPower's property changes. Both
 * paths read the power-supply folder and turn a change of the AC state into a PowerEvent posted to
 * this object, which event() logs and consumes. Keep-awake is a logind inhibitor held between
 * disablePowerSaving() and enablePowerSaving(), and released again in the destructor.
 */
#include "PowerAwareApplication.h"

#include "ApplicationPaths.h"
#include "Logger.h"
#include "PowerEvent.h"
#include "PowerSupplyStatus.h"

#include <QDBusConnection>

inline namespace HuemaroApp {

PowerAwareApplication::PowerAwareApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , powerSupplyFolder(QLatin1String(kPowerSupplyFolder))
{
    // The guard's folder is the runtime folder. When there is none, the user data folder is used
    // instead and created first.
    const ApplicationPaths& paths = ApplicationPaths::instance();
    QString folder = paths.runtimeFolder();
    if (folder.isEmpty()) {
        folder = paths.userDataFolder();
        paths.makePath(folder);
    }
    // The guard's key is made from the program file's path.
    instanceGuard =
        std::make_unique<SingleInstanceGuard>(folder, SingleInstanceGuard::keyForProgram(applicationFilePath()));
    // Returning here leaves acPowered at its default of true, with the power state never read.
    if (isRunning())
        return;
    // A guard that could only be set up in part is logged, and the program goes on.
    if (!instanceGuard->problem().isEmpty())
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("Single-instance guard incomplete: %1.").arg(instanceGuard->problem()));
    refreshPowerSource();
}

PowerAwareApplication::~PowerAwareApplication()
{
    // Lets go of a keep-awake lock that is still held when the application ends without
    // enablePowerSaving().
    inhibitor.release();
}

bool PowerAwareApplication::isRunning() const
{
    return instanceGuard->isAnotherInstanceRunning();
}

void PowerAwareApplication::setPowerSupplyFolder(const QString& folder)
{
    powerSupplyFolder = folder;
}

void PowerAwareApplication::watchPowerEvents()
{
    QString error;
    // The result is kept so that isWatchingPowerEvents() can report it.
    watchingPowerEvents = sleepWatcher.watch(&error);
    if (!watchingPowerEvents) {
        appLog()->error(HUEMARO_SOURCE_POSITION, error + QStringLiteral("; no power events will arrive."));
        return;
    }
    // UniqueConnection keeps a second call of watchPowerEvents() from delivering each resume
    // twice.
    connect(&sleepWatcher, &LogindSleepWatcher::resumed, this, &PowerAwareApplication::onResumed, Qt::UniqueConnection);
    // UPower announces power-source changes; without it the state is read at
    // start and after each resume only.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.UPower"),
                                         QStringLiteral("/org/freedesktop/UPower"),
                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("PropertiesChanged"), this, SLOT(onPowerStatusChange()));
}

void PowerAwareApplication::onResumed()
{
    // Resumed is posted before the AC state is read again. refreshPowerSource() only updates
    // acPowered, so a change of power source during sleep posts no OnBattery or OnAcPower.
    postPowerEvent(PowerEvent::Resumed);
    refreshPowerSource();
}

void PowerAwareApplication::refreshPowerSource()
{
    // An unreadable folder keeps the previous state. Unknown (no mains supply) counts as AC power,
    // since only Offline means battery.
    if (const std::optional<AcLineStatus> status = readAcLineStatus(powerSupplyFolder))
        acPowered = *status != AcLineStatus::Offline;
}

void PowerAwareApplication::onPowerStatusChange()
{
    const std::optional<AcLineStatus> status = readAcLineStatus(powerSupplyFolder);
    if (!status)
        return;
    const bool nowAc = *status != AcLineStatus::Offline;
    // Only a change posts an event. With acPowered true and Offline read, OnBattery is posted
    // once; a second PropertiesChanged that reads Offline posts nothing.
    if (acPowered && !nowAc) {
        postPowerEvent(PowerEvent::OnBattery);
        acPowered = false;
    } else if (!acPowered && nowAc) {
        postPowerEvent(PowerEvent::OnAcPower);
        acPowered = true;
    }
}

void PowerAwareApplication::postPowerEvent(int kind)
{
    // Posted, not sent: the event is handled later by the event loop, and the queue owns the
    // heap-allocated event.
    postEvent(this, new PowerEvent(kind));
}

bool PowerAwareApplication::event(QEvent* e)
{
    // The registered type picks out PowerEvents; they are logged by name and marked handled so
    // QApplication never sees them.
    if (e->type() == PowerEvent::eventType()) {
        appLog()->info(QStringLiteral("Power event: %1")
                           .arg(QLatin1String(PowerEvent::kindName(static_cast<PowerEvent*>(e)->kind))));
        return true;
    }
    return QApplication::event(e);
}

void PowerAwareApplication::disablePowerSaving()
{
    // The flag is set even when the inhibitor cannot be acquired, so isPowerSavingDisabled()
    // reports the request, not the lock.
    powerSavingDisabled = true;
    QString error;
    if (!inhibitor.acquire(&error))
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Cannot keep the machine awake: %1").arg(error));
}

void PowerAwareApplication::enablePowerSaving()
{
    powerSavingDisabled = false;
    inhibitor.release();
}

} // namespace HuemaroApp
