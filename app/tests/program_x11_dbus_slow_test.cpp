// The built program, started as a real process under Xvfb with its own XDG
// folders and a private system bus.
#include "FakeLogind.h"
#include "LogindNames.h"
#include "ProgramHomeTest.h"
#include "ProgramKeys.h"
#include "ScreenSaverTimeout.h"
#include "TestSupport.h"
#include "huemaro/InstallLayout.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

// Xlib's macros clash with Qt names: after Qt.
#include "X11Screen.h"

namespace {

const QString kProgram = QStringLiteral(HUEMARO_BINARY_DIR "/bin/Huemaro Bellun");
const QByteArray kStarted = "]  INFO  Start-up done; entering the event loop.\n";

class ProgramTest : public ProgramHomeTest {
protected:
    ProgramTest()
        : ProgramHomeTest(kProgram)
    {
    }

    static void SetUpTestSuite() { TestSupport::application<QCoreApplication>(); }

    void SetUp() override
    {
        ProgramHomeTest::SetUp();
        environment.remove(QStringLiteral("OMBLAR_CALL_LOG"));
    }

    QString logPath() const { return path("data/Calvora/HuemaroBellun/Logger/HuemaroBellunLogger.txt"); }
    QByteArray log() const { return TestFiles::contents(logPath()); }
    QString updateCallsPath() const { return path("runtime/omblar-calls.log"); }
    QByteArray updateCalls() const { return TestFiles::contents(updateCallsPath()); }
    QByteArray settings() const { return TestFiles::contents(path("config/Calvora/HuemaroBellun.conf")); }

    // Starts the program and waits until it runs its event loop. A log that
    // is there already is an ended instance's and tells nothing of this one:
    // a mark at its end goes once the new instance empties it as it starts.
    QProcess* startAndWait()
    {
        const QByteArray mark = "(an earlier instance's log)\n";
        if (QFile::exists(logPath()))
            TestFiles::write(logPath(), log() + mark);
        QProcess* process = start();
        EXPECT_TRUE(huemaro_test::eventuallyQt([&] {
            const QByteArray text = log();
            return !text.contains(mark) && text.contains(kStarted);
        })) << log().constData()
            << process->readAllStandardError().constData();
        return process;
    }
};

TEST_F(ProgramTest, FirstStartLogsWritesTheMatrixAddressAndChecksForUpdates)
{
    QProcess* first = startAndWait();
    const QByteArray firstLog = log();
    EXPECT_TRUE(TestFiles::malformedLogLines(firstLog).isEmpty()) << firstLog.constData();
    // No translation is installed beside the program: it says so and goes on.
    EXPECT_TRUE(firstLog.contains("]  INFO  Localization file unable to load. HuemaroLite_"));
    EXPECT_TRUE(firstLog.contains("]  INFO  PlugIn paths : "));
    // The main document fills the screen.
    EXPECT_TRUE(huemaro_test::eventuallyQt([] { return X11Screen::screenPixel(1900, 1060) == 0x202020; }))
        << std::hex << X11Screen::screenPixel(1900, 1060);
    // Besides the matrix address only the attached display's record is written.
    EXPECT_EQ(settings(), "[General]\nCalibrationMatrixURL=http://download.calvora.com:8081"
                          "/HuemaroDisplay/displayTechTypes.xml\n\n"
                          "[Devices]\nDisplays\\screen\\DisplayConnected=1\n");
    const QByteArray calls = updateCalls();
    EXPECT_TRUE(calls.startsWith("OmblarInitialize result=0 ")) << calls.constData();
    EXPECT_TRUE(calls.contains(
        " appcast=http://download.calvora.com/Downloads/Autoupdate/hmBellun/hmBellun_win_appcast.xml\n"));
    EXPECT_TRUE(calls.contains("OmblarCheckForUpdates ui=0 "));

    // A second start ends at once with 0 and touches neither log nor settings.
    QProcess* second = start();
    ASSERT_TRUE(second->waitForFinished());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(log(), firstLog);
    EXPECT_EQ(updateCalls(), calls);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Once the first instance is gone, a new start runs again.
    first->kill();
    first->waitForFinished();
    startAndWait();
}

TEST_F(ProgramTest, CheckForUpdatesFalseMeansNoUpdateCall)
{
    TestFiles::write(path("config/Calvora/HuemaroBellun.conf"), "[General]\nCheckForUpdates=false\n");
    startAndWait();
    EXPECT_TRUE(updateCalls().isEmpty()) << updateCalls().constData();
}

TEST_F(ProgramTest, SettingsOfTheWrongTypeAreLoggedAndTheDefaultsUsed)
{
    TestFiles::write(path("config/Calvora/HuemaroBellun.conf"),
                     "[General]\nCheckForUpdates=sometimes\nCalibrationMatrixURL=\n");
    startAndWait();
    EXPECT_TRUE(log().contains("HMLiteSettings.cpp:")) << log().constData();
    EXPECT_TRUE(
        log().contains(" : Setting \"CheckForUpdates\" holds \"sometimes\", which is not a bool; using true.\n"));
    EXPECT_TRUE(updateCalls().contains("OmblarCheckForUpdates"));
    EXPECT_TRUE(settings().contains("CalibrationMatrixURL=\n")) << settings().constData();
}

TEST_F(ProgramTest, ResumeFromSleepReachesTheProgram)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerService(QLatin1String(Logind::kService)));
    startAndWait();
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(Logind::kPath), QLatin1String(Logind::kManager),
                                                     QLatin1String(Logind::kPrepareForSleep));
    signal << false;
    ASSERT_TRUE(bus.send(signal));
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains("]  INFO  Power event: Resumed\n"); }))
        << log().constData();
    bus.unregisterService(QLatin1String(Logind::kService));
}

TEST_F(ProgramTest, WithoutASystemBusTheProgramRunsAndSaysSo)
{
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + path("no-bus"));
    startAndWait();
    EXPECT_TRUE(log().contains(" : The system D-Bus is not available (")) << log().constData();
}

TEST_F(ProgramTest, AMissingQmlFolderIsLoggedAndTheProgramRuns)
{
    QDir(home.path()).mkpath(QStringLiteral("alone/bin"));
    ASSERT_TRUE(QFile::copy(kProgram, path("alone/bin/Huemaro Bellun")));
    QProcess* process = start(path("alone/bin/Huemaro Bellun"));
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains(kStarted); })) << log().constData();
    EXPECT_TRUE(log().contains("]  ERROR  MonitorModelPrivate.cpp:")) << log().constData();
    const QString qml = QDir::cleanPath(path("alone/bin/") + QLatin1String(huemaro::layout::kProgramsToQml));
    EXPECT_TRUE(log().contains(" : The QML folder " + qml.toUtf8() + " is missing; the view stays empty.\n"));
    EXPECT_EQ(process->state(), QProcess::Running);
}

TEST_F(ProgramTest, AnUnusableLogFolderIsReportedAndTheProgramRuns)
{
    TestFiles::write(path("data/Calvora/HuemaroBellun/Logger"), "a file, not a folder");
    QProcess* process = start();
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return updateCalls().contains("OmblarCheckForUpdates"); }));
    EXPECT_EQ(process->state(), QProcess::Running);
    const QByteArray errors = process->readAllStandardError();
    EXPECT_TRUE(errors.contains("HuemaroBellun Failed to create logger at "
                                + path("data/Calvora/HuemaroBellun/Logger").toUtf8()))
        << errors.constData();
}

// A FIFO at the log's or the update calls' log's path neither holds the start
// (an open for writing would wait for a reader) nor gets the log: a fresh
// file takes its place.
TEST_F(ProgramTest, AFifoAtALogPathGivesWayToTheLog)
{
    ASSERT_TRUE(QDir().mkpath(path("data/Calvora/HuemaroBellun/Logger")));
    for (const QString& log : {logPath(), updateCallsPath()})
        ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0) << log.toStdString();
    QProcess* process = start();
    // Read only once they are files: the test never opens a FIFO itself.
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] {
        return QFileInfo(logPath()).isFile() && log().contains(kStarted) && QFileInfo(updateCallsPath()).isFile()
               && updateCalls().contains("OmblarCheckForUpdates");
    })) << process->readAllStandardError().constData();
    EXPECT_EQ(process->state(), QProcess::Running);
}

// A profiling run holds the machine awake, from its first patch until it ends:
// the X screen saver off and a logind inhibitor held.
class KeepAwakeTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        environment.insert(QStringLiteral("HUEMARO_SIMULATION"),
                           QStringLiteral(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json"));
        bus = std::make_unique<QDBusConnection>(QDBusConnection::systemBus());
        ASSERT_TRUE(bus->isConnected());
        ASSERT_TRUE(bus->registerService(QLatin1String(Logind::kService)));
        ASSERT_TRUE(bus->registerObject(QLatin1String(Logind::kPath), &logind, QDBusConnection::ExportAllSlots));
        X11ScreenSaverSettings saver;
        saver.timeout = 600;
        saver.interval = 60;
        ASSERT_TRUE(X11ScreenSaver::write(saver));
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        bus->unregisterObject(QLatin1String(Logind::kPath));
        bus->unregisterService(QLatin1String(Logind::kService));
    }

    // Starts the program and a run; true once the run measures its patches.
    void startRun()
    {
        program = startAndWait();
        ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains(" connected\n"); }, 60))
            << log().constData();
        ASSERT_TRUE(ProgramKeys::press(QStringLiteral("ctrl+n")));
        ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains("Got Measureent data XYZ"); }, 60))
            << log().constData();
    }

    FakeLogindManager logind;
    std::unique_ptr<QDBusConnection> bus;
    QProcess* program = nullptr;
};

TEST_F(KeepAwakeTest, ARunThatFinishesHoldsTheMachineAwakeUntilItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(startRun());
    EXPECT_EQ(screenSaverTimeout(), 0);
    EXPECT_TRUE(logind.inhibitorHeld());
    EXPECT_EQ(logind.inhibitCalls, 1);

    // The run ends with the display's record of the new profile.
    // Bounded only by a stall: the log grows with every patch measured.
    ASSERT_TRUE(huemaro_test::eventuallyQtWhileMoving([&] { return settings().contains("ProfileCreatedDate="); },
                                                      [&] { return log().size(); }, 120))
        << log().constData();
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return screenSaverTimeout() == 600 && !logind.inhibitorHeld(); }));
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(KeepAwakeTest, QuittingDuringARunGivesTheScreenSaverBack)
{
    ASSERT_NO_FATAL_FAILURE(startRun());
    EXPECT_EQ(screenSaverTimeout(), 0);
    ASSERT_TRUE(ProgramKeys::press(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(program->waitForFinished(60000)) << log().constData();
    EXPECT_EQ(screenSaverTimeout(), 600);
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return !logind.inhibitorHeld(); }));
}

} // namespace
