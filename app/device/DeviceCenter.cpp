#include "device/DeviceCenter.h"

#include "ClientCallbackDispatch.h"
#include "device/CommandResponse.h"
#include "device/DeviceException.h"
#include "device/FrameworkText.h"

#include <cvdevice/CVDeviceCenter.h>
#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVValues.h>

#include <algorithm>

namespace CalvoraDevice {
inline namespace Client {

namespace {

// An empty name stands for every device.
CVStringRef nameOrNull(const std::string& name)
{
    return name.empty() ? nullptr : constString(name);
}

} // namespace

DeviceCenter* DeviceCenter::distributedCenter()
{
    static DeviceCenter* instance = nullptr;
    if (!instance)
        instance = new DeviceCenter(CVDeviceCenterGetDistributedCenter());
    return instance;
}

DeviceCenter::DeviceCenter(CVDeviceCenterRef reference)
    : centre(reference, false)
{
    CVDeviceCenterRegisterDeviceObserver(ref(), this, nullptr, &DeviceCenter::deviceCallback);
    dispatchClientCallbacksOnThisThread(ref());
    // Devices the framework knew before this view existed.
    const Type known(CVDeviceCenterCopyDevices(ref()), true);
    for (size_t i = 0, count = CVArrayGetCount(known.ref()); i < count; ++i)
        trackDeviceChange(CVArrayGetValueAtIndex(known.ref(), i), kCVDeviceChangeUpdated);
}

const Device* DeviceCenter::deviceByPath(const std::string& path)
{
    ref();
    return byPath[path];
}

void DeviceCenter::registerDeviceObserver(IDeviceObserver* observer, const std::string& name)
{
    const CVDeviceCenterRef reference = ref();
    if (!observer)
        CV_DEVICE_THROW("NULL value");
    CVDeviceCenterRegisterDeviceObserver(reference, observer, nameOrNull(name), &DeviceCenter::deviceObserverCallback);
}

void DeviceCenter::registerCommandResponseObserver(ICommandResponseObserver* observer, const std::string& name,
                                                   bool allClients)
{
    const CVDeviceCenterRef reference = ref();
    if (!observer)
        CV_DEVICE_THROW("NULL value");
    CVDeviceCenterRegisterCommandResponseObserver(reference, observer, nameOrNull(name),
                                                  &DeviceCenter::commandResponseObserverCallback, allClients);
}

void DeviceCenter::unregisterDeviceObserver(IDeviceObserver* observer, const std::string& name)
{
    const CVDeviceCenterRef reference = ref();
    if (!observer)
        CV_DEVICE_THROW("NULL value");
    CVDeviceCenterUnregisterDeviceObserver(reference, observer, nameOrNull(name));
}

void DeviceCenter::unregisterCommandResponseObserver(ICommandResponseObserver* observer, const std::string& name)
{
    const CVDeviceCenterRef reference = ref();
    if (!observer)
        CV_DEVICE_THROW("NULL value");
    CVDeviceCenterUnregisterCommandResponseObserver(reference, observer, nameOrNull(name));
}

void DeviceCenter::deviceObserverCallback(void* context, CVDeviceRef reference, int change)
{
    if (!context || !reference)
        return;
    try {
        static_cast<IDeviceObserver*>(context)->deviceDidChange(Device(reference, false), change);
    } catch (const std::exception&) {
        // The framework must never see the program's exceptions; the handle
        // classes have logged where they were raised.
    }
}

void DeviceCenter::commandResponseObserverCallback(void* context, CVDeviceCommandResponseRef reference)
{
    if (!context || !reference)
        return;
    try {
        static_cast<ICommandResponseObserver*>(context)->didReceiveCommandResponse(CommandResponse(reference, false));
    } catch (const std::exception&) {
        // As above.
    }
}

void DeviceCenter::deviceCallback(void* center, CVDeviceRef reference, int change)
{
    if (!center || !reference)
        return;
    try {
        static_cast<DeviceCenter*>(center)->trackDeviceChange(reference, change);
    } catch (const std::exception&) {
        // As above.
    }
}

void DeviceCenter::trackDeviceChange(CVDeviceRef reference, int change)
{
    const std::string path = Device(reference, false).path();
    const Device*& entry = byPath[path];
    if (!entry) {
        devices.push_back(std::make_unique<Device>(reference, false));
        entry = devices.back().get();
    }
    if (change != kCVDeviceChangeRemoved)
        return;
    const Device* removed = entry;
    byPath.erase(path);
    devices.erase(std::find_if(devices.begin(), devices.end(),
                               [removed](const std::unique_ptr<Device>& device) { return device.get() == removed; }));
}

} // namespace Client
} // namespace CalvoraDevice
