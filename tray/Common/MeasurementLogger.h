// The tray's measurement loggers: plain line logs in the utilities service's
// log folder, one file per name, emptied when first asked for. Lines are
// written whole (LineLogFile.h), so two threads cannot tear them.
#pragma once

#include "LineLogFile.h"

#include <QString>

inline namespace HuemaroTray {

class IMeasurementLogger {
public:
    virtual ~IMeasurementLogger() = default;
    // The text and a line end, flushed.
    virtual void writeLine(const QString& text) = 0;
    // The text without a line end.
    virtual void write(const QString& text) = 0;
    // The same as log.
    virtual void logMessage(const QString& position, const QString& message) = 0;
    // "[" text-date time "] " message " : " position.
    virtual void log(const QString& position, const QString& message) = 0;
};

class MeasurementLogger : public IMeasurementLogger {
public:
    // Made on first request and kept for the whole run; never null. With no
    // log folder the file is the bare name, in the current folder.
    static MeasurementLogger* getLogger(const QString& name);

    void writeLine(const QString& text) override;
    void write(const QString& text) override;
    void logMessage(const QString& position, const QString& message) override;
    void log(const QString& position, const QString& message) override;

    QString filePath() const { return file.path(); }

private:
    explicit MeasurementLogger(const QString& name);

    LineLogFile file;
};

// The calibration-matrix list's log.
inline constexpr char kMiscLoggerName[] = "Misc.txt";

} // namespace HuemaroTray
