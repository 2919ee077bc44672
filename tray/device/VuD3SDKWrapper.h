// The command layer for the display colorimeter (type 7, device "vud3"): its
// calibration matrices, its LED patterns, and a measurement that first
// selects the matrix of the active display when a display context is given.
#pragma once

#include "device/BrumoSDKWrapper.h"
#include "vud3/DisplayTechnology.h"

inline namespace HuemaroTray {

class IVuD3DisplayContext;

class VuD3SDKWrapper : public BrumoSDKWrapper {
    Q_OBJECT
public:
    // Neither service is owned; the display context may be null.
    VuD3SDKWrapper(IBrumoSettings* settings, IVuD3DisplayContext* displayContext, CVDeviceCenterRef centre = nullptr);

    bool measure(int type) override;
    virtual bool getActiveCalibrationMatrix(QString& key);
    virtual bool requestCalibrationMatrices();
    virtual bool setVuD3Matrix(const QString& key);

    // A "GetCalibrations" answer's entries, in the answer's order; entries
    // whose "Type" is not a number of 1 or more are left out.
    static CalibrationMatrixList calibrationMatricesFromData(CVDataRef data);

signals:
    void sgFoundCalibrationMatrices(CalibrationMatrixList matrices);

public slots:
    void setLEDMeasurement() override;
    void flashLED() override;
    void setLEDMeasurementDone() override;
    void setLEDIdle() override;
    void setLEDWrongPosition() override;
    void setLEDOff() override;

protected:
    bool onControlResponseCallbackImpl(CVDeviceCommandResponseRef response, const QString& deviceName) override;
    bool answerReceived(int type, const QString& command, CVDeviceCommandResponseRef response) override;

private:
    void setLed(const char* config, const char* offTime, const char* onTime, const char* repetition);

    IVuD3DisplayContext* displayContext;
};

} // namespace HuemaroTray
