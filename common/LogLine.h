// The log line format of both programs:
//   "[" time "]  INFO  " text
//   "[" time "]  ERROR  " source-file-name ":" line " : " text
// Each program formats the time its own way (see the two time functions).
#pragma once

#include <QDateTime>
#include <QString>

#define HUEMARO_STRINGIFY_(x) #x
#define HUEMARO_STRINGIFY(x) HUEMARO_STRINGIFY_(x)
// The caller's source position as "path:line", for error lines.
#define HUEMARO_SOURCE_POSITION QStringLiteral(__FILE__ ":" HUEMARO_STRINGIFY(__LINE__))

namespace LogLine {

enum class Level {
    Info,
    Error
};

// The calibration program's time: Qt's default text date format.
QString calibrationProgramTime(const QDateTime& time);
// The tray agent's time: "dd.MM.yyyy hh:mm:ss.zzz".
QString trayTime(const QDateTime& time);

// The file-name part of "path:line" (after the last "/" or "\").
QString sourceFileName(const QString& sourcePosition);

// The text of an error line: "%1 : %2" with the file-name part of the position.
QString errorText(const QString& sourcePosition, const QString& message);

// One whole line, ending with "\n".
QString format(const QString& timeText, Level level, const QString& text);

} // namespace LogLine
