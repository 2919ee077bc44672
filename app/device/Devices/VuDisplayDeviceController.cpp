/*
 * Measures with a chosen calibration matrix: when the instrument already has it active,
 * measureWithCalibration measures at once; otherwise it sends the selection and passes true to
 * selectAttribute, asking for a measurement afterwards.
 */
#include "device/Devices/VuDisplayDeviceController.h"

#include "device/ClientKeys.h"

#include <string>

namespace CalvoraDevice {
inline namespace Client {

VuDisplayDeviceController::VuDisplayDeviceController()
    : ColorimeterController(kDeviceIdentifierHuemaroDisplayLite)
{
}

bool VuDisplayDeviceController::measureWithCalibration(int calMatrix)
{
    if (!deviceUsable())
        return false;
    leaveErrorStep();
    if (activeCalibration() == calMatrix)
        measure();
    else
        selectAttribute(kCVDeviceAttributeActiveCalibration, std::to_string(calMatrix), true);
    return true;
}

int VuDisplayDeviceController::activeCalibration() const
{
    return deviceUsable() ? device()->intAttributeForKey(kCVDeviceAttributeActiveCalibration) : -1;
}

} // namespace Client
} // namespace CalvoraDevice
