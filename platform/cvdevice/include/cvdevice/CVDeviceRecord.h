/* Devices: the status record a plug-in publishes and its clients read.
 *
 * A plug-in creates a record with CVDeviceCreate, fills it and posts it with
 * CVDevicePostStatus. A client sees the devices of the centre: one device
 * object per device path, kept by the centre and updated in place each time a
 * new status arrives, so its reference stays the same for as long as the
 * device exists. CVDeviceGetChanges tells which fields the last update changed.
 */
#ifndef CVDEVICE_CVDEVICERECORD_H
#define CVDEVICE_CVDEVICERECORD_H

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* Change kinds handed to device observers. */
enum {
    kCVDeviceChangeRemoved = 2, /* the device went away (its plug-in ended or its server left) */
    kCVDeviceChangeUpdated = 3  /* a status arrived; the first status of a device is also 3 */
};

/* Flags of CVDeviceGetChanges: what the last status changed. The first
 * status of a device sets every flag whose field has a value. */
enum {
    kCVDeviceChangedCalibrationStatus = 0x1,
    kCVDeviceChangedConnection = 0x2, /* connected, available, enabled or proxy */
    kCVDeviceChangedMode = 0x4,
    kCVDeviceChangedModes = 0x8,
    kCVDeviceChangedSerialNumber = 0x10,
    kCVDeviceChangedLockHolder = 0x20,
    kCVDeviceChangedServiceVersion = 0x40,
    kCVDeviceChangedName = 0x80,
    kCVDeviceChangedSoftwareMeasurement = 0x100,
    kCVDeviceChangedAttributes = 0x400
};

/* Calibration status values. */
enum {
    kCVDeviceCalibrating = -1,
    kCVDeviceNotCalibrated = 0,
    kCVDeviceCalibrated = 1
};

CV_EXPORT CVTypeID CVDeviceGetTypeID(void);
/* New record: name as given (may be null), not a proxy, enabled, available,
 * connected, calibration status 0, no software measurement, no attributes. */
CV_EXPORT CVMutableDeviceRef CVDeviceCreate(CVStringRef name);
/* Independent copy of every field (the changes flags included). */
CV_EXPORT CVMutableDeviceRef CVDeviceCreateCopy(CVDeviceRef device);

/* Readers; strings, arrays and dictionaries are lent, null when unset. */
CV_EXPORT CVStringRef CVDeviceGetName(CVDeviceRef device);
CV_EXPORT CVStringRef CVDeviceGetPath(CVDeviceRef device);
CV_EXPORT CVStringRef CVDeviceGetSerialNumber(CVDeviceRef device);
CV_EXPORT CVStringRef CVDeviceGetMode(CVDeviceRef device);
CV_EXPORT CVArrayRef CVDeviceGetModes(CVDeviceRef device);
CV_EXPORT int CVDeviceGetCalibrationStatus(CVDeviceRef device);
CV_EXPORT bool CVDeviceGetConnected(CVDeviceRef device);
CV_EXPORT bool CVDeviceGetEnabled(CVDeviceRef device);
CV_EXPORT bool CVDeviceGetAvailable(CVDeviceRef device);
CV_EXPORT bool CVDeviceGetProxy(CVDeviceRef device);
CV_EXPORT bool CVDeviceGetSoftwareMeasureAvailable(CVDeviceRef device);
/* Attribute values are strings, numbers, arrays or dictionaries. */
CV_EXPORT CVTypeRef CVDeviceGetAttributeForKey(CVDeviceRef device, CVStringRef key);
/* The same as CVDeviceGetAttributeForKey (the tray's name for it). */
CV_EXPORT CVTypeRef CVDeviceGetAttribute(CVDeviceRef device, CVStringRef key);
/* All attributes in insertion order; never null for a good device. */
CV_EXPORT CVDictionaryRef CVDeviceGetAttributes(CVDeviceRef device);
/* Process id text of the client holding the plug-in's lock; null when free. */
CV_EXPORT CVStringRef CVDeviceGetLockHolder(CVDeviceRef device);
CV_EXPORT CVStringRef CVDeviceGetServiceVersion(CVDeviceRef device);
/* kCVDeviceChanged… flags of the last update; 0 for a record never posted. */
CV_EXPORT uint32_t CVDeviceGetChanges(CVDeviceRef device);

/* Writers (a plug-in's own record). A null string clears the field. */
CV_EXPORT CVResult CVDeviceSetName(CVMutableDeviceRef device, CVStringRef name);
/* The path clients see; when unset, posting uses the "DevicePath" attribute,
 * else the source name the posting centre serves. */
CV_EXPORT CVResult CVDeviceSetPath(CVMutableDeviceRef device, CVStringRef path);
CV_EXPORT CVResult CVDeviceSetSerialNumber(CVMutableDeviceRef device, CVStringRef serialNumber);
CV_EXPORT CVResult CVDeviceSetMode(CVMutableDeviceRef device, CVStringRef mode);
/* The device keeps its own copy of the array. */
CV_EXPORT CVResult CVDeviceSetModes(CVMutableDeviceRef device, CVArrayRef modes);
/* -1, 0 or 1; other values give kCVErrorInvalidArgument. */
CV_EXPORT CVResult CVDeviceSetCalibrationStatus(CVMutableDeviceRef device, int status);
CV_EXPORT CVResult CVDeviceSetConnected(CVMutableDeviceRef device, bool connected);
CV_EXPORT CVResult CVDeviceSetEnabled(CVMutableDeviceRef device, bool enabled);
CV_EXPORT CVResult CVDeviceSetAvailable(CVMutableDeviceRef device, bool available);
CV_EXPORT CVResult CVDeviceSetProxy(CVMutableDeviceRef device, bool proxy);
CV_EXPORT CVResult CVDeviceSetSoftwareMeasureAvailable(CVMutableDeviceRef device, bool available);
/* A null value removes the attribute. */
CV_EXPORT CVResult CVDeviceSetAttributeForKey(CVMutableDeviceRef device, CVStringRef key, CVTypeRef value);
CV_EXPORT CVResult CVDeviceClearAttributes(CVMutableDeviceRef device);
CV_EXPORT CVResult CVDeviceSetLockHolder(CVMutableDeviceRef device, CVStringRef holder);
CV_EXPORT CVResult CVDeviceSetServiceVersion(CVMutableDeviceRef device, CVStringRef version);

/* Publishes a snapshot of the record through the process's distributed
 * centre; the path must be served (kCVErrorNotFound otherwise), so that the
 * device's end can be reported when its server leaves. Every centre that observes the device updates its own device object
 * for that path, works out the change flags against the status it saw before,
 * and calls its device observers with kCVDeviceChangeUpdated. The record needs
 * a name and a path (see CVDeviceSetPath). */
CV_EXPORT CVResult CVDevicePostStatus(CVDeviceRef device);

/* Sends a copy of the command to the device (its path and name are stamped on
 * the copy, with the argument "Device" when absent) and returns a NEW receipt
 * reference that the caller releases. The command itself gets the receipt too
 * (CVDeviceCommandGetReceipt). A device a client got from a centre sends
 * through that centre; a plug-in's own record sends through the distributed
 * centre (to the path resolved as for CVDevicePostStatus, else the command's
 * own device path). Null on error (no path, bad command). When no server
 * serves the path the receipt is still returned, nothing arrives, and
 * CVGetLastError() gives kCVErrorNotFound. The command reaches the server's
 * command observers when the server's run loop turns. */
CV_EXPORT CVReceiptRef CVDeviceSendCommand(CVDeviceRef device, CVDeviceCommandRef command);

CV_EXTERN_C_END

#endif
