// Named text logs. Each logger writes one file under the user's data folder
// ("Logger/<name>"), truncated at its creation, and flushes every line.
#pragma once

#include "LogLine.h"

#include <QFile>
#include <QObject>
#include <QRecursiveMutex>
#include <QTextStream>

#include <memory>

inline namespace HuemaroApp {

class Logger : public QObject {
    Q_OBJECT
public:
    explicit Logger(const QString& fileName);
    ~Logger() override;

    void info(const QString& text);
    // sourcePosition is "path:line" (HUEMARO_SOURCE_POSITION); only the file
    // name is written.
    void error(const QString& sourcePosition, const QString& text);

    // The log file's path; empty when the logger has no file.
    QString filePath() const;

private:
    void write(LogLine::Level level, const QString& text);

    QRecursiveMutex mutex;
    std::unique_ptr<QFile> file;
    QTextStream stream;
};

// The logger registered under fileName, created on first request.
Logger* getLogger(const QString& fileName);

// The calibration program's log ("HuemaroBellunLogger.txt").
Logger* appLog();

} // namespace HuemaroApp
