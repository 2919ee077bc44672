// The tray log that start-up makes and hands to the tray application object
// and the application helper: lines in the tray's format (LogLine.h), in
// "<data home>//Calvora//Tray//Logger//". Lines are written whole
// (LineLogFile.h), since the profile-rebuilding worker writes here beside the
// GUI thread.
#pragma once

#include "LineLogFile.h"
#include "LogLine.h"
#include "LogSink.h"

#include <QString>

inline namespace HuemaroTray {

class BrumoTrayLogger : public LogSink {
public:
    // The file is the tray log folder followed by the name, or the bare name
    // (in the current folder) when that folder cannot be made. Emptied here.
    explicit BrumoTrayLogger(const QString& fileName);

    // An error line: message " : " the file-name part of the position ("path:line").
    void error(const QString& position, const QString& message) override;
    void writeLine(const QString& text);
    // The text as it is, like writeLine.
    void info(const QString& text) override;

    QString filePath() const { return file.path(); }

private:
    void write(LogLine::Level level, const QString& text);

    LineLogFile file;
};

// The name that start-up gives the tray log.
inline constexpr char kBrumoTrayLoggerFileName[] = "BrumoTrayLogger.txt";

} // namespace HuemaroTray
