/*
 * Tests HMLiteSettings against the file that TestFiles::settingsPath() names: the values it reads,
 * the defaults it falls back to and logs, the one value it writes to a fresh store, and the copies
 * it keeps beside a damaged file before writing. Each test writes the file's raw bytes, makes an
 * HMLiteSettings inside a scope, and then reads the file, the log or the kept copies once that
 * scope has ended. SetUp removes the file and any copies first, so every count of copies starts
 * from zero.
 */
#include "HMLiteSettings.h"
#include "SharedNames.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // The names are set before any HMLiteSettings or QSettings is made; the first test checks that
    // the store they resolve to is TestFiles::settingsPath().
    static void SetUpTestSuite()
    {
        app = TestSupport::application<QCoreApplication>();
        QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
        QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    }
    void SetUp() override
    {
        // Without this, a file or copy from an earlier test would change what is read and break
        // the count of exactly one kept copy.
        QFile::remove(TestFiles::settingsPath());
        for (const QString& copy : keptCopies())
            QFile::remove(copy);
    }

    // The store as a second program would see it.
    static QByteArray storedText() { return TestFiles::contents(TestFiles::settingsPath()); }
    // Writes the bytes as given, not through QSettings, so that damaged lines reach the file
    // unchanged.
    static void store(const QByteArray& ini) { TestFiles::write(TestFiles::settingsPath(), ini); }
    // The copies of a damaged store kept beside it.
    static QStringList keptCopies()
    {
        // Matches the store's own file name followed by ".damaged-*" in the same folder, and
        // returns full paths for the file to be read.
        const QFileInfo file(TestFiles::settingsPath());
        QStringList paths;
        for (const QString& name :
             file.absoluteDir().entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
            paths << file.absoluteDir().filePath(name);
        return paths;
    }

    static QCoreApplication* app;
};
QCoreApplication* SettingsTest::app = nullptr;

// The inner scope ends the settings object before the file is read, so the check sees what it left
// behind: the defaults are not written, only the address.
TEST_F(SettingsTest, AFreshStoreGetsOnlyTheMatrixAddress)
{
    {
        HMLiteSettings settings;
        EXPECT_EQ(settings.fileName(), TestFiles::settingsPath());
        EXPECT_TRUE(settings.checkForUpdates());
        EXPECT_EQ(settings.reminderDays(), 7);
        EXPECT_EQ(settings.iccProfilerVersion(), 0);
        EXPECT_EQ(settings.updateServer(), QString());
        EXPECT_EQ(settings.calibrationMatrixURL(), QLatin1String(SharedNames::kDefaultCalibrationMatrixUrl));
    }
    EXPECT_EQ(storedText(),
              QByteArray("[General]\nCalibrationMatrixURL=") + SharedNames::kDefaultCalibrationMatrixUrl + "\n");
}

TEST_F(SettingsTest, AnExistingMatrixAddressStaysEvenWhenEmpty)
{
    // Covers an empty value as well, which must be read as empty and kept, not replaced by the
    // built-in address.
    for (const QByteArray& url : {QByteArray("http://lists.example/x.xml"), QByteArray()}) {
        store("[General]\nCalibrationMatrixURL=" + url + "\n");
        {
            HMLiteSettings settings;
            EXPECT_EQ(settings.calibrationMatrixURL(), QString::fromLatin1(url));
        }
        EXPECT_EQ(storedText(), "[General]\nCalibrationMatrixURL=" + url + "\n");
    }
}

TEST_F(SettingsTest, StoredValuesAreRead)
{
    store("[General]\nCheckForUpdates=false\nReminder=28\nICCProfilerVersion=1\nUpdateServer=http://u.example/feed\n");
    HMLiteSettings settings;
    EXPECT_FALSE(settings.checkForUpdates());
    EXPECT_EQ(settings.reminderDays(), 28);
    EXPECT_EQ(settings.iccProfilerVersion(), 1);
    EXPECT_EQ(settings.updateServer(), QStringLiteral("http://u.example/feed"));
}

TEST_F(SettingsTest, ValuesOfTheWrongTypeAreLoggedAndReadAsTheDefault)
{
    // QSettings reads an unquoted comma as a list, so "a, b" is not a single string and
    // UpdateServer falls back to empty.
    store("[General]\nCheckForUpdates=banana\nReminder=every week\nICCProfilerVersion=4.5\n"
          "UpdateServer=a, b\n");
    HMLiteSettings settings;
    EXPECT_TRUE(settings.checkForUpdates());
    EXPECT_EQ(settings.reminderDays(), 7);
    EXPECT_EQ(settings.iccProfilerVersion(), 0);
    EXPECT_EQ(settings.updateServer(), QString());
    const QByteArray log = TestFiles::contents(TestFiles::programLogPath());
    // Each line must name the key, the value it held, the type it lacks and the default used.
    for (const char* expected :
         {"ERROR  HMLiteSettings.cpp:",
          " : Setting \"CheckForUpdates\" holds \"banana\", which is not a bool; using true.",
          " : Setting \"Reminder\" holds \"every week\", which is not a whole number; using 7.",
          " : Setting \"ICCProfilerVersion\" holds \"4.5\", which is not a whole number; using 0.",
          " : Setting \"UpdateServer\" holds"})
        EXPECT_TRUE(log.contains(expected)) << expected << "\n" << log.constData();
    // The error lines must still follow the log's line format.
    EXPECT_TRUE(TestFiles::malformedLogLines(log).isEmpty());
}

// The address written into a damaged store would rewrite it without the group
// that the damaged line held: the file is kept beside it first.
TEST_F(SettingsTest, ADamagedStoreIsKeptBesideItBeforeTheMatrixAddressIsWritten)
{
    const QByteArray damaged("[General]\nReminder=14\n\n[Dev\xff"
                             "ces]\nDisplays\\Panel\\DisplayConnected=1\n");
    store(damaged);
    {
        // Only constructing it is enough, because a store without the address has it written.
        HMLiteSettings settings;
    }
    const QStringList copies = keptCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(QLatin1Char(' ')).toStdString();
    const QString copy = copies.front();
    EXPECT_EQ(TestFiles::contents(copy), damaged);
    EXPECT_TRUE(storedText().contains("CalibrationMatrixURL=")) << storedText().constData();
    const QByteArray log = TestFiles::contents(TestFiles::programLogPath());
    // The log shows the invalid byte escaped as \xff rather than writing it raw.
    EXPECT_TRUE(log.contains("is damaged at line 4 \"[Dev\\xffces]\"")) << log.constData();
    EXPECT_TRUE(log.contains(copy.toUtf8())) << log.constData();
    EXPECT_TRUE(TestFiles::malformedLogLines(log).isEmpty()) << log.constData();
}

// Every later write checks the file again: one damaged since the program
// started is kept beside it before a value is written.
TEST_F(SettingsTest, AStoreDamagedSinceTheStartIsKeptBesideItBeforeAValueIsWritten)
{
    // The file is damaged only after the settings object exists; the later write checks it again.
    // "Reminder=7;14" is the third line.
    const QByteArray damaged("[General]\nCalibrationMatrixURL=http://lists.example/x.xml\nReminder=7;14\n");
    {
        HMLiteSettings settings;
        store(damaged);
        settings.setCalibrationMatrixDownloaded(true);
    }
    const QStringList copies = keptCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(TestFiles::contents(copies.front()), damaged);
    EXPECT_TRUE(storedText().contains("CalibrationMatrixDownloaded=true")) << storedText().constData();
    const QByteArray log = TestFiles::contents(TestFiles::programLogPath());
    EXPECT_TRUE(log.contains("is damaged at line 3 \"Reminder=7;14\"")) << log.constData();
}

TEST_F(SettingsTest, MatrixDownloadedIsStoredAsABoolean)
{
    {
        HMLiteSettings settings;
        settings.setCalibrationMatrixDownloaded(true);
    }
    // A separate QSettings reads the same file through the organization and application names set
    // for the suite.
    QSettings other;
    EXPECT_TRUE(other.value(QLatin1String(SharedNames::kCalibrationMatrixDownloadedKey)).toBool());
}

} // namespace
