/*
 * Keeps one MeasurementLogger per name in a locked registry, each writing a file in the utilities
 * service's log folder that is opened when the logger is made. log composes a line stamped with
 * the time and hands it to writeLine.
 */
#include "Common/MeasurementLogger.h"

#include "Common/Utilities.h"

#include <QDateTime>
#include <QMap>
#include <QMutexLocker>

inline namespace HuemaroTray {

MeasurementLogger* MeasurementLogger::getLogger(const QString& name)
{
    static QMutex registryLock;
    static QMap<QString, MeasurementLogger*> registry;
    QMutexLocker locker(&registryLock);
    MeasurementLogger*& logger = registry[name];
    if (!logger)
        logger = new MeasurementLogger(name);
    return logger;
}

MeasurementLogger::MeasurementLogger(const QString& name)
    : file(utilitiesInstance()->logFolder() + name)
{
    // Opening write-only empties an existing file; if the open fails, write and writeLine drop
    // their text.
    file.open(QIODevice::WriteOnly | QIODevice::Text);
}

void MeasurementLogger::log(const QString& position, const QString& message)
{
    writeLine(QStringLiteral("[%1] ").arg(QDateTime::currentDateTime().toString(Qt::TextDate))
              + QStringLiteral("%1 : %2").arg(message, position));
}

void MeasurementLogger::logMessage(const QString& position, const QString& message)
{
    log(position, message);
}

void MeasurementLogger::write(const QString& text)
{
    QMutexLocker locker(&lock);
    if (file.isOpen())
        file.write(text.toUtf8());
}

void MeasurementLogger::writeLine(const QString& text)
{
    QMutexLocker locker(&lock);
    if (!file.isOpen())
        return;
    file.write(text.toUtf8() + '\n');
    // Flushed after each line, so the file holds every line written so far.
    file.flush();
}

} // namespace HuemaroTray
