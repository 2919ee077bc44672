// The tray's command layer over the device framework, as the measurement
// driver sees it. `type` is a MeasurementDevice code.
#pragma once

#include <QString>
#include <QStringList>

inline namespace HuemaroTray {

class IBrumoSDKWrapper {
public:
    virtual ~IBrumoSDKWrapper() = default;
    virtual int registerObservers() = 0;
    virtual void setResponseObserverOption(bool option) = 0;
    virtual bool responseObserverOption() = 0;
    virtual bool isAvailable(int type) = 0;
    virtual bool isEnabled(int type) = 0;
    virtual bool isConnected(int type) = 0;
    virtual bool enable(int type) = 0;
    virtual bool disable(int type) = 0;
    virtual bool measure(int type) = 0;
    virtual bool calibrate(int type) = 0;
    // -1 calibrating, 0 not calibrated, 1 calibrated.
    virtual int calibrationStatus(int type) = 0;
    virtual bool setMode(const QString& mode, int type) = 0;
    virtual QString mode(int type) = 0;
    virtual QStringList getModes(int type) = 0;
    virtual bool setScreenType(int type) = 0;
    virtual QString serialNumber(int type) = 0;
    // The instrument's LED patterns; nothing for instruments without them.
    virtual void setLEDMeasurement() = 0;
    virtual void flashLED() = 0;
    virtual void setLEDMeasurementDone() = 0;
    virtual void setLEDIdle() = 0;
    virtual void setLEDWrongPosition() = 0;
    virtual void setLEDOff() = 0;
};

} // namespace HuemaroTray
