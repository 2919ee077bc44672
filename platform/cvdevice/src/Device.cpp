// Device records: fields, copies and change flags. Posting and sending live
// with the device centre.
#include "RecordFields.h"
#include "Records.h"
#include "cvdevice/CVDeviceRecord.h"

namespace cvd {

DeviceObject* newDevice()
{
    auto* d = new DeviceObject;
    d->attributes = makeDictionary();
    registerObject(d, kCVTypeIDDevice);
    return d;
}

void copyDeviceFields(DeviceObject* target, const DeviceObject* source)
{
    assignStored(target->name, source->name);
    assignStored(target->path, source->path);
    assignStored(target->serialNumber, source->serialNumber);
    assignStored(target->mode, source->mode);
    CVArrayRef modes = source->modes ? copyArray(static_cast<const ArrayObject*>(source->modes)) : nullptr;
    releaseStored(target->modes);
    target->modes = modes;
    target->calibrationStatus = source->calibrationStatus;
    target->connected = source->connected;
    target->enabled = source->enabled;
    target->available = source->available;
    target->proxy = source->proxy;
    target->softwareMeasurement = source->softwareMeasurement;
    CVDictionaryRef attributes = copyDictionary(static_cast<const DictionaryObject*>(source->attributes));
    releaseStored(target->attributes);
    target->attributes = attributes;
    assignStored(target->lockHolder, source->lockHolder);
    assignStored(target->serviceVersion, source->serviceVersion);
    target->changes = source->changes;
}

namespace {

bool sameValue(CVTypeRef a, CVTypeRef b)
{
    return (!a && !b) || (a && b && CVEqual(a, b));
}

} // namespace

uint32_t deviceDifferences(const DeviceObject* before, const DeviceObject* after)
{
    uint32_t flags = 0;
    if (before->calibrationStatus != after->calibrationStatus)
        flags |= kCVDeviceChangedCalibrationStatus;
    if (before->connected != after->connected || before->enabled != after->enabled
        || before->available != after->available || before->proxy != after->proxy)
        flags |= kCVDeviceChangedConnection;
    if (!sameValue(before->mode, after->mode))
        flags |= kCVDeviceChangedMode;
    if (!sameValue(before->modes, after->modes))
        flags |= kCVDeviceChangedModes;
    if (!sameValue(before->serialNumber, after->serialNumber))
        flags |= kCVDeviceChangedSerialNumber;
    if (!sameValue(before->lockHolder, after->lockHolder))
        flags |= kCVDeviceChangedLockHolder;
    if (!sameValue(before->serviceVersion, after->serviceVersion))
        flags |= kCVDeviceChangedServiceVersion;
    if (!sameValue(before->name, after->name))
        flags |= kCVDeviceChangedName;
    if (before->softwareMeasurement != after->softwareMeasurement)
        flags |= kCVDeviceChangedSoftwareMeasurement;
    if (!CVEqual(before->attributes, after->attributes))
        flags |= kCVDeviceChangedAttributes;
    return flags;
}

uint32_t deviceInitialChanges(const DeviceObject* device)
{
    uint32_t flags = kCVDeviceChangedCalibrationStatus | kCVDeviceChangedConnection
                     | kCVDeviceChangedSoftwareMeasurement | kCVDeviceChangedAttributes;
    if (device->mode)
        flags |= kCVDeviceChangedMode;
    if (device->modes)
        flags |= kCVDeviceChangedModes;
    if (device->serialNumber)
        flags |= kCVDeviceChangedSerialNumber;
    if (device->lockHolder)
        flags |= kCVDeviceChangedLockHolder;
    if (device->serviceVersion)
        flags |= kCVDeviceChangedServiceVersion;
    if (device->name)
        flags |= kCVDeviceChangedName;
    return flags;
}

} // namespace cvd

using namespace cvd;

extern "C" {

CVTypeID CVDeviceGetTypeID(void)
{
    return kCVTypeIDDevice;
}

CVMutableDeviceRef CVDeviceCreate(CVStringRef name)
{
    if (name && !checked<StringObject>(name))
        return nullptr;
    DeviceObject* d = newDevice();
    d->name = retainStored(name);
    setLastError(kCVSuccess);
    return d;
}

CVMutableDeviceRef CVDeviceCreateCopy(CVDeviceRef device)
{
    auto* source = checked<DeviceObject>(device);
    if (!source)
        return nullptr;
    DeviceObject* d = newDevice();
    copyDeviceFields(d, source);
    return d;
}

#define CV_DEVICE_GETTER(type, function, field, fallback)                                                              \
    type function(CVDeviceRef device)                                                                                  \
    {                                                                                                                  \
        auto* d = checked<DeviceObject>(device);                                                                       \
        return d ? d->field : fallback;                                                                                \
    }
CV_DEVICE_GETTER(CVStringRef, CVDeviceGetName, name, nullptr)
CV_DEVICE_GETTER(CVStringRef, CVDeviceGetPath, path, nullptr)
CV_DEVICE_GETTER(CVStringRef, CVDeviceGetSerialNumber, serialNumber, nullptr)
CV_DEVICE_GETTER(CVStringRef, CVDeviceGetMode, mode, nullptr)
CV_DEVICE_GETTER(CVArrayRef, CVDeviceGetModes, modes, nullptr)
CV_DEVICE_GETTER(int, CVDeviceGetCalibrationStatus, calibrationStatus, 0)
CV_DEVICE_GETTER(bool, CVDeviceGetConnected, connected, false)
CV_DEVICE_GETTER(bool, CVDeviceGetEnabled, enabled, false)
CV_DEVICE_GETTER(bool, CVDeviceGetAvailable, available, false)
CV_DEVICE_GETTER(bool, CVDeviceGetProxy, proxy, false)
CV_DEVICE_GETTER(bool, CVDeviceGetSoftwareMeasureAvailable, softwareMeasurement, false)
CV_DEVICE_GETTER(CVDictionaryRef, CVDeviceGetAttributes, attributes, nullptr)
CV_DEVICE_GETTER(CVStringRef, CVDeviceGetLockHolder, lockHolder, nullptr)
CV_DEVICE_GETTER(CVStringRef, CVDeviceGetServiceVersion, serviceVersion, nullptr)
CV_DEVICE_GETTER(uint32_t, CVDeviceGetChanges, changes, 0)
#undef CV_DEVICE_GETTER

CVTypeRef CVDeviceGetAttributeForKey(CVDeviceRef device, CVStringRef key)
{
    auto* d = checked<DeviceObject>(device);
    return d ? getKeyedValue(d->attributes, key) : nullptr;
}

CVTypeRef CVDeviceGetAttribute(CVDeviceRef device, CVStringRef key)
{
    return CVDeviceGetAttributeForKey(device, key);
}

#define CV_DEVICE_STRING_SETTER(function, field)                                                                       \
    CVResult function(CVMutableDeviceRef device, CVStringRef value)                                                    \
    {                                                                                                                  \
        auto* d = checked<DeviceObject>(device);                                                                       \
        return d ? setTypedField<StringObject>(d->field, value) : CVGetLastError();                                    \
    }
CV_DEVICE_STRING_SETTER(CVDeviceSetName, name)
CV_DEVICE_STRING_SETTER(CVDeviceSetPath, path)
CV_DEVICE_STRING_SETTER(CVDeviceSetSerialNumber, serialNumber)
CV_DEVICE_STRING_SETTER(CVDeviceSetMode, mode)
CV_DEVICE_STRING_SETTER(CVDeviceSetLockHolder, lockHolder)
CV_DEVICE_STRING_SETTER(CVDeviceSetServiceVersion, serviceVersion)
#undef CV_DEVICE_STRING_SETTER

#define CV_DEVICE_FLAG_SETTER(function, field)                                                                         \
    CVResult function(CVMutableDeviceRef device, bool value)                                                           \
    {                                                                                                                  \
        auto* d = checked<DeviceObject>(device);                                                                       \
        if (!d)                                                                                                        \
            return CVGetLastError();                                                                                   \
        d->field = value;                                                                                              \
        return kCVSuccess;                                                                                             \
    }
CV_DEVICE_FLAG_SETTER(CVDeviceSetConnected, connected)
CV_DEVICE_FLAG_SETTER(CVDeviceSetEnabled, enabled)
CV_DEVICE_FLAG_SETTER(CVDeviceSetAvailable, available)
CV_DEVICE_FLAG_SETTER(CVDeviceSetProxy, proxy)
CV_DEVICE_FLAG_SETTER(CVDeviceSetSoftwareMeasureAvailable, softwareMeasurement)
#undef CV_DEVICE_FLAG_SETTER

CVResult CVDeviceSetModes(CVMutableDeviceRef device, CVArrayRef modes)
{
    auto* d = checked<DeviceObject>(device);
    if (!d)
        return CVGetLastError();
    CVArrayRef copy = nullptr;
    if (modes) {
        auto* a = checked<ArrayObject>(modes);
        if (!a)
            return CVGetLastError();
        copy = copyArray(a);
    }
    releaseStored(d->modes);
    d->modes = copy;
    return setLastError(kCVSuccess);
}

CVResult CVDeviceSetCalibrationStatus(CVMutableDeviceRef device, int status)
{
    auto* d = checked<DeviceObject>(device);
    if (!d)
        return CVGetLastError();
    if (status < kCVDeviceCalibrating || status > kCVDeviceCalibrated)
        return setLastError(kCVErrorInvalidArgument);
    d->calibrationStatus = status;
    return kCVSuccess;
}

CVResult CVDeviceSetAttributeForKey(CVMutableDeviceRef device, CVStringRef key, CVTypeRef value)
{
    auto* d = checked<DeviceObject>(device);
    return d ? setKeyedValue(d->attributes, key, value) : CVGetLastError();
}

CVResult CVDeviceClearAttributes(CVMutableDeviceRef device)
{
    auto* d = checked<DeviceObject>(device);
    if (!d)
        return CVGetLastError();
    dictionaryClear(static_cast<DictionaryObject*>(const_cast<CVObject*>(d->attributes)));
    return kCVSuccess;
}

} // extern "C"
