// Named text logs. Each logger writes one file under the user's data folder
// ("Logger/<name>"), truncated at its creation, and flushes every line.
#pragma once

#include "LineLogFile.h"
#include "LogLine.h"
#include "LogSink.h"

#include <QObject>

#include <memory>

inline namespace HuemaroApp {

class Logger : public QObject, public LogSink {
    Q_OBJECT
public:
    explicit Logger(const QString& fileName);
    ~Logger() override;

    void info(const QString& text) override;
    // sourcePosition is "path:line" (HUEMARO_SOURCE_POSITION); only the file
    // name is written.
    void error(const QString& sourcePosition, const QString& text) override;

    // The log file's path; empty when the logger has no file.
    QString filePath() const;

private:
    void write(LogLine::Level level, const QString& text);

    std::unique_ptr<LineLogFile> file;
};

// The logger registered under fileName, created on first request.
Logger* getLogger(const QString& fileName);

// The calibration program's log ("HuemaroBellunLogger.txt").
Logger* appLog();

} // namespace HuemaroApp
