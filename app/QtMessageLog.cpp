#include "QtMessageLog.h"

#include "Logger.h"

#include <QtGlobal>

inline namespace HuemaroApp {

namespace {

QtMessageHandler previousHandler = nullptr;

void logMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Logger* log = appLog();
    if (type == QtDebugMsg || type == QtInfoMsg)
        log->info(message);
    else if (context.file)
        log->error(QStringLiteral("%1:%2").arg(QLatin1String(context.file)).arg(context.line), message);
    else
        log->info(QStringLiteral("Qt warning: ") + message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installQtMessageLog()
{
    appLog();
    previousHandler = qInstallMessageHandler(logMessage);
}

} // namespace HuemaroApp
