#include "DeviceModelPrivate.h"

#include "device/ClientKeys.h"

inline namespace HuemaroApp {

DeviceModelPrivate* DeviceModelPrivate::instance()
{
    static DeviceModelPrivate state;
    return &state;
}

// Constructing the state registers it with its controller; true makes it signal sgSerialNumber on
// connection changes.
DeviceModelPrivate::DeviceModelPrivate()
    : DeviceModelListener("DeviceModelPrivate", CalvoraDevice::kDeviceIdentifierHuemaroDisplayLite, true)
{
}

} // namespace HuemaroApp
