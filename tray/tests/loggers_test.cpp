// The tray's named loggers, measurement loggers and tray log on real files,
// with two threads writing at once and with folders that cannot be made.
#include "Common/AppDataFolders.h"
#include "TestApplication.h"
#include "Common/BrumoTrayLogger.h"
#include "LogLine.h"
#include "Common/Logger.h"
#include "Common/MeasurementLogger.h"
#include "Common/ProductVariant.h"
#include "Common/Utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the file as UTF-8 and splits it at newlines. A missing or unreadable file gives an empty
// list.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The empty piece after a final newline is dropped, so a file of two terminated lines gives
    // two entries, not three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Under XDG this follows XDG_DATA_HOME, which the fallback test changes for its own run.
QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Runs the writer on a second thread and on this one at the same time.
void writeFromTwoThreads(const std::function<void(int thread, int line)>& writeLine, int linesPerThread)
{
    // The lambda captures this frame by reference. That is sound only because wait() returns
    // before writeLine or linesPerThread go out of scope.
    QThread* worker = QThread::create([&] {
        for (int line = 0; line < linesPerThread; ++line)
            writeLine(1, line);
    });
    // The worker is thread 1 and this thread is 0; both loops run at the same time against the
    // same logger.
    worker->start();
    for (int line = 0; line < linesPerThread; ++line)
        writeLine(0, line);
    // The wait must come before the delete: a QThread must have finished before it is destroyed.
    worker->wait();
    delete worker;
}

// Every line is one whole line of the expected form, and each thread's lines
// all arrived.
void expectWholeLines(const QStringList& lines, const QRegularExpression& form, int linesPerThread)
{
    // Lines that were torn or merged would change the count, so the count is checked before any
    // line's form. With 2000 lines per thread, the file must hold 4000 lines.
    ASSERT_EQ(lines.size(), 2 * linesPerThread);
    int counts[2] = {0, 0};
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = form.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // Every form used declares a group named "thread" that matches only 0 or 1, so its value
        // indexes counts directly.
        ++counts[match.captured(QStringLiteral("thread")).toInt()];
    }
    EXPECT_EQ(counts[0], linesPerThread);
    EXPECT_EQ(counts[1], linesPerThread);
}

// Each thread writes 2000 lines, each carrying a 200-character run of 'x'.
constexpr int kLinesPerThread = 2000;
const QString kPayload = QString(200, QLatin1Char('x'));

class TrayLoggers : public ::testing::Test {
protected:
    // ensureTestApplication runs once for the suite, before any test asks a logger for its path.
    static void SetUpTestSuite() { ensureTestApplication(); }
};

TEST_F(TrayLoggers, NamedLoggerLinesInTheProductFolder)
{
    // getLogger returns the same object for the same name. Names are matched with case, so
    // "formatlogger.txt" is a different logger.
    Logger* logger = Logger::getLogger(QStringLiteral("FormatLogger.txt"));
    EXPECT_EQ(Logger::getLogger(QStringLiteral("FormatLogger.txt")), logger);
    EXPECT_NE(Logger::getLogger(QStringLiteral("formatlogger.txt")), logger);
    // Named loggers live under the data home in Calvora/HuemaroBellun/Logger.
    EXPECT_EQ(logger->filePath(), dataHome() + QStringLiteral("/Calvora/HuemaroBellun/Logger/FormatLogger.txt"));
    EXPECT_EQ(QLatin1String(kTrayLoggerFileName), ProductVariant::trayLoggerFileName());

    logger->info(QStringLiteral("started"));
    // The source is cut to its last path part with either separator. Both the Windows path and the
    // POSIX path show as ApplicationHelper.cpp with their line number, and a source with no folder
    // is kept as it is.
    logger->error(QStringLiteral("C:\\src\\tray\\ApplicationHelper.cpp:604"), QStringLiteral("no profile"));
    // A colon inside the message is kept as it stands.
    logger->error(QStringLiteral("/src/tray/ApplicationHelper.cpp:12"), QStringLiteral("a : b"));
    logger->error(QStringLiteral("nowhere:7"), QStringLiteral("bare"));
    // A bracketed stamp of two digits, two digits and four digits, then a time to the millisecond;
    // only the digit counts are checked.
    const QString time = QStringLiteral(R"(\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\])");
    const QStringList lines = linesOf(logger->filePath());
    // Exactly four lines means each call wrote one line and nothing else is in the file, so lines
    // can be matched by index.
    ASSERT_EQ(lines.size(), 4);
    // There are two spaces on each side of the level. An error line puts the shortened source,
    // then " : ", then the message.
    const QStringList forms = {
        time + QStringLiteral("  INFO  started"),
        time + QStringLiteral("  ERROR  ApplicationHelper\\.cpp:604 : no profile"),
        time + QStringLiteral("  ERROR  ApplicationHelper\\.cpp:12 : a : b"),
        time + QStringLiteral("  ERROR  nowhere:7 : bare"),
    };
    for (int i = 0; i < forms.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + forms[i] + QLatin1Char('$')).match(lines[i]).hasMatch())
            << lines[i].toStdString();
}

TEST_F(TrayLoggers, NamedLoggerKeepsLinesWholeWithTwoThreads)
{
    Logger* logger = Logger::getLogger(QStringLiteral("ThreadLogger.txt"));
    writeFromTwoThreads(
        [&](int thread, int line) {
            // Odd lines go through info and even lines through error, so both write paths run at
            // once from the two threads.
            if (line % 2)
                logger->info(QStringLiteral("t%1 %2").arg(thread).arg(kPayload));
            else
                logger->error(QStringLiteral("/a/b.cpp:%1").arg(line),
                              QStringLiteral("t%1 %2").arg(thread).arg(kPayload));
        },
        kLinesPerThread);
    // The error source "b.cpp:N" is the "/a/b.cpp" path cut to its file name.
    expectWholeLines(
        linesOf(logger->filePath()),
        QRegularExpression(QStringLiteral(R"(^\[[^\]]+\]  (INFO  |ERROR  b\.cpp:\d+ : )t(?<thread>[01]) x{200}$)")),
        kLinesPerThread);
}

TEST_F(TrayLoggers, MeasurementLoggerLinesAndTwoThreads)
{
    // filePath returns the measurement folder with its doubled separators as they are, so the
    // expected text keeps "//" and "////".
    const QString folder = dataHome() + QStringLiteral("//Calvora//Huemaro////Logger//");
    // Only Calvora/Huemaro is made here. The logger must make the final Logger level itself, and
    // the fallback test shows it makes no level above that.
    ASSERT_TRUE(QDir().mkpath(dataHome() + QStringLiteral("/Calvora/Huemaro")));
    MeasurementLogger* logger = MeasurementLogger::getLogger(QStringLiteral("Measure.txt"));
    EXPECT_EQ(MeasurementLogger::getLogger(QStringLiteral("Measure.txt")), logger);
    EXPECT_EQ(logger->filePath(), folder + QStringLiteral("Measure.txt"));

    // log and logMessage write the same form: a bracketed text date, the message, " : " and the
    // source last, the reverse of the named logger's order.
    logger->log(QStringLiteral("Reader"), QStringLiteral("no list"));
    logger->logMessage(QStringLiteral("Reader"), QStringLiteral("again"));
    // write adds no line end and no date, so it and the next writeLine make the single line "part
    // whole".
    logger->write(QStringLiteral("part "));
    logger->writeLine(QStringLiteral("whole"));
    QStringList lines = linesOf(logger->filePath());
    ASSERT_EQ(lines.size(), 3);
    // The date has three-letter day and month names, one or more spaces before the day of the
    // month, the time, and then the year.
    const QRegularExpression textDate(QStringLiteral(R"(^\[\w{3} \w{3} +\d+ \d\d:\d\d:\d\d \d{4}\] )"));
    EXPECT_TRUE(textDate.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] no list : Reader")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] again : Reader")));
    EXPECT_EQ(lines[2], QStringLiteral("part whole"));

    MeasurementLogger* threaded = MeasurementLogger::getLogger(QStringLiteral("MeasureThreads.txt"));
    writeFromTwoThreads(
        [&](int thread, int line) {
            if (line % 2)
                threaded->writeLine(QStringLiteral("t%1 %2").arg(thread).arg(kPayload));
            else
                threaded->log(QStringLiteral("where"), QStringLiteral("t%1 %2").arg(thread).arg(kPayload));
        },
        kLinesPerThread);
    // Both optional parts are needed: writeLine lines have no date and no " : where", while log
    // lines have both.
    expectWholeLines(linesOf(threaded->filePath()),
                     QRegularExpression(QStringLiteral(R"(^(\[[^\]]+\] )?t(?<thread>[01]) x{200}( : where)?$)")),
                     kLinesPerThread);
}

TEST_F(TrayLoggers, TrayLogLinesAndTwoThreads)
{
    // The tray log sits in Calvora/Tray/Logger, again with doubled separators in the path it
    // reports.
    const QString path =
        dataHome() + QStringLiteral("//Calvora//Tray//Logger//") + QLatin1String(kBrumoTrayLoggerFileName);
    {
        // A BrumoTrayLogger is built directly, not fetched from a registry. The braces end it
        // before a second one opens the same file.
        BrumoTrayLogger log{QLatin1String(kBrumoTrayLoggerFileName)};
        EXPECT_EQ(log.filePath(), path);
        // In the tray log the message comes before " : " and the shortened source comes after it,
        // the reverse of Logger::error.
        log.error(QStringLiteral("/src/tray/ApplicationHelper.cpp:604"), QStringLiteral("no profile"));
        // Unlike the measurement logger's writeLine, this one adds the time and the INFO level.
        log.writeLine(QStringLiteral("plain"));
        // The tray's time and the level; the source file without the build machine's folders.
        const QStringList lines = linesOf(path);
        ASSERT_EQ(lines.size(), 2);
        const QString time = QStringLiteral(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\])");
        EXPECT_TRUE(QRegularExpression(time + QStringLiteral("  ERROR  no profile : ApplicationHelper.cpp:604$"))
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        EXPECT_TRUE(QRegularExpression(time + QStringLiteral("  INFO  plain$")).match(lines[1]).hasMatch())
            << lines[1].toStdString();
    }
    // A new run empties it.
    BrumoTrayLogger log{QLatin1String(kBrumoTrayLoggerFileName)};
    // Building a tray log on an existing file empties it, so nothing from the block above remains.
    EXPECT_TRUE(linesOf(path).isEmpty());
    writeFromTwoThreads(
        [&](int thread, int line) {
            if (line % 2)
                log.writeLine(QStringLiteral("t%1 %2").arg(thread).arg(kPayload));
            else
                log.error(QStringLiteral("where"), QStringLiteral("t%1 %2").arg(thread).arg(kPayload));
        },
        kLinesPerThread);
    // Here "where" is the whole source, so error lines end in " : where" after the message, while
    // writeLine lines have no suffix.
    expectWholeLines(
        linesOf(path),
        QRegularExpression(QStringLiteral(R"(^\[[^\]]+\]  (INFO|ERROR)  t(?<thread>[01]) x{200}( : where)?$)")),
        kLinesPerThread);
}

// A link planted where a log goes: the file it leads to keeps its content
// and the log is a file of its own.
TEST_F(TrayLoggers, LinksAtTheLogPathsAreNotFollowed)
{
    // The measurement logger makes only its last folder level, so its parent must exist before the
    // link is planted.
    ASSERT_TRUE(QDir().mkpath(dataHome() + QStringLiteral("/Calvora/Huemaro")));
    const QString userFile = dataHome() + QStringLiteral("/notes.txt");
    const QByteArray notes("the user's notes\n");
    const struct {
        QString folder;
        QString name;
        // Each entry writes one line through its kind of logger and returns the path that logger
        // reports.
        std::function<QString(const QString& name)> writeLine;
    } logs[] = {
        {QStringLiteral("/Calvora/Tray/Logger/"), QStringLiteral("LinkedTray.txt"),
         [](const QString& name) {
             BrumoTrayLogger log(name);
             log.writeLine(QStringLiteral("logged"));
             // The path is taken while the logger still exists; the log closes when the lambda
             // returns.
             return log.filePath();
         }},
        {QStringLiteral("/Calvora/HuemaroBellun/Logger/"), QStringLiteral("LinkedNamed.txt"),
         [](const QString& name) {
             Logger::getLogger(name)->info(QStringLiteral("logged"));
             return Logger::getLogger(name)->filePath();
         }},
        {QStringLiteral("/Calvora/Huemaro/Logger/"), QStringLiteral("LinkedMeasure.txt"),
         [](const QString& name) {
             MeasurementLogger::getLogger(name)->writeLine(QStringLiteral("logged"));
             return MeasurementLogger::getLogger(name)->filePath();
         }},
    };
    for (const auto& log : logs) {
        QFile user(userFile);
        // The notes are rewritten each round, so every round starts from the same content in the
        // linked file.
        ASSERT_TRUE(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
        user.write(notes);
        user.close();
        ASSERT_TRUE(QDir().mkpath(dataHome() + log.folder));
        // On Unix QFile::link makes a symbolic link. It does not overwrite an existing entry, so
        // each log name must be new to the data home.
        ASSERT_TRUE(QFile::link(userFile, dataHome() + log.folder + log.name)) << log.name.toStdString();
        const QString path = log.writeLine(log.name);
        ASSERT_TRUE(user.open(QIODevice::ReadOnly));
        // The linked file still holds exactly the notes, so nothing was written through the link.
        EXPECT_EQ(user.readAll(), notes) << log.name.toStdString();
        // After writing, the log path is a plain file of its own: the link was replaced, not
        // followed.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        const QStringList lines = linesOf(path);
        ASSERT_EQ(lines.size(), 1) << path.toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("logged"))) << lines[0].toStdString();
    }
}

// The folders' fallbacks: with a data home whose maker folder cannot be made,
// the tray log and the measurement loggers use their bare names in the current
// folder, and a named logger drops its lines.
TEST_F(TrayLoggers, UnmakeableFoldersFallBack)
{
    QTemporaryDir home;
    QTemporaryDir current;
    ASSERT_TRUE(home.isValid() && current.isValid());
    // The data home and current folder are saved first, because both are changed for this test
    // only.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    const QString savedCurrent = QDir::currentPath();
    // A plain file where the maker folder belongs.
    QFile blocker(home.path() + QStringLiteral("/Calvora"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With a plain file named Calvora in the new data home, no folder below it can be made.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    ASSERT_TRUE(QDir::setCurrent(current.path()));

    // Both folder getters report failure as an empty string rather than as a path.
    EXPECT_TRUE(AppDataFolders::trayLogFolder().isEmpty());
    EXPECT_TRUE(utilitiesInstance()->logFolder().isEmpty());
    {
        BrumoTrayLogger log(QStringLiteral("FallbackTray.txt"));
        // With no folder, the tray log's path is the bare name, so it opens relative to the
        // current folder.
        EXPECT_EQ(log.filePath(), QStringLiteral("FallbackTray.txt"));
        log.writeLine(QStringLiteral("kept"));
        const QStringList lines = linesOf(current.path() + QStringLiteral("/FallbackTray.txt"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("]  INFO  kept"))) << lines[0].toStdString();
    }
    MeasurementLogger* measurement = MeasurementLogger::getLogger(QStringLiteral("FallbackMeasure.txt"));
    measurement->writeLine(QStringLiteral("kept"));
    // The measurement logger falls back in the same way, and its writeLine adds nothing around the
    // text.
    EXPECT_EQ(linesOf(current.path() + QStringLiteral("/FallbackMeasure.txt")), QStringList{QStringLiteral("kept")});

    QStringList warnings;
    // The hook receives a title and a text. Both go into one list, so each warning adds two
    // entries.
    Logger::setFolderWarning([&warnings](const QString& title, const QString& text) { warnings << title << text; });
    Logger* named = Logger::getLogger(QStringLiteral("FallbackNamed.txt"));
    // The second request for the same name returns the registered logger and raises no second
    // warning.
    Logger::getLogger(QStringLiteral("FallbackNamed.txt"));
    // The hook is cleared before the assertions, because its lambda refers to this frame's list.
    Logger::setFolderWarning(nullptr);
    // One warning, for the one logger made.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], QStringLiteral("Calvora"));
    // The text names the product and a path under the temporary home, and it ends with the Logger
    // folder.
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("HuemaroBellun Failed to create logger at ") + home.path()))
        << warnings[1].toStdString();
    EXPECT_TRUE(warnings[1].endsWith(QStringLiteral("Logger"))) << warnings[1].toStdString();
    // A logger whose folder failed still accepts calls but writes no file.
    named->info(QStringLiteral("dropped"));
    EXPECT_FALSE(QFile::exists(named->filePath()));
    // The failed logger stays registered, so later requests get the same object without another
    // warning.
    EXPECT_EQ(Logger::getLogger(QStringLiteral("FallbackNamed.txt")), named);

    // Only the last level of the measurement folder is made.
    QFile::remove(blocker.fileName());
    // Once the blocker is gone, logFolder still fails while Calvora is missing, and it creates
    // nothing on the way.
    EXPECT_TRUE(utilitiesInstance()->logFolder().isEmpty());
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/Calvora")).exists());
    // With the parent present, logFolder makes the Logger level and returns the doubled-separator
    // form.
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Calvora/Huemaro")));
    const QString made = utilitiesInstance()->logFolder();
    EXPECT_EQ(made, home.path() + QStringLiteral("//Calvora//Huemaro////Logger//"));
    // A second call, with the folder now there, returns the same text.
    EXPECT_EQ(utilitiesInstance()->logFolder(), made);
    EXPECT_TRUE(QDir(made).exists());

    QDir::setCurrent(savedCurrent);
    qputenv("XDG_DATA_HOME", savedDataHome);
}

} // namespace
