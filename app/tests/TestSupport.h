// Helpers for the program's tests: files, waiting, the application object.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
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

// Turns the event loop until done() or ms have passed; returns done().
template <typename Predicate>
bool waitFor(Predicate done, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Turns the event loop until done(); gives up only when progress() has not
// changed for stallMs, so a long run on a slow or busy machine still finishes.
template <typename Predicate, typename Progress>
bool waitWhileMoving(Predicate done, Progress progress, int stallMs)
{
    auto last = progress();
    QElapsedTimer still;
    still.start();
    while (!done() && still.elapsed() < stallMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        auto now = progress();
        if (now != last) {
            last = now;
            still.restart();
        }
    }
    return done();
}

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
