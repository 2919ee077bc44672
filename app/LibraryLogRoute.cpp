/*
 * Installs two C log hooks that forward the engine's and the device framework's lines to a Logger,
 * each prefixed by its source. Both hooks are removed on destruction.
 */
#include "LibraryLogRoute.h"

#include "Logger.h"

#include <QString>

#include <cvdevice/CVLog.h>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

namespace {

void engineLine(void* context, int code, const char* text)
{
    auto* log = static_cast<Logger*>(context);
    const QString line = QStringLiteral("vireon: ") + QString::fromUtf8(text);
    // A nonzero code goes to the error log with the source position; code 0 goes to info.
    if (code != 0)
        log->error(HUEMARO_SOURCE_POSITION, line);
    else
        log->info(line);
}

void deviceFrameworkLine(void* context, int level, const char* text)
{
    auto* log = static_cast<Logger*>(context);
    const QString line = QStringLiteral("device framework: ") + QString::fromUtf8(text);
    // Warnings and higher levels count as errors; lower levels are info.
    if (level >= kCVLogLevelWarning)
        log->error(HUEMARO_SOURCE_POSITION, line);
    else
        log->info(line);
}

} // namespace

LibraryLogRoute::LibraryLogRoute(Logger* log)
{
    CVSetLogHandler(&engineLine, log);
    CVLogSetHandler(&deviceFrameworkLine, log);
}

LibraryLogRoute::~LibraryLogRoute()
{
    // The hooks come off in the reverse of the order they went on.
    CVLogSetHandler(nullptr, nullptr);
    CVSetLogHandler(nullptr, nullptr);
}

} // namespace HuemaroApp
