// The controller of the device "HuemaroDisplayLite", through which the
// calibration program measures every patch: it selects the display
// technology's calibration matrix in the instrument when another one is
// active, then measures.
#pragma once

#include "device/Devices/ColorimeterController.h"
#include "device/IDeviceControllerListener.h"

namespace CalvoraDevice {
inline namespace Client {

// What the instrument model implements to hear this controller.
class VUDisplayDeviceControllerListener : public IDeviceControllerListener {};

class VuDisplayDeviceController : public ColorimeterController {
public:
    VuDisplayDeviceController();

    // Measures with the calibration matrix calMatrix (-1 unknown, 0 white
    // LED, 1 CCFL), selecting it first when another one is active. False
    // when nothing could be sent (no connected device).
    bool measureWithCalibration(int calMatrix);
    // The matrix now active in the instrument; -1 without a connected device
    // or without the attribute.
    int activeCalibration() const;
};

} // namespace Client
} // namespace CalvoraDevice
