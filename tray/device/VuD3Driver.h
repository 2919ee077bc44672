// The measurement driver of the display colorimeter.
#pragma once

#include "device/BrumoDriver.h"
#include "device/VuD3SDKWrapper.h"

inline namespace HuemaroTray {

class VuD3Driver : public BrumoDriver {
    Q_OBJECT
public:
    explicit VuD3Driver(VuD3SDKWrapper* wrapper);

    bool isSupported() override;
    bool requestCalibrationMatrices() override;
    virtual bool getActiveCalibrationMatrix(QString& key);

signals:
    // Re-emits the command layer's matrices from a GetCalibrations answer.
    void sgFoundCalibrationMatrices(CalibrationMatrixList matrices);

private:
    // The same object as the base's command layer, kept with its own type for the matrix commands.
    VuD3SDKWrapper* colorimeter;
};

} // namespace HuemaroTray
