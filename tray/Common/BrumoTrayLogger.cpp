/*
 * Appends tray log lines to a file in the tray log folder. Each entry goes through write, which
 * adds the current time and the level through LogLine::format. Error lines put the message first,
 * then the source file name of the reporting position.
 */
#include "Common/BrumoTrayLogger.h"

#include "Common/AppDataFolders.h"
#include "LogLine.h"

#include <QDateTime>

inline namespace HuemaroTray {

BrumoTrayLogger::BrumoTrayLogger(const QString& fileName)
    : file(AppDataFolders::trayLogFolder() + fileName)
{
}

void BrumoTrayLogger::error(const QString& position, const QString& message)
{
    write(LogLine::Level::Error, QStringLiteral("%1 : %2").arg(message, LogLine::sourceFileName(position)));
}

void BrumoTrayLogger::info(const QString& text)
{
    writeLine(text);
}

void BrumoTrayLogger::writeLine(const QString& text)
{
    write(LogLine::Level::Info, text);
}

void BrumoTrayLogger::write(LogLine::Level level, const QString& text)
{
    file.write(LogLine::format(LogLine::trayTime(QDateTime::currentDateTime()), level, text));
}

} // namespace HuemaroTray
