#include "DeviceModelPrivateVuD3.h"

#include "device/ClientKeys.h"

inline namespace HuemaroApp {

DeviceModelPrivateVuD3* DeviceModelPrivateVuD3::instance()
{
    static DeviceModelPrivateVuD3 state;
    return &state;
}

// Constructing the state registers it with its controller; false keeps it from signalling
// sgSerialNumber on connection changes.
DeviceModelPrivateVuD3::DeviceModelPrivateVuD3()
    : DeviceModelListener("DeviceModelPrivateVuD3", CalvoraDevice::kDeviceIdentifierVuD3, false)
{
}

} // namespace HuemaroApp
