/*
 * Keeps one Logger per file name in a locked registry and places each logger's file in the product
 * folder's "Logger" folder. Error and info lines are stamped with the current time and formatted
 * by LogLine. When the folder cannot be made, the warning goes to the installed FolderWarning, or
 * to the debug output when none is installed.
 */
#include "Common/Logger.h"

#include "Common/AppDataFolders.h"
#include "LogLine.h"
#include "Common/ProductVariant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QMutexLocker>

inline namespace HuemaroTray {

namespace {

// Guards folderWarning(), which setFolderWarning and openedPath may reach from different threads.
QMutex folderWarningLock;

// Empty: the warning goes to the debug output.
Logger::FolderWarning& folderWarning()
{
    static Logger::FolderWarning warning;
    return warning;
}

} // namespace

void Logger::setFolderWarning(FolderWarning warning)
{
    QMutexLocker locker(&folderWarningLock);
    folderWarning() = std::move(warning);
}

Logger* Logger::getLogger(const QString& fileName)
{
    static QMutex registryLock;
    static QMap<QString, Logger*> registry;
    QMutexLocker locker(&registryLock);
    // operator[] inserts a null entry for a new name, so the logger is made once and every later
    // call for that name gets the same one.
    Logger*& logger = registry[fileName];
    if (!logger)
        logger = new Logger(fileName);
    return logger;
}

Logger::Logger(const QString& fileName)
    : file(openedPath(fileName))
{
}

QString Logger::openedPath(const QString& fileName)
{
    const QString folder = AppDataFolders::userProductFolder() + QStringLiteral("Logger");
    // A logger whose folder cannot be made stays registered and drops its lines.
    if (AppDataFolders::ensureFolder(folder))
        return folder + QLatin1Char('/') + fileName;
    const QString text = QCoreApplication::translate("Logger", "%1 Failed to create logger at %2")
                             .arg(ProductVariant::productFolderName(), folder);
    FolderWarning warn;
    {
        QMutexLocker locker(&folderWarningLock);
        warn = folderWarning();
    }
    const QString title = QStringLiteral("%1").arg(ProductVariant::organisationName());
    if (warn)
        warn(title, text);
    else
        qWarning().noquote() << title + QStringLiteral(": ") + text;
    return QString();
}

void Logger::error(const QString& sourcePosition, const QString& message)
{
    file.write(LogLine::format(LogLine::trayTime(QDateTime::currentDateTime()), LogLine::Level::Error,
                               LogLine::errorText(sourcePosition, message)));
}

void Logger::info(const QString& message)
{
    file.write(LogLine::format(LogLine::trayTime(QDateTime::currentDateTime()), LogLine::Level::Info, message));
}

} // namespace HuemaroTray
