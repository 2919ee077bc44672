// Helpers for the program's tests: files, the application object, and the
// waits of huemaro_test/EventuallyQt.h.
#pragma once

#include "huemaro_test/EventuallyQt.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace TestFiles {

inline QString dataHome()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
}
inline QString runtimeDir()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}
inline QString configHome()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
}

// Where the program keeps its log.
inline QString programLogPath()
{
    return dataHome() + QStringLiteral("/Calvora/HuemaroBellun/Logger/HuemaroBellunLogger.txt");
}

inline QString settingsPath()
{
    return configHome() + QStringLiteral("/Calvora/HuemaroBellun.conf");
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

// Lines of the log that do not have the program's line format.
inline QStringList malformedLogLines(const QByteArray& log)
{
    static const QRegularExpression info(
        QStringLiteral("^\\[\\w{3} \\w{3} +\\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4}\\]  INFO  .*$"));
    static const QRegularExpression error(
        QStringLiteral("^\\[\\w{3} \\w{3} +\\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4}\\]  ERROR  [^/\\\\ :]+:\\d+ : .*$"));
    QStringList bad;
    for (const QString& line : QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!info.match(line).hasMatch() && !error.match(line).hasMatch())
            bad << line;
    }
    return bad;
}

} // namespace TestFiles

namespace TestSupport {

// The test executable's one application object of type App.
template <typename App>
App* application()
{
    static int argc = 1;
    static char name[] = "huemaro_test";
    static char* argv[] = {name, nullptr};
    static App* app = new App(argc, argv);
    return app;
}

} // namespace TestSupport
