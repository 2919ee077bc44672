/*
 * Measures through the second variant's controller, choosing its calibration key from the display
 * technology.
 */
#include "DeviceModelVuD3.h"

#include "DeviceModelPrivateVuD3.h"
#include "EnumWrapper.h"
#include "device/Devices/VuD3DeviceController.h"

#include <QDebug>

inline namespace HuemaroApp {

DeviceModelVuD3::DeviceModelVuD3(QObject* parent)
    : DeviceModel(DeviceModelPrivateVuD3::instance(), parent)
{
}

void DeviceModelVuD3::measure(int calMatrix)
{
    qDebug("Send measure command");
    // WHITE_LED selects one key, and every other calMatrix value selects the other.
    const std::string key = calMatrix == EnumWrapper::WHITE_LED ? "Generic Type 9" : "Generic Type 3";
    // The lambda captures key by reference, which holds because measureWith runs it before
    // returning.
    sharedState()->measureWith("DeviceModelVuD3::measure", [&key](CalvoraDevice::DeviceController* controller) {
        auto* colorimeter = dynamic_cast<CalvoraDevice::VuD3DeviceController*>(controller);
        if (!colorimeter || colorimeter->step() == CalvoraDevice::DeviceController::kStepNoDevice)
            return false;
        // A key the controller already holds is not sent again; otherwise the key is set together
        // with the measurement.
        if (colorimeter->calibrationKey() == key)
            colorimeter->measure();
        else
            colorimeter->setCalibrationKeyAndMeasure(key);
        return true;
    });
}

} // namespace HuemaroApp
