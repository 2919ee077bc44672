#include "Logger.h"

#include "AppDataFolders.h"
#include "LogLine.h"
#include "ProductVariant.h"

#include <QDateTime>
#include <QMap>
#include <QMutexLocker>

Logger* Logger::getLogger(const QString& fileName)
{
    static QMutex registryLock;
    static QMap<QString, Logger*> registry;
    QMutexLocker locker(&registryLock);
    Logger*& logger = registry[fileName];
    if (!logger)
        logger = new Logger(fileName);
    return logger;
}

Logger::Logger(const QString& fileName)
{
    const QString folder = AppDataFolders::userProductFolder() + QStringLiteral("Logger");
    file.setFileName(folder + QLatin1Char('/') + fileName);
    // A logger whose folder cannot be made stays registered and drops its lines.
    if (!AppDataFolders::ensureFolder(folder)) {
        qWarning("%s: %s Failed to create logger at %s", qPrintable(ProductVariant::organisationName()),
                 qPrintable(ProductVariant::productFolderName()), qPrintable(folder));
        return;
    }
    file.open(QIODevice::WriteOnly | QIODevice::Text);
}

void Logger::error(const QString& sourcePosition, const QString& message)
{
    QMutexLocker locker(&lock);
    writeLine(LogLine::format(LogLine::trayTime(QDateTime::currentDateTime()), LogLine::Level::Error,
                              LogLine::errorText(sourcePosition, message)));
}

void Logger::info(const QString& message)
{
    QMutexLocker locker(&lock);
    writeLine(LogLine::format(LogLine::trayTime(QDateTime::currentDateTime()), LogLine::Level::Info, message));
}

void Logger::writeLine(const QString& line)
{
    if (!file.isOpen())
        return;
    file.write(line.toUtf8());
    file.flush();
}
