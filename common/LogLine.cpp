#include "LogLine.h"

namespace LogLine {

QString calibrationProgramTime(const QDateTime& time)
{
    return time.toString(Qt::TextDate);
}

QString trayTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
}

QString sourceFileName(const QString& sourcePosition)
{
    const int cut = qMax(sourcePosition.lastIndexOf(QLatin1Char('/')), sourcePosition.lastIndexOf(QLatin1Char('\\')));
    return sourcePosition.mid(cut + 1);
}

QString errorText(const QString& sourcePosition, const QString& message)
{
    return QStringLiteral("%1 : %2").arg(sourceFileName(sourcePosition), message);
}

QString format(const QString& timeText, Level level, const QString& text)
{
    const QLatin1String word = level == Level::Info ? QLatin1String("]  INFO  ") : QLatin1String("]  ERROR  ");
    return QLatin1Char('[') + timeText + word + text + QLatin1Char('\n');
}

} // namespace LogLine
