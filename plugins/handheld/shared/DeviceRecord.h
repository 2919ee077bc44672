#pragma once

// What a handheld plug-in's device record shows once its instrument is gone.
#include "CalvoraDevice/Device.h"

namespace handheld {

// No serial number, not calibrated, no software measurement, no attributes
// and no modes.
void clearDeviceRecord(CalvoraDevice::MutableDevice& record);

} // namespace handheld
