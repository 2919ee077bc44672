// Bad profiles on the road of an ambient rebuild: each fails with its line
// in the log, and the display's active profile, its file and the curves in
// the video card stay as they were.
#include "AmbientRebuildChecks.h"
#include "VireonUtils/MaroDisplayProfileObject.h"
#include "ProfileFixtures.h"
#include "TestApplication.h"
#include "VireonUtils/UniStrings.h"

#include <QDir>
#include <QFileInfo>
#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace {

using namespace AmbientRebuildChecks;
using ProfileFixtures::bytesOf;

// Each test starts from the profile that the profiling run made active, with known curves in the
// video card and an empty fixtures folder. It ends by checking that none of these changed.
class BadProfiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before the application exists, so the in-process display code sees the same
        // simulated display as the peer.
        qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
        ensureTestApplication();
        // One profiling run for the suite; its path is the active profile that every test expects.
        activePath = new QString(profilingRun());
    }
    static void TearDownTestSuite() { delete activePath; }

    void SetUp() override
    {
        ASSERT_FALSE(activePath->isEmpty());
        ASSERT_EQ(activeProfile(), *activePath);
        // Snapshot of the active file, compared byte for byte after each failure.
        activeBytes = bytesOf(*activePath);
        // Loads a known set of curves, so that any later write to the card shows up as a
        // difference.
        ASSERT_TRUE(DisplayProfileUtil::setCurves(kDisplay, knownCurves()));
        // A folder beside the one that holds the active profile, so bad profiles stay out of the
        // colour directory. It is emptied for each test, and the disk test relies on that when it
        // lists the folder.
        fixtures = QFileInfo(*activePath).absolutePath() + QStringLiteral("/../fixtures/");
        QDir(fixtures).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(fixtures));
        // Lines logged before this test, which newLog() skips.
        earlierLines = allLogLines().size();
    }

    // Nothing that the display uses has changed.
    void expectDisplayUntouched()
    {
        EXPECT_EQ(activeProfile(), *activePath);
        EXPECT_EQ(bytesOf(*activePath), activeBytes);
        EXPECT_EQ(cardCurves(), knownCurves());
    }

    // Every non-empty line of the profile logger's file, or none when the file cannot be opened.
    static QStringList allLogLines()
    {
        QFile file(Logger::getLogger(QLatin1String(kProfileLoggerFileName))->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The log's text since the test began.
    QString newLog() const { return allLogLines().mid(earlierLines).join(QLatin1Char('\n')); }

    static QString* activePath;
    QByteArray activeBytes;
    QString fixtures;
    int earlierLines = 0;
    // Taken from the factory without a product number; the last test compares its result with that
    // of the plain object.
    DisplayProfileObject* object = displayProfileObjectFactoryInstance()->getDisplayProfileObject();
};

QString* BadProfiles::activePath = nullptr;

TEST_F(BadProfiles, AProfileThatCannotBeRebuiltFailsBeforeAnythingIsWritten)
{
    using Edit = std::function<void(std::string&)>;
    const QString unparsable = QStringLiteral("Could not parse cxf stream from profile : %1");
    // Each case makes a file that init must reject with its own log line. "missing" writes
    // nothing, "truncated" keeps the first 1000 bytes, and "foreign" copies the system sRGB
    // profile, which carries no CxF3 document.
    const struct {
        const char* name;
        std::function<bool(const QString& path)> make;
        QString message;
    } cases[] = {
        {"missing", [](const QString&) { return true; }, unparsable},
        {"truncated",
         [](const QString& path) { return ProfileFixtures::writeBytes(path, bytesOf(*activePath).left(1000)); },
         unparsable},
        {"foreign",
         [](const QString& path) {
             return ProfileFixtures::writeBytes(path, bytesOf(QStringLiteral("/usr/share/color/icc/colord/sRGB.icc")));
         },
         unparsable},
        {"without CxF3",
         [](const QString& path) {
             return ProfileFixtures::withDocument(*activePath, path, Edit([](std::string& text) { text.clear(); }));
         },
         unparsable},
        {"without pairs",
         [](const QString& path) {
             return ProfileFixtures::withDocument(*activePath, path, Edit([](std::string& text) {
                 ProfileFixtures::replace(text, "\"Targets\"", "\"Spare\"");
             }));
         },
         QStringLiteral("No target and measurement colors found in profile : %1")},
        {"one measurement short",
         [](const QString& path) {
             return ProfileFixtures::withDocument(*activePath, path, Edit([](std::string& text) {
                 // Renaming only the last "Measurements" leaves one target without its
                 // measurement, so the two counts differ by one.
                 ProfileFixtures::replace(text, "\"Measurements\"", "\"Spare\"", true);
             }));
         },
         QStringLiteral("The number of target colors (173) is not the same as the measurements (172)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixtures + QString::fromLatin1(c.name) + QStringLiteral(".icm");
        ASSERT_TRUE(c.make(path));
        const QByteArray before = bytesOf(path);
        // Counted per case, so that a message from an earlier case cannot satisfy this one.
        const int lines = allLogLines().size();

        EXPECT_FALSE(object->initFromProfile(path));
        EXPECT_TRUE(allLogLines().mid(lines).join(QLatin1Char('\n')).contains(c.message.arg(path)))
            << allLogLines().mid(lines).join(QLatin1Char('\n')).toStdString();
        const int afterInit = allLogLines().size();
        // After a failed init the object has nothing to rebuild from. The update must fail at
        // once, and that NULL line must be the last thing it logs.
        EXPECT_FALSE(object->updateProfileWithAmbient(path, 250));
        EXPECT_TRUE(
            allLogLines()
                .mid(afterInit)
                .join(QLatin1Char('\n'))
                .endsWith(QStringLiteral("updateProfileWithAmbient Displayobject or profile params is NULL!!!!")));
        // The fixture file and the display both stay untouched through both calls.
        EXPECT_EQ(bytesOf(path), before);
        expectDisplayUntouched();
    }
}

TEST_F(BadProfiles, AMissingOrUnreadableProfileIsNeverInstalled)
{
    const QString truncated = fixtures + QStringLiteral("truncated.icm");
    ASSERT_TRUE(ProfileFixtures::writeBytes(truncated, activeBytes.left(1000)));
    const QString curvesUnreadable = fixtures + QStringLiteral("curves.icm");
    // The unreadable-curves fixture is checked first. Extracting its curves must already fail, or
    // the case below would test nothing.
    ASSERT_TRUE(ProfileFixtures::withUnreadableCurves(*activePath, curvesUnreadable));
    QVector<quint16> curves;
    EXPECT_FALSE(DisplayProfileUtil::extractCurves(curvesUnreadable, curves));

    const QString missing = fixtures + QStringLiteral("missing.icm");
    // A missing file is refused with its own message. The two unreadable files fail when their
    // curves are set, and the check after the loop shows that no copy reached the colour
    // directory.
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {missing, QStringLiteral("Error trying to install profile %1. File does not exist.").arg(missing)},
        {truncated, QStringLiteral("Failed to set Luts from profile: %1").arg(truncated)},
        {curvesUnreadable, QStringLiteral("Failed to set Luts from profile: %1").arg(curvesUnreadable)},
    };
    for (const auto& c : cases) {
        QString errorText;
        EXPECT_FALSE(DisplayProfileUtil::installAndActivateDisplayProfile(c.path, kDisplay, errorText));
        EXPECT_EQ(errorText, c.error);
        EXPECT_FALSE(DisplayProfileUtil::loadProfileCurves(c.path, kDisplay));
        expectDisplayUntouched();
    }
    // The failed install left no copy of the curves fixture in the colour directory.
    EXPECT_FALSE(QFileInfo::exists(ColorDirectory::instance().path() + QStringLiteral("curves.icm")));

    // Nothing to install is no failure.
    QString errorText = QStringLiteral("stale");
    // An empty path installs nothing, succeeds and clears the old error text. An empty curve
    // table, by contrast, is refused.
    EXPECT_TRUE(DisplayProfileUtil::installAndActivateDisplayProfile(QString(), kDisplay, errorText));
    EXPECT_TRUE(errorText.isEmpty());
    EXPECT_FALSE(DisplayProfileUtil::setCurves(kDisplay, QVector<quint16>()));
    expectDisplayUntouched();
}

TEST_F(BadProfiles, ADiskThatRefusesTheWriteLeavesTheOldProfileWhole)
{
    const QString copy = fixtures + QStringLiteral("copy.icm");
    ASSERT_TRUE(QFile::copy(*activePath, copy));
    ASSERT_TRUE(object->initFromProfile(copy));

    // Files may grow to half the profile's size, so the new one cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored above, so a write past this limit returns an error instead of ending the
    // process. The old limit is kept so it can be restored.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // Half the profile's size: a 600000-byte profile allows files of at most 300000 bytes.
    limited.rlim_cur = rlim_t(activeBytes.size() / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool rebuilt = object->updateProfileWithAmbient(copy, 250);
    // Restored straight after the call, before any assertion can leave the test with the limit
    // still set.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);

    EXPECT_FALSE(rebuilt);
    EXPECT_TRUE(newLog().contains(
        QStringLiteral("CVDisplayProfileObjectSaveProfile returned Error Code: %1").arg(CV_ERR_FILE_WRITE)))
        << newLog().toStdString();
    // The copy still matches the original byte for byte, and the folder holds no other file, so
    // the failed save left no partial or extra file behind.
    EXPECT_EQ(bytesOf(copy), activeBytes);
    EXPECT_EQ(QDir(fixtures).entryList(QDir::Files), QStringList{QStringLiteral("copy.icm")});
    expectDisplayUntouched();
}

TEST_F(BadProfiles, EachProductGetsItsObjectAndThePlainOneReadsEveryPair)
{
    DisplayProfileObjectFactory* factory = displayProfileObjectFactoryInstance();
    // Products 8 and 11 get the Maro object and share one instance; products 1 and 6 share the
    // plain one.
    for (const int product : {8, 11})
        EXPECT_TRUE(dynamic_cast<MaroDisplayProfileObject*>(factory->getDisplayProfileObject(product))) << product;
    DisplayProfileObject* plain = factory->getDisplayProfileObject(1);
    EXPECT_FALSE(dynamic_cast<MaroDisplayProfileObject*>(plain));
    EXPECT_EQ(factory->getDisplayProfileObject(6), plain);
    EXPECT_EQ(factory->getDisplayProfileObject(11), factory->getDisplayProfileObject(8));

    // The plain object's pairs: a document with "Target" / "Measurement" only.
    const QString path = fixtures + QStringLiteral("plain.icm");
    // Renames the pair lists to the singular names that the plain object reads.
    ASSERT_TRUE(ProfileFixtures::withDocument(*activePath, path, [](std::string& text) {
        ProfileFixtures::replace(text, "\"Targets\"", "\"Target\"");
        ProfileFixtures::replace(text, "\"Measurements\"", "\"Measurement\"");
    }));
    // The plain object accepts this document although it finds no OptTarget pairs and no flare
    // measurements; it logs both.
    EXPECT_TRUE(plain->initFromProfile(path));
    EXPECT_TRUE(newLog().contains(QStringLiteral("Not found targets of the specified type : OptTarget")));
    EXPECT_TRUE(newLog().contains(QStringLiteral("Profile does not contain flare measurements")));
    EXPECT_FALSE(plain->hasFlare());
    EXPECT_FALSE(plain->usesCIECAM02());
    // This product's object finds none of its pairs in that document.
    EXPECT_FALSE(object->initFromProfile(path));
}

} // namespace
