/* The device centre: joins clients to the plug-in (server) that serves each
 * device.
 *
 * Every process has one distributed centre. Plug-ins register their hardware
 * path as a server source name and observe the commands of their device name;
 * clients observe devices and command responses by device name and send
 * commands to devices. The transport behind the centre is in-process (all
 * centres of the process share one bus) or, in a later stage, the broker;
 * the calls are the same either way.
 *
 * Threads: commands reach command observers on the centre's run loop (the
 * thread inside CVDeviceCenterRunLoop or CVDeviceCenterRunLoopOnce). Device
 * and response callbacks ("client callbacks") also arrive on that run loop,
 * unless the client asked for CVDeviceCenterGetClientFileDescriptor: from then
 * on they wait in a queue, the descriptor becomes readable, and they run
 * inside CVDeviceCenterDispatchClientCallbacks on whichever thread calls it
 * (a Qt program wires the descriptor to a QSocketNotifier). The centre's own
 * view of devices (CopyDevicesWithName, GetDeviceByPath, ...) changes only
 * while client callbacks are dispatched, so it is consistent on that thread.
 *
 * Observers of one event are called in the order they registered. A turn of
 * the loop from inside an observer (a plug-in flushing its posts) runs
 * sources and timers but does not start the next command or client callback:
 * those follow once the observer has returned.
 */
#ifndef CVDEVICE_CVDEVICECENTER_H
#define CVDEVICE_CVDEVICECENTER_H

#include "CVBase.h"

CV_EXTERN_C_BEGIN

typedef void (*CVDeviceObserverCallback)(void* context, CVDeviceRef device, int change);
typedef void (*CVCommandObserverCallback)(void* context, CVDeviceCommandRef command);
typedef void (*CVCommandResponseObserverCallback)(void* context, CVDeviceCommandResponseRef response);

CV_EXPORT CVTypeID CVDeviceCenterGetTypeID(void);

/* The process's centre (lent, lives until the process ends). */
CV_EXPORT CVDeviceCenterRef CVDeviceCenterGetDistributedCenter(void);
/* A further centre on the in-process bus that stamps its sends with the given
 * process id, so one test process can play several clients (for the client
 * lock). It has its own run loop and observers. Release it when done. */
CV_EXPORT CVDeviceCenterRef CVDeviceCenterCreateWithProcessIdentifier(int64_t processIdentifier);
/* The process id this centre stamps on the receipts of its sends. */
CV_EXPORT int64_t CVDeviceCenterGetProcessIdentifier(CVDeviceCenterRef center);

/* Names the client in the log (informational). */
CV_EXPORT CVResult CVDeviceCenterRegisterSourceName(CVDeviceCenterRef center, CVStringRef name);
/* Serves the source name (a plug-in's hardware path): commands sent to devices
 * of that path come to this centre. kCVErrorBusy when another centre serves
 * it. */
CV_EXPORT CVResult CVDeviceCenterRegisterSourceNameAsServer(CVDeviceCenterRef center, CVStringRef sourceName);
/* Stops serving it; every centre's observers see the device of that path
 * removed (kCVDeviceChangeRemoved). A server whose process ends is removed the
 * same way. */
CV_EXPORT CVResult CVDeviceCenterUnregisterSourceNameAsServer(CVDeviceCenterRef center, CVStringRef sourceName);

/* Commands sent to the device name (and to a source name this centre serves)
 * reach callback(context, command) on the centre's run loop. The command is
 * lent for the call. flags: pass 1; commands always arrive on the run loop. */
CV_EXPORT CVResult CVDeviceCenterRegisterCommandObserver(CVDeviceCenterRef center, void* context,
                                                         CVStringRef deviceName, CVCommandObserverCallback callback,
                                                         int flags);
CV_EXPORT CVResult CVDeviceCenterUnregisterCommandObserver(CVDeviceCenterRef center, void* context,
                                                           CVStringRef deviceName);

/* Status updates and removals of devices of that name (null: every device)
 * reach callback(context, device, change). Devices the centre already knows
 * are reported to the new observer first (change 3, every flag set), so a
 * late observer misses nothing. Registering the same context and name again
 * replaces the callback. */
CV_EXPORT CVResult CVDeviceCenterRegisterDeviceObserver(CVDeviceCenterRef center, void* context, CVStringRef deviceName,
                                                        CVDeviceObserverCallback callback);
CV_EXPORT CVResult CVDeviceCenterUnregisterDeviceObserver(CVDeviceCenterRef center, void* context,
                                                          CVStringRef deviceName);

/* Responses posted for devices of that name reach callback(context, response)
 * (the response is lent for the call). allClients true: every response of the
 * name, whoever sent the command; false: only responses to commands this
 * centre sent and the device's own notifications (commands without a client
 * receipt, such as "BeginCalibrate"). */
CV_EXPORT CVResult CVDeviceCenterRegisterCommandResponseObserver(CVDeviceCenterRef center, void* context,
                                                                 CVStringRef deviceName,
                                                                 CVCommandResponseObserverCallback callback,
                                                                 bool allClients);
CV_EXPORT CVResult CVDeviceCenterUnregisterCommandResponseObserver(CVDeviceCenterRef center, void* context,
                                                                   CVStringRef deviceName);

/* The centre's devices. Copy: a new array (release it) of the devices, in
 * order of first status; Get: lent, null when unknown. Names compare exactly,
 * paths without regard to ASCII case. */
CV_EXPORT CVArrayRef CVDeviceCenterCopyDevices(CVDeviceCenterRef center);
CV_EXPORT CVArrayRef CVDeviceCenterCopyDevicesWithName(CVDeviceCenterRef center, CVStringRef deviceName);
CV_EXPORT CVDeviceRef CVDeviceCenterGetDeviceByPath(CVDeviceCenterRef center, CVStringRef path);
/* The first device of that name. */
CV_EXPORT CVDeviceRef CVDeviceCenterGetDeviceByName(CVDeviceCenterRef center, CVStringRef deviceName);

/* The centre's run loop (lent): timers and scheduled sources of plug-ins go here. */
CV_EXPORT CFRunLoopRef CVDeviceCenterGetRunLoop(CVDeviceCenterRef center);
/* Runs the centre's run loop on the calling thread until StopRunLoop. */
CV_EXPORT CVResult CVDeviceCenterRunLoop(CVDeviceCenterRef center);
CV_EXPORT CVResult CVDeviceCenterStopRunLoop(CVDeviceCenterRef center);
/* One turn without waiting: delivers what is pending (commands, client
 * callbacks, due timers, scheduled sources). Returns the number of callbacks run. */
CV_EXPORT int CVDeviceCenterRunLoopOnce(CVDeviceCenterRef center);

/* Switches the centre's client callbacks to the client's own thread and
 * returns a descriptor that is readable while callbacks wait (-1 on error).
 * The centre owns the descriptor. */
CV_EXPORT int CVDeviceCenterGetClientFileDescriptor(CVDeviceCenterRef center);
/* Runs the waiting client callbacks on the calling thread (always the same
 * thread); returns how many ran (negative CVResult on error). */
CV_EXPORT int CVDeviceCenterDispatchClientCallbacks(CVDeviceCenterRef center);

/* Ends the process with code, which the broker keeps in full: a plug-in
 * process reports code to the broker (and waits until the broker has it)
 * before it exits, because the operating system keeps only the low 8 bits of
 * an exit status. The broker publishes a code other than 0 as the device's
 * kCVDeviceLastLaunchErrorCode (CVDeviceBroker.h). In process it just exits.
 * Plug-ins end through this call, never through exit(). Does not return. */
CV_EXPORT void CVDeviceCenterExitProcess(int code) __attribute__((noreturn));

CV_EXTERN_C_END

#endif
