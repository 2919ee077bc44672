// The client's view of the framework's distributed device centre: the devices
// it has reported, by path, and the registration of observers through
// callbacks that keep the program's exceptions away from the framework.
//
// The framework's client callbacks run on the thread that created the centre
// (the GUI thread), so the centre and the controllers need no locks.
#pragma once

#include "device/Device.h"
#include "device/DeviceObservers.h"
#include "device/Type.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class DeviceCenter {
public:
    // The process's one centre, made on the first call and never destroyed.
    // Raises "NULL value" when the framework has no centre (the next call tries again).
    static DeviceCenter* distributedCenter();

    // The device last reported under the path; null when none.
    const Device* deviceByPath(const std::string& path);

    // An empty name observes every device.
    void registerDeviceObserver(IDeviceObserver* observer, const std::string& name);
    void registerCommandResponseObserver(ICommandResponseObserver* observer, const std::string& name, bool allClients);
    void unregisterDeviceObserver(IDeviceObserver* observer, const std::string& name);
    void unregisterCommandResponseObserver(ICommandResponseObserver* observer, const std::string& name);

    // The framework's callbacks.
    static void deviceObserverCallback(void* context, CVDeviceRef device, int change);
    static void commandResponseObserverCallback(void* context, CVDeviceCommandResponseRef response);
    static void deviceCallback(void* center, CVDeviceRef device, int change);

    DeviceCenter(const DeviceCenter&) = delete;
    DeviceCenter& operator=(const DeviceCenter&) = delete;

private:
    explicit DeviceCenter(CVDeviceCenterRef reference);

    void trackDeviceChange(CVDeviceRef reference, int change);
    CVDeviceCenterRef ref() const { return centre.ref(); }

    Type centre;
    std::vector<std::unique_ptr<Device>> devices; // in order of first report
    std::map<std::string, const Device*> byPath;
};

} // namespace Client
} // namespace CalvoraDevice
