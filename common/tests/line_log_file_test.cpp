/*
 * Tests LineLogFile against real files in a temporary folder. Opening must empty whatever an
 * earlier run left. Each write must reach the disk before write returns, so a second reader sees
 * it. A path that cannot be opened turns writes into no-ops and gives one Qt warning. A link found
 * at the path is replaced by a fresh file rather than written through. Warnings are caught by a
 * message handler that is installed only around each case and swapped back before the checks.
 */
#include "LineLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Reads a file apart from the logger under test; a path that cannot be opened yields an empty
// array, which the tests compare against directly.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LineLogFile, EmptiesItsFileAndWritesEachTextAtOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    {
        // Seeds the path with an earlier run's text and closes it at the end of the block, so the
        // logger opens a file that already has content.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier run's lines\n");
    }
    LineLogFile log(path);
    ASSERT_TRUE(log.isOpen());
    // Opening alone must empty the file, before any write.
    EXPECT_EQ(contentOf(path), QByteArray());
    // The accented letter must arrive on disk as its two UTF-8 bytes.
    log.write(QStringLiteral("first \u00e9\n"));
    // Flushed: another reader sees the line while the writer is still open.
    EXPECT_EQ(contentOf(path), QByteArray("first \xc3\xa9\n"));
    // A text without a trailing newline is written as given; no newline is added.
    log.write(QStringLiteral("no end"));
    EXPECT_EQ(contentOf(path), QByteArray("first \xc3\xa9\nno end"));
}

// Global because a QtMessageHandler is a plain function pointer and cannot capture a local list.
QStringList warnings;

// Drops debug, info and other message types, so only warnings are counted.
void noteWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

// A file that cannot be opened is said once, with its path and the reason;
// no file asked for is no file missed.
TEST(LineLogFile, WithoutAFileItDropsItsLinesAndSaysSoOnce)
{
    QTemporaryDir folder;
    // A folder named like a log file makes the open fail with "Is a directory".
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.txt")));
    const struct {
        QString path;
        QString said; // empty: nothing
    } cases[] = {
        {QString(), QString()},
        {folder.filePath(QStringLiteral("missing/log.txt")),
         QStringLiteral("Cannot open the log file %1: No such file or directory")
             .arg(folder.filePath(QStringLiteral("missing/log.txt")))},
        {folder.filePath(QStringLiteral("folder.txt")), QStringLiteral("Cannot open the log file %1: Is a directory")
                                                            .arg(folder.filePath(QStringLiteral("folder.txt")))},
    };
    // The empty-path case must warn nothing; the other two expect exactly one warning even though
    // two writes are dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(noteWarning);
        {
            // The logger is destroyed inside the block, so anything it says while closing is
            // captured before the previous handler returns at the restore below.
            LineLogFile log(c.path);
            EXPECT_FALSE(log.isOpen());
            log.write(QStringLiteral("dropped\n"));
            log.write(QStringLiteral("dropped too\n"));
        }
        qInstallMessageHandler(previous);
        EXPECT_EQ(warnings, c.said.isEmpty() ? QStringList() : QStringList{c.said});
        // A failed open must not create a file as a side effect; for the folder case isFile is
        // false because the path is a directory.
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
}

TEST(LineLogFile, ALinkAtItsPathLeavesWhatItLedToUntouched)
{
    const struct {
        const char* what;
        bool symbolic;
        bool targetExists;
    } cases[] = {
        {"a symbolic link to the user's file", true, true},
        {"a second name of the user's file", false, true},
        {"a symbolic link to nowhere", true, false},
    };
    // Three cases: a symbolic link to an existing file, a hard link to it, and a symbolic link to
    // nowhere. In each, the link's target must keep its bytes or stay absent, while the log gets a
    // file of its own.
    for (const auto& c : cases) {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("user's file.txt"));
        const QString path = folder.filePath(QStringLiteral("log.txt"));
        const QByteArray kept("the user's own lines\n");
        if (c.targetExists) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kept);
        }
        const QByteArray from = QFile::encodeName(target);
        const QByteArray to = QFile::encodeName(path);
        // Both POSIX calls return 0 on success; c.symbolic picks which kind of link is made.
        ASSERT_EQ(c.symbolic ? ::symlink(from.constData(), to.constData()) : ::link(from.constData(), to.constData()),
                  0)
            << c.what;
        {
            LineLogFile log(path);
            EXPECT_TRUE(log.isOpen()) << c.what;
            log.write(QStringLiteral("logged\n"));
        }
        // With a hard link, both names share one file, so an unchanged target together with
        // "logged" at the path shows that the logger made a new file under the name.
        EXPECT_EQ(contentOf(target), c.targetExists ? kept : QByteArray()) << c.what;
        // For the dangling link, the file it pointed to must not come into existence.
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists) << c.what;
        // The log goes on in a fresh file of its own.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << c.what;
        EXPECT_EQ(contentOf(path), QByteArray("logged\n")) << c.what;
    }
}

} // namespace
