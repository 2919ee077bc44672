/* Run loops, timers, sources, file descriptors and the framework's clock.
 *
 * A run loop belongs to the thread that runs it. Scheduling a source, adding
 * a timer or stopping a loop is safe from any thread; callbacks always run on
 * the thread inside CVRunLoopRun / CVRunLoopRunOnce.
 *
 * Time comes from the framework clock. By default it is the system's monotonic
 * clock; a test switches to virtual time, which moves only when the test
 * advances it or a wait on the clock passes, so timers of seconds or minutes
 * fire at once and in order.
 */
#ifndef CVDEVICE_CVRUNLOOP_H
#define CVDEVICE_CVRUNLOOP_H

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* ---- Clock ---- */

/* Seconds on the framework clock (monotonic; virtual when switched). */
CV_EXPORT double CVClockGetCurrentTime(void);
/* Switches to virtual time starting at startSeconds. */
CV_EXPORT void CVClockUseVirtualTime(double startSeconds);
/* Moves virtual time forward and wakes every run loop so due timers fire on
 * their next turn; kCVErrorBusy when the clock is not virtual, and
 * kCVErrorInvalidArgument for a negative step. */
CV_EXPORT CVResult CVClockAdvanceVirtualTime(double seconds);
/* Waits seconds on the framework clock: the calling thread sleeps on the
 * system clock; in virtual time the wait passes at once and moves the clock
 * forward by seconds, as CVClockAdvanceVirtualTime does. Negative or NaN
 * waits nothing. */
CV_EXPORT void CVClockSleep(double seconds);
/* Back to the system clock. */
CV_EXPORT void CVClockUseSystemTime(void);
CV_EXPORT bool CVClockIsVirtual(void);

/* ---- Run loops ---- */

typedef void (*CFRunLoopSourceCallback)(void* context);
typedef void (*CFRunLoopTimerCallback)(CFRunLoopTimerRef timer, void* context);
typedef void (*CVRunLoopFileDescriptorCallback)(int fd, void* context);

CV_EXPORT CVTypeID CVRunLoopGetTypeID(void);
CV_EXPORT CFRunLoopRef CVRunLoopCreate(void);
/* Runs sources, timers and file-descriptor callbacks until CVRunLoopStop.
 * kCVErrorBusy when the loop already runs on another thread. */
CV_EXPORT CVResult CVRunLoopRun(CFRunLoopRef loop);
/* Makes CVRunLoopRun return after the callback in progress; a stop requested
 * while the loop is not running makes the next CVRunLoopRun return at once. */
CV_EXPORT CVResult CVRunLoopStop(CFRunLoopRef loop);
/* One turn without waiting: runs every source scheduled so far, every due
 * timer and every ready file descriptor. Returns how many callbacks ran
 * (negative CVResult on error). */
CV_EXPORT int CVRunLoopRunOnce(CFRunLoopRef loop);
/* Runs turns until predicate returns true or timeoutSeconds of real time pass;
 * true when the predicate held. For tests and bounded waits. */
CV_EXPORT bool CVRunLoopRunUntil(CFRunLoopRef loop, bool (*predicate)(void* context), void* context,
                                 double timeoutSeconds);
/* True while the calling thread is inside this loop's Run or RunOnce. */
CV_EXPORT bool CVRunLoopIsCurrentThread(CFRunLoopRef loop);

/* Runs callback(context) once on the loop's thread, after the sources
 * scheduled before it. Returns at once. */
CV_EXPORT CVResult CFRunLoopScheduleSource(CFRunLoopRef loop, CFRunLoopSourceCallback callback, void* context);

/* Calls callback whenever fd is readable (level-triggered), on the loop's
 * thread. One callback per fd and loop; adding again replaces it. */
CV_EXPORT CVResult CVRunLoopAddFileDescriptor(CFRunLoopRef loop, int fd, CVRunLoopFileDescriptorCallback callback,
                                              void* context);
CV_EXPORT CVResult CVRunLoopRemoveFileDescriptor(CFRunLoopRef loop, int fd);

/* ---- Timers ---- */

CV_EXPORT CVTypeID CFRunLoopTimerGetTypeID(void);
/* New timer firing intervalSeconds after it is added (and then every
 * intervalSeconds when repeats). Negative intervals count as 0. */
CV_EXPORT CFRunLoopTimerRef CFRunLoopTimerCreate(double intervalSeconds, bool repeats, CFRunLoopTimerCallback callback,
                                                 void* context);
/* Schedules the timer on the loop (the loop holds a reference until the timer
 * is invalidated or, for a one-shot timer, has fired). A timer belongs to one
 * loop; adding it twice gives kCVErrorBusy. */
CV_EXPORT CVResult CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer);
/* Stops the timer for good; it never fires again. The caller still releases
 * its own reference. Invalidating twice is harmless. */
CV_EXPORT CVResult CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
CV_EXPORT bool CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CV_EXPORT double CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
/* Clock time of the next firing; 0 when not scheduled or invalid. */
CV_EXPORT double CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);

CV_EXTERN_C_END

#endif
