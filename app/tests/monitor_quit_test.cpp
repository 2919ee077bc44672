// Quitting after a run: the cached "before" profile goes, and the display the
// run was made on gets the new profile when it was saved, else its profile
// from before the run; all of it once, however the program ends.
#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "MonitorModelPrivate.h"
#include "MonitorModelQuit.h"
#include "ProfileModelPrivate.h"
#include "TestSupport.h"
#include "Utilities.h"
#include "monitor_shipped_displays_test.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The run is made on the second display of two; the first must stay untouched.
constexpr int kRunDisplay = 1;
constexpr int kOtherDisplay = 0;

QVector<quint16> profileCurves(const QString& path)
{
    QVector<quint16> curves;
    DisplayProfileUtil::readLutsFromProfile(path, curves);
    return curves;
}

int restoreLines()
{
    const QString log = QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()));
    return log.count(QStringLiteral("Installing and Loading profile with name [ "));
}

class MonitorQuitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MonitorShippedDisplays::start();
        beforePath = MonitorShippedDisplays::savedProfile(QStringLiteral("DISPLAY1"), QStringLiteral("Before_D65.icm"));
    }

    // Both displays on linear curves without a profile, then the run's
    // display gets the "before" profile.
    void SetUp() override
    {
        QFile::remove(TestFiles::configHome() + QStringLiteral("/vireon/display-profiles.json"));
        for (int display : {kRunDisplay, kOtherDisplay}) {
            int error = 0;
            CVSetLinearLUTs(display, &error);
            ASSERT_EQ(error, 0);
        }
        linear = SimulatedProfiling::videoCardCurves(kOtherDisplay);
        QString errorText;
        ASSERT_TRUE(DisplayProfileUtil::installProfile(beforePath, kRunDisplay, errorText)) << errorText.toStdString();
    }

    // A run started on the run's display; its curves are linear while it measures.
    static void startRun(ProfileModelPrivate& profiles)
    {
        profiles.setMonitorIndex(kRunDisplay);
        profiles.onStartNewProfile(QStringLiteral("DISPLAY1"));
        ASSERT_NE(profiles.oldProfile(), nullptr);
        ASSERT_NE(profiles.cachedProfile(), nullptr);
        ASSERT_NE(profiles.newProfile(), nullptr);
        ASSERT_TRUE(QFile::exists(ProfileModelPrivate::cachedProfilePath()));
        int error = 0;
        CVSetLinearLUTs(kRunDisplay, &error);
    }

    void expectOtherDisplayUntouched() const
    {
        EXPECT_TRUE(SimulatedProfiling::activeProfilePath(kOtherDisplay).isEmpty());
        EXPECT_EQ(SimulatedProfiling::videoCardCurves(kOtherDisplay), linear);
    }

    static QString beforePath;
    QVector<quint16> linear;
};
QString MonitorQuitTest::beforePath;

TEST_F(MonitorQuitTest, AFinishedRunLeavesTheNewProfileInstalledAndTheBeforeCopyDeleted)
{
    ProfileModelPrivate profiles;
    startRun(profiles);
    Profile* made = profiles.newProfile();
    ASSERT_GT(SimulatedProfiling::measureAndBuild(*made), 0) << made->error();
    ASSERT_TRUE(made->save()) << made->error();

    const int linesBefore = restoreLines();
    MonitorModelQuit::restoreDisplayProfile(profiles);

    EXPECT_FALSE(QFile::exists(ProfileModelPrivate::cachedProfilePath()));
    EXPECT_EQ(profiles.cachedProfile(), nullptr);
    EXPECT_EQ(QFileInfo(SimulatedProfiling::activeProfilePath(kRunDisplay)).fileName(),
              QFileInfo(made->path()).fileName());
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(kRunDisplay), profileCurves(made->path()));
    EXPECT_EQ(restoreLines(), linesBefore + 1);
    EXPECT_TRUE(
        QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()))
            .contains(
                QStringLiteral("Installing and Loading profile with name [ %1 ] with result [1]").arg(made->path())));
    expectOtherDisplayUntouched();
}

TEST_F(MonitorQuitTest, AnAbortedRunGivesTheDisplayItsProfileFromBefore)
{
    ProfileModelPrivate profiles;
    startRun(profiles);
    ASSERT_NE(SimulatedProfiling::videoCardCurves(kRunDisplay), profileCurves(beforePath));

    MonitorModelQuit::restoreDisplayProfile(profiles);

    EXPECT_FALSE(QFile::exists(ProfileModelPrivate::cachedProfilePath()));
    EXPECT_EQ(QFileInfo(SimulatedProfiling::activeProfilePath(kRunDisplay)).fileName(),
              QFileInfo(beforePath).fileName());
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(kRunDisplay), profileCurves(beforePath));
    expectOtherDisplayUntouched();
}

TEST_F(MonitorQuitTest, ADisplayWithoutAProfileBeforeTheRunGetsNoneInstalled)
{
    QFile::remove(TestFiles::configHome() + QStringLiteral("/vireon/display-profiles.json"));
    ProfileModelPrivate profiles;
    profiles.setMonitorIndex(kRunDisplay);
    profiles.onStartNewProfile(QStringLiteral("DISPLAY1"));
    const int linesBefore = restoreLines();
    MonitorModelQuit::restoreDisplayProfile(profiles);
    EXPECT_EQ(restoreLines(), linesBefore);
    EXPECT_TRUE(SimulatedProfiling::activeProfilePath(kRunDisplay).isEmpty());
}

TEST_F(MonitorQuitTest, TheProgramsQuitRestoresOnceHoweverOftenItIsAskedTo)
{
    startRun(*ProfileModelPrivate::instance());
    const int linesBefore = restoreLines();
    MonitorModelPrivate::instance()->quitApp();
    MonitorModelPrivate::instance()->quitApp();
    // The end of the event loop asks once more.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    EXPECT_EQ(restoreLines(), linesBefore + 1);
    EXPECT_FALSE(QFile::exists(ProfileModelPrivate::cachedProfilePath()));
    EXPECT_EQ(QFileInfo(SimulatedProfiling::activeProfilePath(kRunDisplay)).fileName(),
              QFileInfo(beforePath).fileName());
}

} // namespace
