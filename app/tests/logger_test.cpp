#include "Logger.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

class LoggerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = TestSupport::application<QApplication>(); }
    static QApplication* app;
};
QApplication* LoggerTest::app = nullptr;

TEST_F(LoggerTest, OneLoggerPerNameWritingTheSpecifiedLines)
{
    Logger* log = getLogger(QStringLiteral("HuemaroBellunLogger.txt"));
    EXPECT_EQ(getLogger(QStringLiteral("HuemaroBellunLogger.txt")), log);
    EXPECT_EQ(appLog(), log);
    EXPECT_EQ(log->filePath(), TestFiles::programLogPath());

    log->info(QStringLiteral("first"));
    log->error(QStringLiteral("..\\src\\models\\monitormodel:146"), QStringLiteral("no display"));
    log->info(QStringLiteral("two\nlines"));
    // Every line is flushed at once: the file is complete while the logger lives.
    const QByteArray written = TestFiles::contents(TestFiles::programLogPath());
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith("]  INFO  first"));
    EXPECT_TRUE(lines[1].endsWith("]  ERROR  monitormodel:146 : no display")) << lines[1].constData();
    EXPECT_TRUE(lines[2].endsWith("]  INFO  two"));
    EXPECT_EQ(lines[3], "lines");
    EXPECT_TRUE(TestFiles::malformedLogLines(lines.mid(0, 2).join('\n')).isEmpty());
}

TEST_F(LoggerTest, ANewLoggerStartsAnEmptyFile)
{
    const QString path = TestFiles::dataHome() + QStringLiteral("/Calvora/HuemaroBellun/Logger/old.txt");
    TestFiles::write(path, "a line of the last run\n");
    Logger* log = getLogger(QStringLiteral("old.txt"));
    EXPECT_TRUE(TestFiles::contents(path).isEmpty());
    log->info(QStringLiteral("new"));
    EXPECT_TRUE(TestFiles::contents(path).endsWith("]  INFO  new\n"));
}

TEST_F(LoggerTest, ALinkPlantedAtTheLogPathIsNotFollowed)
{
    const QString folder = TestFiles::dataHome() + QStringLiteral("/Calvora/HuemaroBellun/Logger/");
    const QString userFile = TestFiles::dataHome() + QStringLiteral("/notes.txt");
    TestFiles::write(userFile, "the user's notes\n");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(userFile, folder + QStringLiteral("linked.txt")));
    Logger* log = getLogger(QStringLiteral("linked.txt"));
    log->info(QStringLiteral("new"));
    EXPECT_EQ(TestFiles::contents(userFile), QByteArray("the user's notes\n"));
    EXPECT_FALSE(QFileInfo(log->filePath()).isSymLink());
    EXPECT_TRUE(TestFiles::contents(log->filePath()).endsWith("]  INFO  new\n"));
}

TEST_F(LoggerTest, AnUnusableLogFolderGivesALoggerThatDropsItsLines)
{
    // A file where the folder should be: the folder cannot be made.
    const QString saved = TestFiles::dataHome();
    const QString blocked = saved + QStringLiteral("/blocked");
    TestFiles::write(blocked + QStringLiteral("/Calvora/HuemaroBellun/Logger"), "not a folder");
    qputenv("XDG_DATA_HOME", blocked.toLocal8Bit());
    Logger* log = getLogger(QStringLiteral("blocked.txt"));
    qputenv("XDG_DATA_HOME", saved.toLocal8Bit());
    EXPECT_TRUE(log->filePath().isEmpty());
    log->info(QStringLiteral("dropped"));
    log->error(HUEMARO_SOURCE_POSITION, QStringLiteral("dropped"));
    // The warning box is open without blocking.
    QString shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
    }
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Calvora|HuemaroBellun Failed to create logger at ")))
        << shown.toStdString();
}

} // namespace
