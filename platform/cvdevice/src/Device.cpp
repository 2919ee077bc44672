// Device records: fields, copies and change flags. Posting and sending live
// with the device centre.
#include "RecordFields.h"
#include "Records.h"
#include "cvdevice/CVDeviceRecord.h"

namespace cvd {

// Builds a device that already holds an empty attribute dictionary and registers it under the
// device type ID. Both CVDeviceCreate and handleStatus then fill in the remaining fields, so
// attributes is the only field set here.
DeviceObject* newDevice()
{
    auto* d = new DeviceObject;
    d->attributes = makeDictionary();
    registerObject(d, kCVTypeIDDevice);
    return d;
}

// Makes target mirror source field by field, change flags included. Modes and attributes are
// copied with copyArray and copyDictionary before the old values are released, so target keeps its
// own array and dictionary rather than pointers into source. Owner is not copied.
void copyDeviceFields(DeviceObject* target, const DeviceObject* source)
{
    assignStored(target->name, source->name);
    assignStored(target->path, source->path);
    assignStored(target->serialNumber, source->serialNumber);
    assignStored(target->mode, source->mode);
    // A null modes list stays null instead of becoming an empty array, so sameValue can still tell
    // an unset list from an empty one.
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
    // The pending flags carry over with a plain copy; handleStatus overwrites them right after it
    // copies.
    target->changes = source->changes;
}

namespace {

// Two unset values count as equal, while one set and one unset count as a change. CVEqual runs
// only when both values are present.
bool sameValue(CVTypeRef a, CVTypeRef b)
{
    return (!a && !b) || (a && b && CVEqual(a, b));
}

// The fields that may be unset, and the flag that a change of each raises.
const struct {
    // A pointer-to-member lets one loop in deviceDifferences and one in deviceInitialChanges walk
    // every optional field.
    CVTypeRef DeviceObject::*field;
    uint32_t flag;
} kOptionalFields[] = {
    {&DeviceObject::mode, kCVDeviceChangedMode},
    {&DeviceObject::modes, kCVDeviceChangedModes},
    {&DeviceObject::serialNumber, kCVDeviceChangedSerialNumber},
    {&DeviceObject::lockHolder, kCVDeviceChangedLockHolder},
    {&DeviceObject::serviceVersion, kCVDeviceChangedServiceVersion},
    {&DeviceObject::name, kCVDeviceChangedName},
};

} // namespace

// Returns the flags for a move from before to after. The four booleans share one connection flag,
// so enabled turning false while connected stays true gives only kCVDeviceChangedConnection.
// Neither path nor changes is compared.
uint32_t deviceDifferences(const DeviceObject* before, const DeviceObject* after)
{
    uint32_t flags = 0;
    if (before->calibrationStatus != after->calibrationStatus)
        flags |= kCVDeviceChangedCalibrationStatus;
    if (before->connected != after->connected || before->enabled != after->enabled
        || before->available != after->available || before->proxy != after->proxy)
        flags |= kCVDeviceChangedConnection;
    for (const auto& optional : kOptionalFields) {
        if (!sameValue(before->*optional.field, after->*optional.field))
            flags |= optional.flag;
    }
    if (before->softwareMeasurement != after->softwareMeasurement)
        flags |= kCVDeviceChangedSoftwareMeasurement;
    // Compared with CVEqual directly rather than through sameValue, so both devices are expected
    // to hold a dictionary, as newDevice and copyDeviceFields arrange.
    if (!CVEqual(before->attributes, after->attributes))
        flags |= kCVDeviceChangedAttributes;
    return flags;
}

// Flags for a device that an observer sees for the first time. The four fields that are always
// present are always flagged, and each optional field only when set. For example, a device with a
// name and nothing else optional gets those four flags plus kCVDeviceChangedName.
uint32_t deviceInitialChanges(const DeviceObject* device)
{
    uint32_t flags = kCVDeviceChangedCalibrationStatus | kCVDeviceChangedConnection
                     | kCVDeviceChangedSoftwareMeasurement | kCVDeviceChangedAttributes;
    for (const auto& optional : kOptionalFields) {
        if (device->*optional.field)
            flags |= optional.flag;
    }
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
    // A null name is accepted and leaves the device unnamed, but a non-null name must be a string
    // object or no device is made.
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
    // The copy is a new registered device, and only the fields copyDeviceFields handles come from
    // source.
    DeviceObject* d = newDevice();
    copyDeviceFields(d, source);
    return d;
}

CV_RECORD_GETTER(DeviceObject, CVDeviceGetName, name)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetPath, path)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetSerialNumber, serialNumber)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetMode, mode)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetModes, modes)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetCalibrationStatus, calibrationStatus)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetConnected, connected)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetEnabled, enabled)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetAvailable, available)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetProxy, proxy)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetSoftwareMeasureAvailable, softwareMeasurement)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetAttributes, attributes)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetLockHolder, lockHolder)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetServiceVersion, serviceVersion)
CV_RECORD_GETTER(DeviceObject, CVDeviceGetChanges, changes)

CV_RECORD_KEYED_GETTER(DeviceObject, CVDeviceGetAttributeForKey, attributes)

CVTypeRef CVDeviceGetAttribute(CVDeviceRef device, CVStringRef key)
{
    // Another name for the keyed attribute getter, with the same result and errors.
    return CVDeviceGetAttributeForKey(device, key);
}

CV_RECORD_SETTER(DeviceObject, StringObject, CVDeviceSetName, name)
CV_RECORD_SETTER(DeviceObject, StringObject, CVDeviceSetPath, path)
CV_RECORD_SETTER(DeviceObject, StringObject, CVDeviceSetSerialNumber, serialNumber)
CV_RECORD_SETTER(DeviceObject, StringObject, CVDeviceSetMode, mode)
CV_RECORD_SETTER(DeviceObject, StringObject, CVDeviceSetLockHolder, lockHolder)
CV_RECORD_SETTER(DeviceObject, StringObject, CVDeviceSetServiceVersion, serviceVersion)

CV_RECORD_VALUE_SETTER(DeviceObject, CVDeviceSetConnected, connected)
CV_RECORD_VALUE_SETTER(DeviceObject, CVDeviceSetEnabled, enabled)
CV_RECORD_VALUE_SETTER(DeviceObject, CVDeviceSetAvailable, available)
CV_RECORD_VALUE_SETTER(DeviceObject, CVDeviceSetProxy, proxy)
CV_RECORD_VALUE_SETTER(DeviceObject, CVDeviceSetSoftwareMeasureAvailable, softwareMeasurement)

CVResult CVDeviceSetModes(CVMutableDeviceRef device, CVArrayRef modes)
{
    auto* d = checked<DeviceObject>(device);
    if (!d)
        return CVGetLastError();
    // A null modes clears the list. Otherwise the device stores the result of copyArray, not the
    // caller's array.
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
    // Only values from kCVDeviceCalibrating to kCVDeviceCalibrated inclusive are accepted.
    // Anything else sets kCVErrorInvalidArgument and leaves the status unchanged.
    if (status < kCVDeviceCalibrating || status > kCVDeviceCalibrated)
        return setLastError(kCVErrorInvalidArgument);
    d->calibrationStatus = status;
    return kCVSuccess;
}

CV_RECORD_KEYED_SETTER(DeviceObject, CVDeviceSetAttributeForKey, attributes)

CVResult CVDeviceClearAttributes(CVMutableDeviceRef device)
{
    auto* d = checked<DeviceObject>(device);
    if (!d)
        return CVGetLastError();
    // Empties the existing dictionary in place instead of replacing it, so attributes stays
    // non-null for deviceDifferences and copyDeviceFields.
    dictionaryClear(static_cast<DictionaryObject*>(const_cast<CVObject*>(d->attributes)));
    return kCVSuccess;
}

} // extern "C"
