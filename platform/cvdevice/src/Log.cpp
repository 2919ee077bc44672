// The framework log: one output per process, one line per message.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "Object.h"
#include "base/folders.h"
#include "base/log_file.h"
#include "base/xdg.h"
#include "cvdevice/CVLog.h"

namespace {

// The framework's logs are the user's alone.
constexpr mode_t kLogFileMode = 0600;

// Shared by every thread. The file, path and handler change only under the mutex.
struct LogState {
    std::mutex mutex;
    FILE* file = nullptr; // null: standard error
    std::string path;
    // When set, lines go to the handler instead of the file.
    CVLogHandler handler = nullptr;
    void* handlerContext = nullptr;
    // Read by every message without the mutex.
    std::atomic<int> level{kCVLogLevelInfo};
};

LogState& state()
{
    // Created on first use and never deleted, so logging still works from static destructors. The
    // environment level is read only once, here.
    static LogState* instance = [] {
        auto* s = new LogState;
        if (const char* env = std::getenv("CVDEVICE_LOG_LEVEL")) {
            char* end = nullptr;
            long value = std::strtol(env, &end, 10);
            // A non-numeric or out-of-range value leaves the default Info. strtol accepts a
            // numeric prefix, so "3x" counts as 3.
            if (end != env && value >= kCVLogLevelRuntime && value <= kCVLogLevelError)
                s->level = static_cast<int>(value);
        }
        return s;
    }();
    return *instance;
}

const char* levelName(int level)
{
    static const char* const names[] = {"RUNTIME", "DEBUG", "INFO", "WARNING", "ERROR"};
    // Any level outside the known range prints as "LOG".
    return level >= kCVLogLevelRuntime && level <= kCVLogLevelError ? names[level] : "LOG";
}

std::string logFolder()
{
    // A set but empty CVDEVICE_LOG_DIR is ignored. Without a data home, logs fall back to
    // /tmp/CalvoraDevice/Logs.
    if (const char* dir = std::getenv("CVDEVICE_LOG_DIR"); dir && *dir)
        return dir;
    const std::string data = hbase::dataHome();
    return (data.empty() ? std::string("/tmp") : data) + "/CalvoraDevice/Logs";
}

void writeLine(int level, const char* format, va_list arguments)
{
    LogState& s = state();
    // Filtering happens before formatting, so suppressed messages cost no vsnprintf.
    if (level < s.level || !format)
        return;
    char text[4096];
    // A message longer than 4095 characters is cut off. If the cut removes its newline, the file
    // path adds one back.
    std::vsnprintf(text, sizeof text, format, arguments);
    size_t length = std::strlen(text);
    // A trailing newline is stripped for the handler. For file output one is added when missing,
    // so each message is exactly one line.
    bool newline = length > 0 && text[length - 1] == '\n';
    {
        // Held while the handler runs, so that a handler taken away is never called after.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.handler) {
            if (newline)
                text[length - 1] = '\0';
            s.handler(s.handlerContext, level, text);
            return;
        }
    }

    // The timestamp is built outside the lock to keep the locked section short.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    std::lock_guard<std::mutex> lock(s.mutex);
    FILE* out = s.file ? s.file : stderr;
    // Milliseconds come from the nanoseconds, for example 123456789 ns prints as 123. The process
    // id and the kernel thread id follow, then the level name.
    std::fprintf(out, "[%s.%03ld] [%d:%ld] %s %s%s", stamp, now.tv_nsec / 1000000, static_cast<int>(getpid()),
                 static_cast<long>(syscall(SYS_gettid)), levelName(level), text, newline ? "" : "\n");
    // Each message is flushed at once, so lines reach the file in order even if the process stops
    // abruptly.
    std::fflush(out);
}

} // namespace

extern "C" {

int CVLogGetLevel(void)
{
    return state().level;
}

CVResult CVLogSetLevel(int level)
{
    // A rejected level leaves the current one unchanged.
    if (level < kCVLogLevelRuntime || level > kCVLogLevelError)
        return cvd::setLastError(kCVErrorInvalidArgument);
    state().level = level;
    return cvd::setLastError(kCVSuccess);
}

CVResult CVLogSetOutputFile(const char* fileName)
{
    LogState& s = state();
    std::string path;
    FILE* file = nullptr;
    // A null or empty name switches back to standard error, with an empty path.
    if (fileName && *fileName) {
        path = fileName;
        // A relative name is placed under the log folder, which is created first with owner-only
        // access.
        if (path[0] != '/') {
            std::string folder = logFolder();
            if (const int error = hbase::makeFolders(folder, 0700)) {
                CVLogError("CVLogSetOutputFile: cannot create %s: %s\n", folder.c_str(), std::strerror(error));
                return cvd::setLastError(kCVErrorIO);
            }
            path = folder + "/" + path;
        }
        const int fd = hbase::openLogFile(path, hbase::LogStart::Append, kLogFileMode);
        file = fd >= 0 ? fdopen(fd, "a") : nullptr;
        if (!file) {
            // fdopen failed but the descriptor is open, so it is closed here rather than leaked.
            if (fd >= 0)
                close(fd);
            CVLogError("CVLogSetOutputFile: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
            return cvd::setLastError(kCVErrorIO);
        }
    }
    // The new file is opened before taking the lock. On any failure above, the old output stays in
    // use.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = file;
    s.path = path;
    return cvd::setLastError(kCVSuccess);
}

void CVLogSetHandler(CVLogHandler handler, void* context)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null handler sends lines back to the file or to standard error.
    s.handler = handler;
    s.handlerContext = context;
}

const char* CVLogGetOutputFile(void)
{
    // A copy of the calling thread's own, so that a change of file elsewhere
    // cannot free the text while the caller reads it.
    thread_local std::string path;
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The result is empty while logging goes to standard error. It stays valid until this thread
    // calls again.
    path = s.path;
    return path.c_str();
}

void CVLogWithLevelV(int level, const char* format, va_list arguments)
{
    writeLine(level, format, arguments);
}

void CVLogWithLevel(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    writeLine(level, format, arguments);
    va_end(arguments);
}

// Defines one fixed-level variadic function per level, each formatting through writeLine.
#define CV_LOG_FUNCTION(function, level)                                                                               \
    void function(const char* format, ...)                                                                             \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, format);                                                                                   \
        writeLine(level, format, arguments);                                                                           \
        va_end(arguments);                                                                                             \
    }
CV_LOG_FUNCTION(CVLogRuntime, kCVLogLevelRuntime)
CV_LOG_FUNCTION(CVLogDebug, kCVLogLevelDebug)
CV_LOG_FUNCTION(CVLogInfo, kCVLogLevelInfo)
CV_LOG_FUNCTION(CVLogWarning, kCVLogLevelWarning)
CV_LOG_FUNCTION(CVLogError, kCVLogLevelError)
#undef CV_LOG_FUNCTION

void CVLogBuildInformation(void)
{
    CVLogInfo("CalvoraDevice framework %s, built %s %s\n", CVDEVICE_VERSION, __DATE__, __TIME__);
}

} // extern "C"
