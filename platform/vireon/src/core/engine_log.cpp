// The engine's log: the host's handler when one is installed, else stderr.
#include "core/engine_support.h"

#include <cstdio>
#include <mutex>

namespace {

struct LogRoute {
    std::mutex mutex;
    CVLogHandlerFunction handler = nullptr;
    void* context = nullptr;
};

// Never destroyed: a thread may still log while the process ends.
LogRoute& route()
{
    static LogRoute* instance = new LogRoute;
    return *instance;
}

void writeLine(int code, const std::string& line)
{
    LogRoute& r = route();
    // Held while the handler runs, so that a handler taken away is never called after.
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.handler)
        r.handler(r.context, code, line.c_str());
    else
        std::fprintf(stderr, "vireon: %s\n", line.c_str());
}

} // namespace

extern "C" void CVSetLogHandler(CVLogHandlerFunction handler, void* context)
{
    LogRoute& r = route();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.handler = handler;
    r.context = context;
}

namespace vireon {

void logLine(const char* call, const std::string& what)
{
    writeLine(0, std::string(call) + ": " + what);
}

int logFailure(const char* call, const std::string& what, int code)
{
    writeLine(code, std::string(call) + ": " + what + " (error " + std::to_string(code) + ")");
    return code;
}

} // namespace vireon
