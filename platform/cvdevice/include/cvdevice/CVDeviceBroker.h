/* The cross-process device centre: the broker cvdeviced and its plug-in hosts.
 *
 * A process whose environment has CVDEVICE_TRANSPORT=broker reaches the other
 * processes through the broker, a daemon on the Unix-domain socket
 * "$XDG_RUNTIME_DIR/cvdeviced.socket"; its distributed centre is the same as
 * in process (CVDeviceCenter.h). The first such client starts the broker
 * (CVDEVICE_BROKER_PROGRAM names it, else the cvdeviced that the install
 * layout places relative to libcvdevice.so itself: libexec/huemaro/ beside
 * lib/huemaro/). The broker finds the plug-in modules (".cvdevice" with their
 * ".cvdevice.json" properties) in CVDEVICE_PLUGIN_PATH (folders separated by
 * ':'), else in lib/huemaro/plugins/ relative to its own program file, matches
 * them against the attached instruments and starts one cvdevicehost (its own
 * folder, or CVDEVICE_HOST_PROGRAM) per matched instrument. The build tree
 * has the same layout.
 *
 * CVHardwareAttach and CVHardwareDetach change only the calling process's own
 * list; the broker's list changes through the calls below. Further centres
 * made with CVDeviceCenterCreateWithProcessIdentifier stay on the in-process
 * bus.
 *
 * A host that ends with a code other than 0 leaves a status of its device,
 * neither connected nor available, whose attribute kCVDeviceLastLaunchErrorCode
 * holds the full exit code; it stays until the instrument is detached or a new
 * host publishes the device. A host that dies or ends is reported gone
 * (kCVDeviceChangeRemoved) to every client first. A host that ends, unreported,
 * with EX_TEMPFAIL (75, <sysexits.h>) after it connected has not failed: its
 * session ended under it (its X server went away), so no launch error is left
 * and, while its instrument stays attached, a fresh host serves it.
 */
#ifndef CVDEVICE_CVDEVICEBROKER_H
#define CVDEVICE_CVDEVICEBROKER_H

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* Attach an instrument to the broker's hardware list (description as for
 * CVHardwareAttach), starting the broker when it does not run. The broker's
 * result: kCVErrorBusy for a path already attached, kCVErrorNotConnected when
 * no broker can be reached. */
CV_EXPORT CVResult CVDeviceBrokerAttachHardware(CVDictionaryRef description);
/* Detaches it; its host is told the instrument was removed. */
CV_EXPORT CVResult CVDeviceBrokerDetachHardware(CVStringRef path);

/* The whole of cvdevicehost: argv[1] the module, argv[2] the hardware path.
 * Connects to the broker as the host of that path, attaches the instrument
 * the broker describes, loads the module, runs DevicePluginEntry (hardware
 * path, module path) and ends the process through CVDeviceCenterExitProcess
 * with its result. Returns only when it cannot begin: 2 on a usage error, 1
 * when no broker answers. A module that cannot be loaded, or an instrument
 * description it cannot use, ends the host with 2 (reported to the broker). */
CV_EXPORT int CVDeviceHostMain(int argc, char* argv[]);

CV_EXTERN_C_END

#endif
