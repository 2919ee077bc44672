/*
 * Gives each log name one Logger, kept for the program's life in a static map that getLogger fills
 * on first request. A Logger makes its folder under the user data folder and opens a LineLogFile
 * there. When either step fails, it keeps no file and drops every later line, so callers never
 * need to check. Each line gets the current time and its level before LogLine formats it.
 */
#include "Logger.h"

#include "AppNames.h"
#include "ApplicationPaths.h"
#include "SharedNames.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>

#include <map>

inline namespace HuemaroApp {

namespace {

// Shown without blocking: a logger can be created before the event loop runs
// and must not hold up the start.
void warnLoggerFolderMissing(const QString& folder)
{
    const QString text =
        QObject::tr("%1 Failed to create logger at %2").arg(QLatin1String(SharedNames::kApplicationName), folder);
    qWarning("%s", qPrintable(text));
    // Without a QApplication there are no widgets, so the warning goes only to the qWarning
    // output.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* box =
        new QMessageBox(QMessageBox::Warning, QLatin1String(SharedNames::kOrganizationName), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and WA_DeleteOnClose frees the box when the user closes it.
    box->open();
}

} // namespace

Logger::Logger(const QString& fileName)
{
    const QString folder = ApplicationPaths::instance().userDataFolder() + QLatin1String("Logger");
    if (!ApplicationPaths::instance().makePath(folder)) {
        warnLoggerFolderMissing(folder);
        return;
    }
    file = std::make_unique<LineLogFile>(folder + QLatin1Char('/') + fileName);
    // A file that did not open is dropped, so write does nothing and filePath gives an empty
    // string.
    if (!file->isOpen())
        file.reset();
}

Logger::~Logger() = default;

QString Logger::filePath() const
{
    return file ? file->path() : QString();
}

void Logger::info(const QString& text)
{
    write(LogLine::Level::Info, text);
}

void Logger::error(const QString& sourcePosition, const QString& text)
{
    write(LogLine::Level::Error, LogLine::errorText(sourcePosition, text));
}

void Logger::write(LogLine::Level level, const QString& text)
{
    if (file)
        file->write(LogLine::format(LogLine::calibrationProgramTime(QDateTime::currentDateTime()), level, text));
}

Logger* getLogger(const QString& fileName)
{
    static std::map<QString, std::unique_ptr<Logger>> registry;
    // operator[] inserts an empty pointer for a new name, so one lookup both finds and reserves
    // the slot.
    std::unique_ptr<Logger>& logger = registry[fileName];
    if (!logger)
        logger = std::make_unique<Logger>(fileName);
    return logger.get();
}

Logger* appLog()
{
    return getLogger(QLatin1String(AppNames::loggerName));
}

} // namespace HuemaroApp
