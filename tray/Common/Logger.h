// The tray's named loggers: one file per name in the product folder's
// "Logger" folder, emptied when its logger is first asked for. Lines have the
// tray's format (LogLine.h), written whole (LineLogFile.h), so the worker
// thread and the GUI thread may log into one file at once.
#pragma once

#include "LineLogFile.h"

#include <QString>

#include <functional>

inline namespace HuemaroTray {

class Logger {
public:
    // The logger of that file name (compared case-sensitively), made on first
    // request and kept for the whole run; never null.
    static Logger* getLogger(const QString& fileName);

    // sourcePosition is "path:line" (HUEMARO_SOURCE_POSITION).
    void error(const QString& sourcePosition, const QString& message);
    void info(const QString& message);

    QString filePath() const { return file.path(); }

    // Told once per logger whose folder cannot be made, with the warning's
    // title and text; by default the warning goes to the debug output. The
    // tray program shows it in a message box on its GUI thread. An empty
    // function goes back to the debug output.
    using FolderWarning = std::function<void(const QString& title, const QString& text)>;
    static void setFolderWarning(FolderWarning warning);

private:
    explicit Logger(const QString& fileName);
    // The file, or no file when its folder cannot be made.
    static QString openedPath(const QString& fileName);

    LineLogFile file;
};

// The tray log of this product (the product's trayLoggerFileName).
inline constexpr char kTrayLoggerFileName[] = "HuemaroBellunTrayLogger.txt";
// The display and profile code and the utilities service.
inline constexpr char kDisplayLoggerFileName[] = "DisplayLogger.txt";
// Profile objects made while a profile is rebuilt.
inline constexpr char kProfileLoggerFileName[] = "TrayLogger.txt";
// The application setters.
inline constexpr char kApplicationSetterLoggerFileName[] = "CorelAppSet.txt";

} // namespace HuemaroTray
