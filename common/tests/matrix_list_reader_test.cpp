// The one reader of the calibration-matrix list and the swap that takes a
// downloaded list in.
#include "MatrixListFile.h"
#include "MatrixListReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace MatrixListFile;

// Creates or truncates a fixture file so it holds exactly the given bytes.
void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own temporary folder; path joins a name onto it with a forward slash.
class MatrixListReader : public ::testing::Test {
protected:
    QString path(const char* name) const { return folder.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir folder;
};

TEST_F(MatrixListReader, EntriesAreNamedByInternalKeyElseByGenericType)
{
    // The list mixes entries that must count with ones that must be skipped: an empty Key, an
    // empty or missing Type, or no Key at all. A Display nested in another element is still read,
    // and an empty InternalKey falls back to the generic name.
    write(path("list.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<DisplayList>
  <Display Key="LVN2417" Type="5"/>
  <Display Key="EMPTYIK" Type="7" InternalKey=""/>
  <Other><Display Key="NESTED1" Type="3" InternalKey="OLED_A"/></Other>
  <Display Key="" Type="9"/>
  <Display Key="NOTYPE1" Type=""/>
  <Display Type="9"/>
  <Display Key="NOTYPE2"/>
  <Display Key="DUP0001" Type="9"/>
  <Display Key="DUP0001" Type="4"/>
</DisplayList>
)");
    const ReadResult result = readList(path("list.xml"));
    ASSERT_TRUE(result.ok) << result.logText.toStdString();
    const QMap<QString, QString> map = entryMap(result.entries);
    const QMap<QString, QString> expected{
        {QStringLiteral("LVN2417"), QStringLiteral("Generic Type 5")},
        {QStringLiteral("EMPTYIK"), QStringLiteral("Generic Type 7")},
        {QStringLiteral("NESTED1"), QStringLiteral("OLED_A")},
        {QStringLiteral("DUP0001"), QStringLiteral("Generic Type 4")},
    };
    // entryMap keeps the later of the two DUP0001 entries (type 4), while entries keeps both,
    // which gives five entries for four names.
    EXPECT_EQ(map, expected);
    EXPECT_EQ(result.entries.size(), 5);

    // Lookups ignore case: lower- and mixed-case keys find the upper-case entries, and a key
    // dropped for lacking a Type gives an empty name.
    EXPECT_EQ(listedMatrixName(map, QStringLiteral("lvn2417")), QStringLiteral("Generic Type 5"));
    EXPECT_EQ(listedMatrixName(map, QStringLiteral("Nested1")), QStringLiteral("OLED_A"));
    EXPECT_TRUE(listedMatrixName(map, QStringLiteral("NOTYPE2")).isEmpty());
}

TEST_F(MatrixListReader, MissingAndMalformedListsSayWhy)
{
    const ReadResult missing = readList(path("missing.xml"));
    EXPECT_FALSE(missing.ok);
    // A missing file is reported as a parse failure naming the path, with errorText equal to
    // logText.
    EXPECT_EQ(missing.logText, QStringLiteral("Failed to parse xml file %1").arg(path("missing.xml")));
    EXPECT_EQ(missing.errorText, missing.logText);

    // Cut off in the middle of an element: the two complete entries before the break are still
    // returned, along with a non-empty parser message.
    write(path("broken.xml"), "<DisplayList><Display Key=\"A1\" Type=\"9\"/><Display Key=\"B2\" Type=\"3\"/><Display");
    const ReadResult broken = readList(path("broken.xml"));
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.logText.startsWith(QStringLiteral("Error parsing xml: "))) << broken.logText.toStdString();
    EXPECT_GT(broken.logText.size(), QStringLiteral("Error parsing xml: ").size());
    EXPECT_EQ(broken.entries.size(), 2);

    // Well-formed markup without Display elements reads as ok with an empty list, not as an error.
    write(path("page.html"), "<html><body><h1>500 Internal Server Error</h1></body></html>");
    const ReadResult page = readList(path("page.html"));
    EXPECT_TRUE(page.ok);
    EXPECT_TRUE(page.entries.isEmpty());
}

TEST_F(MatrixListReader, AGoodDownloadReplacesTheListAndKeepsTheOldOneAsBackup)
{
    const QByteArray oldList = "<DisplayList><Display Key=\"OLD0001\" Type=\"3\"/></DisplayList>";
    const QByteArray newList = "<DisplayList><Display Key=\"NEW0001\" Type=\"9\"/></DisplayList>";
    // All three names are joined to the same folder, so backupPath of the list's path lands on the
    // backup fixture, as the check below relies on.
    write(path(kFileName), oldList);
    write(path(kBackupFileName), "an older backup");
    write(path(kDownloadFileName), newList);

    // On Installed, the result carries the new list as read, the old list replaces the older
    // backup, and the download file is gone.
    const InstallResult result = installDownloadedList(path(kDownloadFileName), path(kFileName));
    EXPECT_EQ(result.outcome, InstallResult::Outcome::Installed);
    EXPECT_EQ(entryMap(result.read.entries).value(QStringLiteral("NEW0001")), QStringLiteral("Generic Type 9"));
    EXPECT_EQ(contents(path(kFileName)), newList);
    EXPECT_EQ(contents(backupPath(path(kFileName))), oldList);
    EXPECT_FALSE(QFile::exists(path(kDownloadFileName)));

    // Without a list there is nothing to back up.
    QFile::remove(path(kFileName));
    QFile::remove(path(kBackupFileName));
    // With neither a list nor a backup present, installing still succeeds and creates no backup.
    write(path(kDownloadFileName), newList);
    EXPECT_EQ(installDownloadedList(path(kDownloadFileName), path(kFileName)).outcome,
              InstallResult::Outcome::Installed);
    EXPECT_FALSE(QFile::exists(path(kBackupFileName)));
}

TEST_F(MatrixListReader, ADownloadThatIsNoListOrCannotBeMovedLeavesTheListAlone)
{
    const QByteArray oldList = "<DisplayList><Display Key=\"OLD0001\" Type=\"3\"/></DisplayList>";
    write(path(kFileName), oldList);
    write(path(kBackupFileName), "the backup");

    // Three downloads that must be refused: an unclosed list, an HTML page and an empty file. The
    // HTML page is refused here although readList accepted one as ok, so installing requires more
    // than readList's ok flag.
    for (const QByteArray& download : {QByteArray("<DisplayList><Display Key=\"NEW0001\" Type=\"9\"/>"),
                                       QByteArray("<html><body><h1>Not Found</h1></body></html>"), QByteArray()}) {
        SCOPED_TRACE(download.toStdString());
        write(path(kDownloadFileName), download);
        const InstallResult unreadable = installDownloadedList(path(kDownloadFileName), path(kFileName));
        EXPECT_EQ(unreadable.outcome, InstallResult::Outcome::Unreadable);
        EXPECT_TRUE(unreadable.read.logText.startsWith(QStringLiteral("Error parsing xml: ")));
        EXPECT_EQ(contents(path(kFileName)), oldList);
        EXPECT_EQ(contents(path(kBackupFileName)), QByteArray("the backup"));
        // A refused download is deleted as well.
        EXPECT_FALSE(QFile::exists(path(kDownloadFileName)));
    }

    // A folder in the list's place cannot be replaced by a file.
    const QString blocked = path("blocked");
    // The target is a folder with a subfolder in it, so it is not empty when the move is tried.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    write(path(kDownloadFileName), oldList);
    const InstallResult notMoved = installDownloadedList(path(kDownloadFileName), blocked);
    EXPECT_EQ(notMoved.outcome, InstallResult::Outcome::NotMoved);
    // NotMoved carries the move's error text; the folder stays, the backup is untouched, and the
    // download is still removed.
    EXPECT_FALSE(notMoved.moveError.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(contents(path(kBackupFileName)), QByteArray("the backup"));
    EXPECT_FALSE(QFile::exists(path(kDownloadFileName)));
}

} // namespace
