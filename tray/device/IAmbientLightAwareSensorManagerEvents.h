// A source of the room's light level in lux: the computer's own sensors or
// the display colorimeter. Nothing is published without a valid reading.
#pragma once

#include <QObject>

inline namespace HuemaroTray {

class IAmbientLightAwareSensorManagerEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isSupported() = 0;
    virtual bool isReady() = 0;
    virtual bool isInPosition() = 0;
    virtual bool hasSensors() = 0;
    virtual void measure() = 0;

signals:
    void sgDeviceStatusChanged();
    void sgSensorAdded();
    void sgSensorRemoved();
    void sgMeasurementReceived(float lux);
};

} // namespace HuemaroTray
