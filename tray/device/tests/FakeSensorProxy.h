/*
 * Property reads on the exported object answer from a value map, so the bus sees whatever appear
 * or change last stored. appear must come first: it stores the values, then registers the object
 * and the service, and leave undoes both. change merges keys into the map and announces only the
 * keys it was given. The claims and releases counters count calls of the two exported slots, and
 * tests read them directly.
 */
#pragma once

// A sensor service in the test process, on a bus connection of its own: the
// object and interface of iio-sensor-proxy's light sensor, whose values the
// test changes (each change is announced with PropertiesChanged).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

class FakeSensorProxy : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.SensorProxy")
    Q_PROPERTY(bool HasAmbientLight READ hasAmbientLight)
    Q_PROPERTY(QString LightLevelUnit READ lightLevelUnit)
    Q_PROPERTY(double LightLevel READ lightLevel)
public:
    explicit FakeSensorProxy(const QDBusConnection& connection)
        : bus(connection)
    {
    }

    bool hasAmbientLight() const { return values.value(QStringLiteral("HasAmbientLight")).toBool(); }
    QString lightLevelUnit() const { return values.value(QStringLiteral("LightLevelUnit")).toString(); }
    double lightLevel() const { return values.value(QStringLiteral("LightLevel")).toDouble(); }

    // Takes the service name with these values.
    bool appear(const QVariantMap& properties)
    {
        values = properties;
        // The && short-circuits: if the object cannot be registered, the service name is never
        // requested and false is returned.
        return bus.registerObject(QStringLiteral("/net/hadess/SensorProxy"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
               && bus.registerService(QStringLiteral("net.hadess.SensorProxy"));
    }
    void leave()
    {
        bus.unregisterService(QStringLiteral("net.hadess.SensorProxy"));
        bus.unregisterObject(QStringLiteral("/net/hadess/SensorProxy"));
    }
    void change(const QVariantMap& properties)
    {
        // Merges rather than replaces, so keys left out of the argument keep their earlier values
        // for later property reads.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            values.insert(it.key(), it.value());
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/net/hadess/SensorProxy"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        // The signal carries the interface name, only the changed values, and an empty list of
        // invalidated properties.
        changed << QStringLiteral("net.hadess.SensorProxy") << properties << QStringList();
        bus.send(changed);
    }

    int claims = 0;
    int releases = 0;

public slots:
    // ExportAllSlots makes these callable over the bus; each call only counts.
    void ClaimLight() { ++claims; }
    void ReleaseLight() { ++releases; }

private:
    QDBusConnection bus;
    QVariantMap values;
};
