// The tray's named loggers: one file per name in the product folder's
// "Logger" folder, emptied when its logger is first asked for. Lines have the
// tray's format (LogLine.h). Loggers and their registry are safe to use from
// the worker thread and the GUI thread at once.
#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

class Logger {
public:
    // The logger of that file name, made on first request and kept for the
    // whole run; never null.
    static Logger* getLogger(const QString& fileName);

    // sourcePosition is "path:line" (HUEMARO_SOURCE_POSITION).
    void error(const QString& sourcePosition, const QString& message);
    void info(const QString& message);

    QString filePath() const { return file.fileName(); }

private:
    explicit Logger(const QString& fileName);
    void writeLine(const QString& line);

    QMutex lock;
    QFile file;
};

// The tray log of this product.
inline constexpr char kTrayLoggerFileName[] = "HuemaroBellunTrayLogger.txt";
