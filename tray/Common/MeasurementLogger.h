// The tray's measurement loggers: plain line logs in the measurement log
// folder, one file per name, emptied when first asked for. Safe to use from
// two threads.
#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

class MeasurementLogger {
public:
    // Made on first request and kept for the whole run; never null.
    static MeasurementLogger* getLogger(const QString& name);

    // "[" time "] " location " : " message.
    void error(const QString& location, const QString& message);
    void write(const QString& text);
    void writeLine(const QString& text);

    QString filePath() const { return file.fileName(); }

private:
    explicit MeasurementLogger(const QString& name);

    QMutex lock;
    QFile file;
};

// The calibration-matrix list's log.
inline constexpr char kMiscLoggerName[] = "Misc.txt";
