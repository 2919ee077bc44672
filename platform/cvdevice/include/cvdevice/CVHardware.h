/* The hardware manager: tells a plug-in when an instrument that matches its
 * criteria is attached (match) and detached (removal).
 *
 * Attached instruments form one process-wide list. Its source is the
 * simulation's instruments (and real USB later); tests attach and detach
 * instruments themselves with CVHardwareAttach / CVHardwareDetach. An
 * instrument is described by a dictionary with the kCVHardware… keys of
 * CVKeys.h: kCVHardwarePath (string, required), kCVHardwareVendorID and
 * kCVHardwareProductID (numbers), kCVHardwareDeviceClass, kCVHardwareSerialNumber,
 * kCVHardwareParentPath (strings; instruments with the same parent path are
 * siblings, for example a head mounted in a table).
 *
 * Callbacks run on the manager's run loop (the distributed centre's unless
 * set), never inside Open or Attach.
 */
#ifndef CVDEVICE_CVHARDWARE_H
#define CVDEVICE_CVHARDWARE_H

#include "CVBase.h"

CV_EXTERN_C_BEGIN

typedef void (*CVHardwareManagerCallback)(CVHardwareManagerRef manager, CVHardwareDeviceRef device, void* context);

/* ---- Manager ---- */

CV_EXPORT CVTypeID CVHardwareManagerGetTypeID(void);
CV_EXPORT CVHardwareManagerRef CVHardwareManagerCreate(void);
CV_EXPORT CVResult CVHardwareManagerSetMatchCallback(CVHardwareManagerRef manager, CVHardwareManagerCallback callback,
                                                     void* context);
CV_EXPORT CVResult CVHardwareManagerSetRemovalCallback(CVHardwareManagerRef manager, CVHardwareManagerCallback callback,
                                                       void* context);
/* Criteria: a dictionary whose every entry must equal the instrument's
 * (numbers by value, strings without regard to ASCII case); keys as above.
 * An empty or missing criteria dictionary matches nothing. The manager keeps
 * a copy. */
CV_EXPORT CVResult CVHardwareManagerSetDeviceMatchingCriteria(CVHardwareManagerRef manager, CVDictionaryRef criteria);
/* Default: the run loop of the distributed centre. Set before Open. */
CV_EXPORT CVResult CVHardwareManagerSetRunLoop(CVHardwareManagerRef manager, CFRunLoopRef loop);
/* From now on matches and removals are reported, starting with a match for
 * every matching instrument already attached. */
CV_EXPORT CVResult CVHardwareManagerOpen(CVHardwareManagerRef manager);
/* No further callbacks (also none already scheduled). Closing twice is harmless. */
CV_EXPORT CVResult CVHardwareManagerClose(CVHardwareManagerRef manager);
CV_EXPORT bool CVHardwareManagerIsOpen(CVHardwareManagerRef manager);

/* ---- Instruments ---- */

CV_EXPORT CVTypeID CVHardwareDeviceGetTypeID(void);
/* Lent. */
CV_EXPORT CVStringRef CVHardwareDeviceGetPath(CVHardwareDeviceRef device);
/* New reference to the path string (release it). */
CV_EXPORT CVStringRef CVHardwareDeviceCopyPath(CVHardwareDeviceRef device);
/* -1 when the instrument has none. */
CV_EXPORT int64_t CVHardwareDeviceGetVendorID(CVHardwareDeviceRef device);
CV_EXPORT int64_t CVHardwareDeviceGetProductID(CVHardwareDeviceRef device);
/* Lent; null when absent. */
CV_EXPORT CVStringRef CVHardwareDeviceGetDeviceClass(CVHardwareDeviceRef device);
CV_EXPORT CVStringRef CVHardwareDeviceGetSerialNumber(CVHardwareDeviceRef device);
/* The description dictionary the instrument was attached with (lent). */
CV_EXPORT CVDictionaryRef CVHardwareDeviceGetProperties(CVHardwareDeviceRef device);
/* New reference to the first other attached instrument with the same parent
 * path and these vendor and product ids; null when none (or no parent). */
CV_EXPORT CVHardwareDeviceRef CVHardwareDeviceCopyFirstSiblingWithInfo(CVHardwareDeviceRef device, int64_t vendorID,
                                                                       int64_t productID);

/* ---- The attached list (driven by the hardware source or a test) ---- */

/* Adds an instrument; open managers whose criteria match report it.
 * kCVErrorInvalidArgument without a non-empty path, kCVErrorBusy when that path
 * (ASCII case ignored) is attached already. */
CV_EXPORT CVResult CVHardwareAttach(CVDictionaryRef description);
/* Removes it; open managers that matched it report the removal.
 * kCVErrorNotFound when no instrument has that path. */
CV_EXPORT CVResult CVHardwareDetach(CVStringRef path);
/* New array of the attached instruments, in order of attachment. */
CV_EXPORT CVArrayRef CVHardwareCopyAttachedDevices(void);

CV_EXTERN_C_END

#endif
