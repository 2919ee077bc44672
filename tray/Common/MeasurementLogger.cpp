#include "MeasurementLogger.h"

#include "AppDataFolders.h"

#include <QDateTime>
#include <QMap>
#include <QMutexLocker>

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
    : file(AppDataFolders::measurementLogFolder() + name)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        qWarning("Failed to create the measurement log %s", qPrintable(file.fileName()));
}

void MeasurementLogger::error(const QString& location, const QString& message)
{
    writeLine(
        QStringLiteral("[%1] %2 : %3").arg(QDateTime::currentDateTime().toString(Qt::TextDate), location, message));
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
    file.flush();
}
