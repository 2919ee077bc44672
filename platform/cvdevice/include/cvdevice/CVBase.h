/* Base of the device framework: reference-counted objects, type ids, results.
 *
 * Ownership: a reference returned by a function with Create or Copy in its
 * name (and by the few functions documented as "new reference") belongs to the
 * caller, who gives it back with CVRelease. Get functions lend a reference that
 * stays valid while the object it came from lives and is not changed.
 *
 * Every call checks its arguments: a null, released or wrong-typed reference
 * gives an error result (a null, 0, false or a negative CVResult) and sets the
 * calling thread's last error; it never crashes.
 */
#ifndef CVDEVICE_CVBASE_H
#define CVDEVICE_CVBASE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CV_EXTERN_C_BEGIN extern "C" {
#define CV_EXTERN_C_END }
#else
#define CV_EXTERN_C_BEGIN
#define CV_EXTERN_C_END
#endif

#define CV_EXPORT __attribute__((visibility("default")))
#define CV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

CV_EXTERN_C_BEGIN

/* Every framework object starts with this header; the handles are opaque. */
typedef struct CVObject CVObject;
typedef const CVObject* CVTypeRef;

typedef const struct CVObject* CVStringRef;
typedef const struct CVObject* CVNumberRef;
typedef const struct CVObject* CVArrayRef;
typedef const struct CVObject* CVDictionaryRef;
typedef const struct CVObject* CVDataRef;
typedef const struct CVObject* CVDeviceRef;
typedef const struct CVObject* CVDeviceCommandRef;
typedef const struct CVObject* CVDeviceCommandResponseRef;
typedef const struct CVObject* CVReceiptRef;
typedef const struct CVObject* CVMeasurementSetRef;
typedef const struct CVObject* CVMeasurementRef;
typedef const struct CVObject* CVMeasurementColorRef;
typedef const struct CVObject* CVDeviceCenterRef;
typedef const struct CVObject* CVHardwareManagerRef;
typedef const struct CVObject* CVHardwareDeviceRef;
typedef const struct CVObject* CVLibraryRef;
typedef const struct CVObject* CFRunLoopRef;
typedef const struct CVObject* CFRunLoopTimerRef;

/* Mutable variants are the same handles; the names only document intent. */
typedef CVArrayRef CVMutableArrayRef;
typedef CVDictionaryRef CVMutableDictionaryRef;
typedef CVDeviceRef CVMutableDeviceRef;

typedef uint32_t CVTypeID;
typedef int32_t CVResult;

/* Results of the framework's own calls (distinct from command-response codes). */
enum {
    kCVSuccess = 0,
    kCVErrorNullReference = -3001,    /* a required reference was null */
    kCVErrorInvalidReference = -3002, /* not a live framework object (released twice, never made) */
    kCVErrorWrongType = -3003,        /* a live object of another type */
    kCVErrorInvalidArgument = -3004,  /* a value outside its documented range */
    kCVErrorOutOfRange = -3005,       /* an index at or past the end */
    kCVErrorCorruptData = -3006,      /* coder input truncated or malformed */
    kCVErrorAlreadyPosted = -3007,    /* a response is posted once only */
    kCVErrorNotFound = -3008,         /* no such key, device, observer or file */
    kCVErrorIO = -3009,               /* a file or socket operation failed (errno in the log) */
    kCVErrorNotConnected = -3010,     /* the centre has no transport to the broker */
    kCVErrorBusy = -3011,             /* the object is in a state that refuses the call */
    kCVErrorVersion = -3012           /* the peer or module was built for another version (see the log) */
};

/* Type ids; CVGetTypeID of a null or dead reference is kCVTypeIDInvalid. */
enum {
    kCVTypeIDInvalid = 0,
    kCVTypeIDString = 1,
    kCVTypeIDNumber = 2,
    kCVTypeIDArray = 3,
    kCVTypeIDDictionary = 4,
    kCVTypeIDData = 5,
    kCVTypeIDDevice = 6,
    kCVTypeIDDeviceCommand = 7,
    kCVTypeIDDeviceCommandResponse = 8,
    kCVTypeIDReceipt = 9,
    kCVTypeIDMeasurementSet = 10,
    kCVTypeIDMeasurement = 11,
    kCVTypeIDMeasurementColor = 12,
    kCVTypeIDDeviceCenter = 13,
    kCVTypeIDRunLoop = 14,
    kCVTypeIDRunLoopTimer = 15,
    kCVTypeIDHardwareManager = 16,
    kCVTypeIDHardwareDevice = 17,
    kCVTypeIDLibrary = 18
};

/* Adds a reference; returns the object, or null when it is not a live object. */
CV_EXPORT CVTypeRef CVRetain(CVTypeRef object);
/* Gives one reference back; the last one frees the object. Releasing an object
 * that is already gone returns kCVErrorInvalidReference and changes nothing. */
CV_EXPORT CVResult CVRelease(CVTypeRef object);
/* Current reference count (immortal constants report a large fixed value); -1 on error. */
CV_EXPORT int32_t CVGetRetainCount(CVTypeRef object);

CV_EXPORT CVTypeID CVGetTypeID(CVTypeRef object);
/* The type's name as used by __CVDynamicCastHelper, for example "CVDeviceRef"; "" for a bad reference. */
CV_EXPORT const char* CVGetTypeName(CVTypeRef object);
/* Returns the object when it is live and of the named type ("CVStringRef",
 * "CVNumberRef", "CVArrayRef", "CVDictionaryRef", "CVDataRef", "CVDeviceRef",
 * "CVDeviceCommandRef", "CVDeviceCommandResponseRef", "CVReceiptRef",
 * "CVMeasurementSetRef", "CVMeasurementRef", "CVMeasurementColorRef",
 * "CVDeviceCenterRef", "CFRunLoopRef", "CFRunLoopTimerRef",
 * "CVHardwareManagerRef", "CVHardwareDeviceRef", "CVLibraryRef"), else null. */
CV_EXPORT CVTypeRef __CVDynamicCastHelper(CVTypeRef object, const char* typeName);

/* Value equality: strings by bytes, numbers by value, receipts by identity of
 * the send they stand for, arrays, dictionaries and data by contents; other
 * objects by identity. Either side null (or dead) gives false. */
CV_EXPORT bool CVEqual(CVTypeRef a, CVTypeRef b);

/* Frees a buffer that a Copy…Values call returned and sets *pointer to null. */
CV_EXPORT void CVRuntimeDeallocate(void* pointerToBuffer);

/* Last error of a call made on this thread that returned a null or false
 * result; kCVSuccess after a successful call. */
CV_EXPORT CVResult CVGetLastError(void);

/* The version of the framework's interface to plug-in modules, raised with
 * every change that a module built before it cannot survive. A module records
 * the version it was built against (DevicePluginEntry), and the framework that
 * runs it answers its own with CVGetFrameworkVersion. */
#define CV_FRAMEWORK_VERSION 1
CV_EXPORT int CVGetFrameworkVersion(void);

/* Debugging: the number of live objects that can be released (constants and
 * interned strings are not counted). Tests compare it before and after. */
CV_EXPORT size_t CVGetLiveObjectCount(void);

CV_EXTERN_C_END

#endif
