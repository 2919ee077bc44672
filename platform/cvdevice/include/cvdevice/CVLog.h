/* The framework's log: one process-wide output, lines with time, process id
 * and level. Messages below the current level are dropped. */
#ifndef CVDEVICE_CVLOG_H
#define CVDEVICE_CVLOG_H

#include <stdarg.h>

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* Levels, most verbose first. */
enum {
    kCVLogLevelRuntime = 0, /* traces of function entry */
    kCVLogLevelDebug = 1,
    kCVLogLevelInfo = 2,
    kCVLogLevelWarning = 3,
    kCVLogLevelError = 4
};

/* The lowest level written; the default is kCVLogLevelInfo, or the value of the
 * environment variable CVDEVICE_LOG_LEVEL (0-4) when set. */
CV_EXPORT int CVLogGetLevel(void);
CV_EXPORT CVResult CVLogSetLevel(int level);

/* Sends the log to a file (appended, created with mode 0600; a link or FIFO at
 * its path is replaced by a file of the log's own). A relative name
 * is placed in the log folder: $CVDEVICE_LOG_DIR, else
 * $XDG_DATA_HOME/CalvoraDevice/Logs (default ~/.local/share/...), which is
 * created. Null or "" sends the log back to standard error. */
CV_EXPORT CVResult CVLogSetOutputFile(const char* fileName);
/* Full path of the current output file; "" while logging to standard error.
 * The text stays valid until the calling thread calls this again. */
CV_EXPORT const char* CVLogGetOutputFile(void);

/* A process that keeps a log of its own routes the framework's lines into it:
 * while a handler is installed, every line the level lets through goes to the
 * handler (its level and its text without the closing newline) instead of the
 * file or standard error. Null takes the handler away. The handler is called
 * from any thread that logs, one line at a time, and must not log through the
 * framework itself. */
typedef void (*CVLogHandler)(void* context, int level, const char* text);
CV_EXPORT void CVLogSetHandler(CVLogHandler handler, void* context);

CV_EXPORT void CVLogWithLevel(int level, const char* format, ...) CV_PRINTF(2, 3);
CV_EXPORT void CVLogWithLevelV(int level, const char* format, va_list arguments) CV_PRINTF(2, 0);
CV_EXPORT void CVLogRuntime(const char* format, ...) CV_PRINTF(1, 2);
CV_EXPORT void CVLogDebug(const char* format, ...) CV_PRINTF(1, 2);
CV_EXPORT void CVLogInfo(const char* format, ...) CV_PRINTF(1, 2);
CV_EXPORT void CVLogWarning(const char* format, ...) CV_PRINTF(1, 2);
CV_EXPORT void CVLogError(const char* format, ...) CV_PRINTF(1, 2);
/* Writes one info line naming the framework's version and build. */
CV_EXPORT void CVLogBuildInformation(void);

CV_EXTERN_C_END

#endif
