#include "CalvoraDevice/Device.h"

#include <cvdevice/CVValues.h>

#include "CalvoraDevice/FrameworkString.h"

namespace CalvoraDevice {

Device::Device()
    : Object(CVDeviceCreate(nullptr), Hold::Adopt)
{
    CVDeviceSetProxy(device(), false);
    CVDeviceSetEnabled(device(), true);
    CVDeviceSetAvailable(device(), true);
    CVDeviceSetConnected(device(), true);
}

const char* MutableDevice::name() const
{
    return textOf(CVDeviceGetName(device()));
}

void MutableDevice::setName(const std::string& name)
{
    FrameworkString value(name);
    CVDeviceSetName(device(), value);
}

void MutableDevice::setPath(const std::string& path)
{
    FrameworkString value(path);
    CVDeviceSetPath(device(), value);
}

const char* MutableDevice::mode() const
{
    return textOf(CVDeviceGetMode(device()));
}

void MutableDevice::setMode(const std::string& mode)
{
    FrameworkString value(mode);
    CVDeviceSetMode(device(), value);
}

std::vector<std::string> MutableDevice::modes() const
{
    std::vector<std::string> result;
    const CVArrayRef modes = CVDeviceGetModes(device());
    const std::size_t count = modes ? CVArrayGetCount(modes) : 0;
    for (std::size_t i = 0; i < count; ++i)
        result.emplace_back(textOf(CVArrayGetValueAtIndex(modes, i)));
    return result;
}

void MutableDevice::setModes(const std::vector<std::string>& modes)
{
    const CVMutableArrayRef array = CVArrayCreate();
    for (const std::string& mode : modes) {
        FrameworkString value(mode);
        CVArrayAppendValue(array, value);
    }
    CVDeviceSetModes(device(), array);
    CVRelease(array);
}

int MutableDevice::calibrationStatus() const
{
    return CVDeviceGetCalibrationStatus(device());
}

void MutableDevice::setCalibrationStatus(int status)
{
    CVDeviceSetCalibrationStatus(device(), status);
}

bool MutableDevice::softwareMeasurementAvailable() const
{
    return CVDeviceGetSoftwareMeasureAvailable(device());
}

void MutableDevice::setSoftwareMeasurementAvailable(bool available)
{
    CVDeviceSetSoftwareMeasureAvailable(device(), available);
}

void MutableDevice::setAvailable(bool available)
{
    CVDeviceSetAvailable(device(), available);
}

const char* MutableDevice::stringAttributeForKey(const std::string& key) const
{
    FrameworkString attributeKey(key);
    return textOf(CVDeviceGetAttributeForKey(device(), attributeKey));
}

void MutableDevice::setAttributeForKey(const std::string& key, const std::string& value)
{
    FrameworkString attributeKey(key);
    FrameworkString attributeValue(value);
    CVDeviceSetAttributeForKey(device(), attributeKey, attributeValue);
}

void MutableDevice::setSerialNumber(const std::string& serialNumber)
{
    FrameworkString value(serialNumber);
    CVDeviceSetSerialNumber(device(), value);
}

void MutableDevice::setLockHolder(const std::string& holder)
{
    if (holder.empty()) {
        CVDeviceSetLockHolder(device(), nullptr);
        return;
    }
    FrameworkString value(holder);
    CVDeviceSetLockHolder(device(), value);
}

void MutableDevice::setServiceVersion(const std::string& version)
{
    FrameworkString value(version);
    CVDeviceSetServiceVersion(device(), value);
}

CVResult MutableDevice::postStatus()
{
    return CVDevicePostStatus(device());
}

Receipt MutableDevice::sendCommand(const Command& command)
{
    return Receipt::fromSend(CVDeviceSendCommand(device(), command.command()));
}

} // namespace CalvoraDevice
