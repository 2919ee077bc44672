// The last lux value of each ambient-light sensor and their mean. A sensor
// without a valid value (not ready, unreadable, or reporting nonsense) does
// not count; with no valid value at all nothing is published, since 0 lux
// would read as a dark room.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

inline namespace HuemaroTray {

class CAmbientLightAwareSensorEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A reading of the sensor; a value that is not a finite number of 0 or
    // more is logged and leaves the sensor without a valid value. Publishes.
    void setLux(const QString& sensor, double lux);
    // The sensor has no valid value now (left the ready state). Publishes.
    void invalidate(const QString& sensor);
    // The sensor is gone; publishes when it had a value.
    void remove(const QString& sensor);

signals:
    void sgMeasurementReceived(float lux);

private:
    void publish();

    QMap<QString, float> luxBySensor; // -1.0: no valid value
};

} // namespace HuemaroTray
