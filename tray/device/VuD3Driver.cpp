/*
 * Adds the display colorimeter's calibration-matrix calls to the measurement driver, each reaching
 * the command layer only when the display colorimeter is ready. It also forwards the layer's found
 * matrices as the driver's own signal.
 */
#include "device/VuD3Driver.h"

inline namespace HuemaroTray {

VuD3Driver::VuD3Driver(VuD3SDKWrapper* wrapper)
    : BrumoDriver(wrapper)
    , colorimeter(wrapper)
{
    // The base constructor wired the signals every command layer has.
    connect(colorimeter, &VuD3SDKWrapper::sgFoundCalibrationMatrices, this, &VuD3Driver::sgFoundCalibrationMatrices);
}

bool VuD3Driver::isSupported()
{
    return true;
}

bool VuD3Driver::requestCalibrationMatrices()
{
    return isReady(DisplayColorimeter) && colorimeter->requestCalibrationMatrices();
}

bool VuD3Driver::getActiveCalibrationMatrix(QString& key)
{
    return isReady(DisplayColorimeter) && colorimeter->getActiveCalibrationMatrix(key);
}

} // namespace HuemaroTray
