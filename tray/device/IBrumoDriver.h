// An instrument as the tray's ambient-light source drives it: readiness,
// modes and positions, measurements and the LED phases.
#pragma once

#include "device/MeasurementDevice.h"

#include <QList>
#include <QString>

inline namespace HuemaroTray {

class IBrumoDriver {
public:
    // Virtual, so a driver can be deleted through this interface, as the pointer
    // DeviceFactory::createDriver returns.
    virtual ~IBrumoDriver() = default;
    // The result of registering with the device framework (0 on success).
    virtual int initialise(MeasurementDevice type) = 0;
    virtual bool isInitialised() = 0;
    virtual bool setResponseObserverOption(bool option) = 0;
    virtual bool responseObserverOption() = 0;
    virtual bool isReady(MeasurementDevice type) = 0;
    virtual bool isAvailable(MeasurementDevice type) = 0;
    virtual bool isEnabled(MeasurementDevice type) = 0;
    virtual bool enableDevice(MeasurementDevice type) = 0;
    virtual bool isSupported() = 0;
    virtual bool needsCalibration(MeasurementDevice type) = 0;
    // The ambient source counts the instrument as ready only when this equals 1 and isReady is
    // true.
    virtual int calibrationStatus(MeasurementDevice type) = 0;
    virtual bool isInPatchPosition(MeasurementDevice type) = 0;
    virtual bool isInPatchMode(MeasurementDevice type) = 0;
    virtual bool isInStripMode(MeasurementDevice type) = 0;
    virtual bool isEmissionReady(MeasurementDevice type) = 0;
    virtual bool isInEmissionMode(MeasurementDevice type) = 0;
    // Chooses whether the ambient source ends or begins the wrong-position phase.
    virtual bool isInAmbientMode(MeasurementDevice type) = 0;
    // Position codes: 1 patch, 3 emission, 4 ambient.
    virtual bool isInAnyPosition(MeasurementDevice type, const QList<int>& positions) = 0;
    // position is one of the codes listed for isInAnyPosition.
    virtual bool isInPosition(MeasurementDevice type, int position) = 0;
    // VuD3Driver returns false without sending anything unless the display colorimeter is ready.
    virtual bool requestCalibrationMatrices() = 0;
    virtual bool serialNumber(MeasurementDevice type, QString& serial) = 0;
    virtual bool startDeviceCalibration(MeasurementDevice type) = 0;
    virtual bool setDeviceToMeasurePatch() = 0;
    virtual bool setDeviceToMeasureStrip() = 0;
    virtual bool setDeviceToMeasureEmissivePatch(MeasurementDevice type) = 0;
    virtual bool setDeviceToMeasureAmbient(MeasurementDevice type) = 0;
    // A true result is what makes the ambient source emit sgMeasurementStarted.
    virtual bool startMeasurement(MeasurementDevice type) = 0;
    virtual bool setCalibrationMatrix(MeasurementDevice type) = 0;
    virtual bool beginMeasurementPhase() = 0;
    virtual bool endMeasurementPhase() = 0;
    virtual bool beginAmbientPhase() = 0;
    virtual bool endAmbientPhase() = 0;
    // The ambient source begins this phase in start() and ends it in stop() and on destruction.
    // After the calibration program quits, it ends the phase and begins it again.
    virtual bool beginAmbientIdlePhase() = 0;
    virtual bool endAmbientIdlePhase() = 0;
    virtual bool beginWrongPosition() = 0;
    virtual bool endWrongPosition() = 0;
    virtual bool terminatePhase() = 0;
};

} // namespace HuemaroTray
