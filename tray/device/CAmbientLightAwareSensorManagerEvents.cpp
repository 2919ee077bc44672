/*
 * Follows an ambient-light sensor service on the system D-Bus and feeds its readings to a
 * CAmbientLightAwareSensorEvents sink, whose mean this object re-emits. start watches the service
 * and its PropertiesChanged signal. When the service is present, readCurrent fetches all
 * properties; a sensor with ambient light is then claimed, added and read again. Later level
 * changes go through readLevel, which checks the unit before passing lux on. The started flag
 * guards every asynchronous reply, and stop releases the claim and drops the sensor.
 */
#include "device/CAmbientLightAwareSensorManagerEvents.h"

#include "LogLine.h"
#include "Common/Logger.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <limits>

inline namespace HuemaroTray {

namespace {

const QString kService = QStringLiteral("net.hadess.SensorProxy");
const QString kPath = QStringLiteral("/net/hadess/SensorProxy");
const QString kInterface = QStringLiteral("net.hadess.SensorProxy");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLightLevel = QStringLiteral("LightLevel");
const QString kLightLevelUnit = QStringLiteral("LightLevelUnit");
const QString kHasAmbientLight = QStringLiteral("HasAmbientLight");
// The proxy stands for one sensor; its service name is that sensor's id.
const QString& kSensorId = kService;

void logError(const QString& position, const QString& message)
{
    Logger::getLogger(QString::fromLatin1(kDisplayLoggerFileName))->error(position, message);
}

} // namespace

CAmbientLightAwareSensorManagerEvents::CAmbientLightAwareSensorManagerEvents(const QDBusConnection& connection)
    : sensorManager(connection)
    , sink(new CAmbientLightAwareSensorEvents(this))
{
    // The sink is a child of this object; its means are forwarded unchanged.
    connect(sink, &CAmbientLightAwareSensorEvents::sgMeasurementReceived, this,
            &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived);
}

CAmbientLightAwareSensorManagerEvents::~CAmbientLightAwareSensorManagerEvents()
{
    stop();
}

void CAmbientLightAwareSensorManagerEvents::start()
{
    if (started)
        return;
    // Without a bus, started stays false, so a later start can try again.
    if (!sensorManager.isConnected()) {
        logError(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("No system bus, so no ambient-light sensor: %1").arg(sensorManager.lastError().message()));
        return;
    }
    started = true;
    watcher = new QDBusServiceWatcher(
        kService, sensorManager,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &CAmbientLightAwareSensorManagerEvents::onSensorEnter);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &CAmbientLightAwareSensorManagerEvents::onSensorLeave);
    // QDBusConnection::connect takes the slot as a SLOT signature, matched against the signal's
    // arguments.
    sensorManager.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                          SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // The watcher reports only later registrations, so a service that is already running is read
    // now.
    if (sensorManager.interface() && sensorManager.interface()->isServiceRegistered(kService))
        onSensorEnter();
}

void CAmbientLightAwareSensorManagerEvents::stop()
{
    if (!started)
        return;
    started = false;
    // ReleaseLight is sent only when a claim succeeded, and its reply is not awaited.
    if (sensors.contains(kSensorId))
        sensorManager.asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReleaseLight")));
    removeSensor();
    sensorManager.disconnect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                             SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    delete watcher;
    watcher = nullptr;
    // After a restart the unit must be read again before any level is accepted.
    unit.clear();
}

void CAmbientLightAwareSensorManagerEvents::onSensorEnter()
{
    readCurrent();
}

void CAmbientLightAwareSensorManagerEvents::onSensorLeave()
{
    removeSensor();
    unit.clear();
    emit sgDeviceStatusChanged();
}

void CAmbientLightAwareSensorManagerEvents::readCurrent()
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("GetAll"));
    getAll << kInterface;
    // The reply watcher is parented to this object and deletes itself once finished.
    auto* call = new QDBusPendingCallWatcher(sensorManager.asyncCall(getAll), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &CAmbientLightAwareSensorManagerEvents::onPropertiesRead);
}

void CAmbientLightAwareSensorManagerEvents::onPropertiesRead(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    // A reply arriving after stop is dropped.
    if (!started)
        return;
    const QDBusPendingReply<QVariantMap> reply = *call;
    if (reply.isError()) {
        logError(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("The ambient-light sensor service did not answer: %1").arg(reply.error().message()));
    } else {
        const QVariantMap properties = reply.value();
        // No ambient light drops the sensor; a sensor not yet claimed is claimed; a claimed sensor
        // has its level read from this same reply.
        if (!properties.value(kHasAmbientLight).toBool())
            removeSensor();
        else if (!sensors.contains(kSensorId))
            claim(); // reads the level again once claimed
        else
            readLevel(properties);
    }
    // Emitted after every reply while started, including after an error.
    emit sgDeviceStatusChanged();
}

void CAmbientLightAwareSensorManagerEvents::claim()
{
    // Only one ClaimLight call runs at a time; another request made while waiting is ignored.
    if (claiming)
        return;
    claiming = true;
    auto* call = new QDBusPendingCallWatcher(sensorManager.asyncCall(QDBusMessage::createMethodCall(
                                                 kService, kPath, kInterface, QStringLiteral("ClaimLight"))),
                                             this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Cleared before the started check, so a later start can claim again.
        claiming = false;
        if (!started)
            return;
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError()) {
            logError(HUEMARO_SOURCE_POSITION,
                     QStringLiteral("Claiming the ambient-light sensor failed: %1").arg(reply.error().message()));
            return;
        }
        // The sensor counts only after a successful claim; the GetAll that follows carries the
        // first level to readLevel.
        addSensor();
        readCurrent();
    });
}

void CAmbientLightAwareSensorManagerEvents::addSensor()
{
    if (sensors.contains(kSensorId))
        return;
    sensors.insert(kSensorId);
    emit sgSensorAdded();
}

void CAmbientLightAwareSensorManagerEvents::removeSensor()
{
    // Removing an absent sensor emits nothing; otherwise the sink drops its value too.
    if (!sensors.remove(kSensorId))
        return;
    sink->remove(kSensorId);
    emit sgSensorRemoved();
}

void CAmbientLightAwareSensorManagerEvents::onPropertiesChanged(const QString& interfaceName,
                                                                const QVariantMap& changed,
                                                                const QStringList& invalidated)
{
    // Signals for other interfaces on the same path are ignored.
    if (!started || interfaceName != kInterface)
        return;
    if (changed.contains(kHasAmbientLight)) {
        if (!changed.value(kHasAmbientLight).toBool()) {
            removeSensor();
            emit sgDeviceStatusChanged();
            return;
        }
        // A sensor that has just gained ambient light is claimed; its level arrives through the
        // read that follows the claim.
        if (!sensors.contains(kSensorId)) {
            claim();
            return;
        }
    }
    // Level changes of an unclaimed sensor are ignored.
    if (!sensors.contains(kSensorId))
        return;
    if (changed.contains(kLightLevel))
        readLevel(changed);
    else if (changed.contains(kLightLevelUnit) || invalidated.contains(kLightLevel)
             || invalidated.contains(kLightLevelUnit))
        readCurrent(); // a new unit without its level: ask for both
}

void CAmbientLightAwareSensorManagerEvents::readLevel(const QVariantMap& properties)
{
    // A unit in the same map is taken first, so a change carrying both values is judged by its new
    // unit.
    if (properties.contains(kLightLevelUnit))
        unit = properties.value(kLightLevelUnit).toString();
    if (!properties.contains(kLightLevel))
        return;
    // An empty unit, as before the first read or after stop, also fails this check and invalidates
    // the value.
    if (unit != QLatin1String("lux")) {
        logError(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("The ambient-light sensor reports in \"%1\" units, not in lux").arg(unit));
        sink->invalidate(kSensorId);
        return;
    }
    bool number = false;
    const double lux = properties.value(kLightLevel).toDouble(&number);
    // A level that is not a number becomes NaN, which setLux logs and turns into an invalid value.
    sink->setLux(kSensorId, number ? lux : std::numeric_limits<double>::quiet_NaN());
}

} // namespace HuemaroTray
