// The computer's own ambient-light sensor, served by iio-sensor-proxy on the
// system D-Bus ("net.hadess.SensorProxy"): the light is claimed when the
// service shows one, and every change of its level is published (through
// CAmbientLightAwareSensorEvents). The service may come and go. All calls to
// it are asynchronous, so the GUI thread never waits for the sensor.
#pragma once

#include "device/CAmbientLightAwareSensorEvents.h"
#include "device/IAmbientLightAwareSensorManagerEvents.h"

#include <QDBusConnection>
#include <QSet>
#include <QVariantMap>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

inline namespace HuemaroTray {

class CAmbientLightAwareSensorManagerEvents : public IAmbientLightAwareSensorManagerEvents {
    Q_OBJECT
public:
    // The system bus unless told otherwise.
    explicit CAmbientLightAwareSensorManagerEvents(const QDBusConnection& bus = QDBusConnection::systemBus());
    ~CAmbientLightAwareSensorManagerEvents() override;

    // Without a system bus: a log line, and a source without sensors.
    void start() override;
    void stop() override;
    bool isSupported() override { return true; }
    bool isReady() override { return true; }
    bool isInPosition() override { return true; }
    bool hasSensors() override { return !sensors.isEmpty(); }
    // Values arrive as the sensor changes; nothing to ask for.
    void measure() override {}

private slots:
    void onSensorEnter();
    void onSensorLeave();
    void onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

private:
    // Asks the service for the light's current properties (level and unit).
    void readCurrent();
    void onPropertiesRead(QDBusPendingCallWatcher* call);
    void claim();
    void addSensor();
    void removeSensor();
    void readLevel(const QVariantMap& properties);

    // The bus on which the sensor service is reached.
    QDBusConnection sensorManager;
    CAmbientLightAwareSensorEvents* sink;
    QDBusServiceWatcher* watcher = nullptr;
    bool started = false;
    bool claiming = false;
    QString unit; // the service's last "LightLevelUnit"
    QSet<QString> sensors;
};

} // namespace HuemaroTray
