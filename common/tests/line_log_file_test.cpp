#include "LineLogFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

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
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier run's lines\n");
    }
    LineLogFile log(path);
    ASSERT_TRUE(log.isOpen());
    EXPECT_EQ(contentOf(path), QByteArray());
    log.write(QStringLiteral("first \u00e9\n"));
    // Flushed: another reader sees the line while the writer is still open.
    EXPECT_EQ(contentOf(path), QByteArray("first \xc3\xa9\n"));
    log.write(QStringLiteral("no end"));
    EXPECT_EQ(contentOf(path), QByteArray("first \xc3\xa9\nno end"));
}

TEST(LineLogFile, WithoutAFileItDropsItsLines)
{
    QTemporaryDir folder;
    for (const QString& path : {QString(), folder.filePath(QStringLiteral("missing/log.txt"))}) {
        LineLogFile log(path);
        EXPECT_FALSE(log.isOpen()) << path.toStdString();
        log.write(QStringLiteral("dropped\n"));
        EXPECT_FALSE(QFile::exists(path));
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
        ASSERT_EQ(c.symbolic ? ::symlink(from.constData(), to.constData()) : ::link(from.constData(), to.constData()),
                  0)
            << c.what;
        {
            LineLogFile log(path);
            EXPECT_TRUE(log.isOpen()) << c.what;
            log.write(QStringLiteral("logged\n"));
        }
        EXPECT_EQ(contentOf(target), c.targetExists ? kept : QByteArray()) << c.what;
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists) << c.what;
        // The log goes on in a fresh file of its own.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << c.what;
        EXPECT_EQ(contentOf(path), QByteArray("logged\n")) << c.what;
    }
}

} // namespace
