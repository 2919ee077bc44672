// Shared state of the "vud3" instrument model; listens to the "vud3"
// colorimeter controller.
#pragma once

#include "DeviceModelSharedState.h"
#include "device/IDeviceControllerListener.h"

inline namespace HuemaroApp {

class DeviceModelPrivateVuD3 : public DeviceModelListener<CalvoraDevice::IDeviceControllerListener> {
public:
    // Made on first use (which also makes the controller), destroyed at exit.
    static DeviceModelPrivateVuD3* instance();

private:
    DeviceModelPrivateVuD3();
};

} // namespace HuemaroApp
