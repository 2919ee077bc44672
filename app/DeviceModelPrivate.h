// Shared state of the "HuemaroDisplayLite" instrument model; listens to the
// colorimeter controller of that name.
#pragma once

#include "DeviceModelSharedState.h"
#include "device/Devices/VuDisplayDeviceController.h"

inline namespace HuemaroApp {

class DeviceModelPrivate : public DeviceModelListener<CalvoraDevice::VUDisplayDeviceControllerListener> {
public:
    // Made on first use (which also makes the controller), destroyed at exit.
    static DeviceModelPrivate* instance();

private:
    DeviceModelPrivate();
};

} // namespace HuemaroApp
