#include "LineLogFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
