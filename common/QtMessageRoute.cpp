#include "QtMessageRoute.h"

#include "LogSink.h"

#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<LogSink*> routedLog{nullptr};
QtMessageHandler previousHandler = nullptr;

void logMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (LogSink* log = routedLog.load()) {
        if (type == QtDebugMsg || type == QtInfoMsg)
            log->info(message);
        else if (context.file)
            log->error(QStringLiteral("%1:%2").arg(QLatin1String(context.file)).arg(context.line), message);
        else
            log->info(QStringLiteral("Qt warning: ") + message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QtMessageRoute::QtMessageRoute(LogSink* log)
{
    routedLog = log;
    previousHandler = qInstallMessageHandler(logMessage);
}

QtMessageRoute::~QtMessageRoute()
{
    qInstallMessageHandler(previousHandler);
    routedLog = nullptr;
}
