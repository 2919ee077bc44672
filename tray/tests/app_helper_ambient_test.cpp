// The application helper's rebuild for a new ambient level, driven by the
// rebuild worker as the tray drives it: a profile made with ambient
// adaptation is rebuilt, installed and its curves loaded; profiles that must
// not be rebuilt are left as they were.
#include "AmbientRebuildChecks.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "Common/DeviceProfileRecordManager.h"
#include "Common/DisplayCreatorThread.h"
#include "ProfileFixtures.h"
#include "ProfileRecordLayout.h"
#include "TestApplication.h"
#include "VireonUtils/UniStrings.h"

#include <QEventLoop>

namespace {

using namespace AmbientRebuildChecks;
using ProfileFixtures::bytesOf;

const QString kDisplayName = QStringLiteral("Luveno L24");

// Key under which the record manager stores this display's record; the first test sets its created
// date and later reads it back under the same name.
class HelperRebuild : public ::testing::Test {
protected:
    // The calibration program runs once for the whole suite, and both tests share the resulting
    // profile path. Each test still gets its own logger and helper from SetUp.
    static void SetUpTestSuite()
    {
        // The simulation is set before the test application is ensured, so everything after this
        // runs against the default simulated display.
        qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
        ensureTestApplication();
        // Created here and deleted in TearDownTestSuite, so the string lives as long as the suite.
        // An empty result means the run produced no profile.
        calibrationProfile = new QString(profilingRun());
    }
    static void TearDownTestSuite() { delete calibrationProfile; }

    void SetUp() override
    {
        // A failed profiling run stops every test here, before any logger or helper is built.
        ASSERT_FALSE(calibrationProfile->isEmpty());
        // logText() reads this logger's file, so each test's expectations on log lines refer to
        // this file.
        log = std::make_unique<BrumoTrayLogger>(QStringLiteral("AmbientHelperTest.txt"));
        helper = std::make_unique<BrumoTrayAppHelper>(log.get());
    }

    static void activate(const QString& path)
    {
        QString errorText;
        ASSERT_TRUE(DisplayProfileUtil::installAndActivateDisplayProfile(path, kDisplay, errorText))
            << errorText.toStdString();
        ASSERT_EQ(activeProfile(), path);
    }

    QString logText() const { return QString::fromUtf8(bytesOf(log->filePath())); }

    // One pass of the worker over display 0, wired as the tray wires it.
    QStringList rebuildOnWorker(double lux)
    {
        // The worker gets the same helper the test inspects. Both signals reach a receiver in this
        // thread through BlockingQueuedConnection, so each lambda runs here while the worker
        // waits, and the appends to seen never run concurrently.
        DisplayCreatorThread thread(helper.get());
        QStringList seen;
        QObject receiver;
        QObject::connect(
            &thread, &DisplayCreatorThread::sgUpdatedProfileWithAmbientStarted, &receiver,
            [&seen](int display) { seen << QStringLiteral("started %1").arg(display); }, Qt::BlockingQueuedConnection);
        QObject::connect(
            &thread, &DisplayCreatorThread::sgUpdatedProfileWithAmbientFinished, &receiver,
            [&seen](bool ok, int display) { seen << QStringLiteral("finished %1 %2").arg(ok).arg(display); },
            Qt::BlockingQueuedConnection);
        QEventLoop loop;
        // Queued, so quit() is posted as an event. If the worker finishes before loop.exec() is
        // entered, the posted quit still ends the loop once it starts, instead of leaving it
        // waiting.
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        thread.startWithAmbient(lux, {kDisplay});
        // While this loop runs, it also delivers the blocking signal calls from the worker. The
        // result lists them in order, e.g. "started 0" then "finished 1 0", where true is printed
        // as 1.
        loop.exec();
        return seen;
    }

    // Shared by both tests; null before SetUpTestSuite.
    static QString* calibrationProfile;
    std::unique_ptr<BrumoTrayLogger> log;
    std::unique_ptr<BrumoTrayAppHelper> helper;
};

QString* HelperRebuild::calibrationProfile = nullptr;

TEST_F(HelperRebuild, AProfileWithAmbientAdaptationIsRebuiltInstalledAndRecorded)
{
    // The calibration program's profile as if built with CIECAM02 at 100 lux.
    const QString path = ColorDirectory::instance().path() + QStringLiteral("Luveno L24_Ambient.icm");
    // The edit flips the metadata from no ambient level (-1) and no CIECAM02 (0) to 100 lux with
    // CIECAM02. This makes the profile one that the helper will rebuild.
    ASSERT_TRUE(ProfileFixtures::withDocument(*calibrationProfile, path, [](std::string& text) {
        ProfileFixtures::replace(text, "Name=\"Ambient\" Value=\"-1\"", "Name=\"Ambient\" Value=\"100\"");
        ProfileFixtures::replace(text, "Name=\"UseCIECAM02\" Value=\"0\"", "Name=\"UseCIECAM02\" Value=\"1\"");
    }));
    activate(path);
    QVector<quint16> before;
    // Curves from the 100 lux profile, kept to show that the rebuild at another level changes
    // them.
    ASSERT_TRUE(DisplayProfileUtil::extractCurves(path, before));
    // A fixed past date, so the later check for today's date shows that the rebuild rewrote the
    // record.
    recordManagerInstance()->setDisplayRecordValue(QLatin1String(ProfileRecord::kProfileCreatedDate),
                                                   ProfileRecord::dateText(QDateTime(QDate(2020, 1, 2), QTime(3, 4))),
                                                   kDisplayName);
    // The card starts from known curves, so equality with the rebuilt profile's curves later
    // proves the rebuild loaded them.
    ASSERT_TRUE(DisplayProfileUtil::setCurves(kDisplay, knownCurves()));

    // 250.6 lux must give exactly one start and one successful finish for display 0. The log is
    // printed if it does not.
    EXPECT_EQ(rebuildOnWorker(250.6), (QStringList{QStringLiteral("started 0"), QStringLiteral("finished 1 0")}))
        << logText().toStdString();

    // The new level, in the metadata as given and in the document as a whole number.
    DisplayProfile rebuilt(Logger::getLogger(QLatin1String(kProfileLoggerFileName)));
    ASSERT_TRUE(rebuilt.load(path));
    // The metadata keeps the level as passed, "250.6".
    EXPECT_TRUE(rebuilt.metaDataEquals(QStringLiteral("MeasuredAmbient"), QStringLiteral("250.6")));
    EXPECT_TRUE(rebuilt.metaDataEquals(QStringLiteral("CreatorApp"), QStringLiteral("HuemaroBellun")));
    ASSERT_TRUE(rebuilt.initDisplayParams());
    double lux = 0.0;
    EXPECT_TRUE(rebuilt.ambientLux(lux));
    // The document's level for 250.6 is 250, not 251, so the fraction is dropped rather than
    // rounded.
    EXPECT_EQ(lux, 250.0);
    EXPECT_TRUE(rebuilt.usesCIECAM02());

    // Brighter surroundings give other curves, and those are in the card.
    QVector<quint16> after;
    ASSERT_TRUE(DisplayProfileUtil::extractCurves(path, after));
    EXPECT_NE(after, before);
    EXPECT_EQ(cardCurves(), after);
    EXPECT_EQ(activeProfile(), path);

    EXPECT_EQ(recordManagerInstance()->getRecord(0, kDisplayName, QString()).created.date(), QDate::currentDate());
    EXPECT_TRUE(logText().contains(
        QStringLiteral("Profile created successfully at: %1 with ambient luminance of 250.6 for display index 0")
            .arg(path)))
        << logText().toStdString();
}

TEST_F(HelperRebuild, ProfilesThatMustNotBeRebuiltStayAsTheyWere)
{
    // Made without ambient adaptation or flare: the calibration program's own.
    activate(*calibrationProfile);
    const QByteArray own = bytesOf(*calibrationProfile);
    ASSERT_TRUE(DisplayProfileUtil::setCurves(kDisplay, knownCurves()));
    // Returns false without touching the file or the card; the two checks after the log line
    // confirm both.
    EXPECT_FALSE(helper->updateProfileWithAmbient(250.0, kDisplay));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("The profile %1 has neither ALSC nor flare. Will not regenerate.").arg(*calibrationProfile)));
    EXPECT_EQ(bytesOf(*calibrationProfile), own);
    EXPECT_EQ(cardCurves(), knownCurves());

    // Another maker's profile.
    const QString foreign = ColorDirectory::instance().path() + QStringLiteral("Foreign.icc");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/color/icc/colord/sRGB.icc"), foreign));
    activate(foreign);
    const QByteArray foreignBytes = bytesOf(foreign);
    // Called with -1, yet the expected log line names display ID 0.
    EXPECT_FALSE(helper->updateProfileWithAmbient(250.0, -1));
    EXPECT_TRUE(logText().contains(QStringLiteral("Profile does not contain correct creator : [Display ID -> 0] --- "
                                                  "[Display Profile Name -> %1] --- [Checkfing for Application "
                                                  "creator => HuemaroBellun]")
                                       .arg(foreign)))
        << logText().toStdString();
    // The creator check refuses the foreign profile before anything is written, so its bytes and
    // its activation are unchanged.
    EXPECT_EQ(bytesOf(foreign), foreignBytes);
    EXPECT_EQ(activeProfile(), foreign);

    // No such display.
    EXPECT_FALSE(helper->updateProfileWithAmbient(250.0, 7));
}

} // namespace
