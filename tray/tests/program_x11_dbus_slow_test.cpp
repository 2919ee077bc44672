// "Huemaro Bellun Tray" as built, started as a real process under its own
// Xvfb with a tray host (trayer), its own XDG folders and a private system
// bus: start-up and the single instance, the first display check with its
// balloon, the click that starts the calibration program, the load of the
// curves at the session's start and their reload after a resume, and the
// starts that must fail.
#include "CardCurves.h"
#include "LogindNames.h"
#include "mock_colord.h"
#include "ProfileRecordLayout.h"
#include "ProgramHomeTest.h"
#include "Common/TrayDataFolders.h"
#include "huemaro/InstallLayout.h"
#include "huemaro_test/EventuallyQt.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include <sys/stat.h>

// Xlib's macros clash with Qt names: after Qt.
#include "TrayHost.h"

namespace {

const QString kProgram = QStringLiteral(HUEMARO_BINARY_DIR "/bin/Huemaro Bellun Tray");
constexpr char kInstance[] = "Huemaro Bellun Tray";
constexpr double kWaitSeconds = 60; // only a bound for a hung program
// The same bound for the waits of Qt's own classes.
constexpr int kWaitMs = static_cast<int>(kWaitSeconds * 1000);

using namespace CardCurves;

// The visible windows of the tray that are not its icon: the balloon.
std::vector<TrayHost::ProgramWindow> balloons()
{
    std::vector<TrayHost::ProgramWindow> found;
    for (const TrayHost::ProgramWindow& window : TrayHost::programWindows(kInstance))
        if (!window.embedded && window.width > 50 && window.height > 20)
            found.push_back(window);
    return found;
}

bool sendPrepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(Logind::kPath), QLatin1String(Logind::kManager),
                                                     QLatin1String(Logind::kPrepareForSleep));
    signal << start;
    return QDBusConnection::systemBus().send(signal);
}

class TrayProgram : public ProgramHomeTest {
protected:
    TrayProgram()
        : ProgramHomeTest(kProgram)
    {
    }

    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tray_program_test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        ProgramHomeTest::SetUp();
        QDir(home.path()).mkpath(QStringLiteral("bin"));
    }
    void TearDown() override
    {
        ProgramHomeTest::TearDown();
        if (trayHost) {
            trayHost->kill();
            trayHost->waitForFinished();
        }
    }

    QString logPath() const { return path("data/Calvora/Tray/Logger/BrumoTrayLogger.txt"); }
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The tray's settings, as the calibration program shares them.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(path("config/Calvora/HuemaroBellun.conf"), QSettings::NativeFormat);
    }
    void writeRecord(const QString& display, const QString& created, int reminderDays) const
    {
        auto store = settings();
        store->setValue(QStringLiteral("MenuIconShowDelay"), 0);
        store->setValue(QLatin1String(ProfileRecord::kReminder), reminderDays);
        store->beginGroup(ProfileRecord::displayGroupPath(display));
        store->setValue(QLatin1String(ProfileRecord::kDisplayConnected), ProfileRecord::flagText(true));
        store->setValue(QLatin1String(ProfileRecord::kProfileCreatedDate), created);
    }

    void startTrayHost()
    {
        trayHost = TrayHost::start();
        ASSERT_TRUE(trayHost) << "trayer did not start";
    }
    // Starts the tray and waits until the tray host shows its icon.
    QProcess* startAndWaitForIcon(const QString& program = kProgram)
    {
        QProcess* process = start(program);
        EXPECT_TRUE(huemaro_test::eventuallyQt([] { return TrayHost::isIconEmbedded(kInstance); }, kWaitSeconds))
            << process->readAllStandardError().constData();
        return process;
    }
    // A copy of the program in a folder of its own, beside a stand-in for the
    // calibration program that notes its start.
    QString programBesideCalibration()
    {
        const QString copy = path("bin/Huemaro Bellun Tray");
        EXPECT_TRUE(QFile::copy(kProgram, copy));
        // Its images where an install puts them, relative to the copy.
        const QString copiedImages =
            QDir::cleanPath(path("bin/") + QLatin1String(huemaro::layout::kProgramsToTrayData) + "/Images");
        QDir().mkpath(copiedImages);
        const QDir images(TrayDataFolders::images());
        for (const QString& image : images.entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(images.filePath(image), copiedImages + "/" + image));
        QFile calibration(path("bin/Huemaro Bellun"));
        EXPECT_TRUE(calibration.open(QIODevice::WriteOnly));
        // Written aside and renamed, so the test never reads a half-written note.
        calibration.write("#!/bin/sh\nnote=\"$(dirname \"$0\")/calibration-started\"\n"
                          "echo \"$#\" > \"$note.part\" && mv \"$note.part\" \"$note\"\n");
        calibration.close();
        calibration.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return copy;
    }

    // The calibration program's profiling run, with the same folders and
    // simulation (taken into this process too, for the card); its profile.
    QString profileOfARun()
    {
        environment.insert(QStringLiteral("HUEMARO_SIMULATION"),
                           QStringLiteral(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json"));
        // The simulated card lives in the runtime folder, which the engine in
        // this process keeps from its first use: one for every such test.
        static QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess peer;
        peer.setProcessEnvironment(environment);
        peer.start(QStringLiteral(TRAY_PROFILING_PEER), QStringList());
        EXPECT_TRUE(peer.waitForFinished(-1));
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().constData();
        for (const QString& name : environment.keys())
            qputenv(name.toUtf8(), environment.value(name).toUtf8());
        return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<QProcess> trayHost;
};

TEST_F(TrayProgram, StartsWithItsIconAndASecondStartLeavesTheFirstAlone)
{
    startTrayHost();
    // A broken record gives the first instance's log a line to keep.
    writeRecord(QStringLiteral("screen"), QStringLiteral("not a date"), 28);
    QProcess* first = startAndWaitForIcon();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains("not a date"); }, kWaitSeconds))
        << log().constData();
    const QByteArray firstLog = log();

    // The same program started again, from its own file or from a copy
    // elsewhere (an installed one beside a build tree's).
    for (const QString& program : {kProgram, programBesideCalibration()}) {
        QProcess* second = start(program);
        ASSERT_TRUE(second->waitForFinished(kWaitMs)) << program.toStdString();
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << program.toStdString();
        EXPECT_EQ(second->exitCode(), 0) << program.toStdString();
        EXPECT_EQ(log(), firstLog) << program.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        int icons = 0;
        for (const TrayHost::ProgramWindow& window : TrayHost::programWindows(kInstance))
            icons += window.embedded ? 1 : 0;
        EXPECT_EQ(icons, 1) << program.toStdString();
    }
    // The record is left as it was.
    EXPECT_EQ(settings()->value(ProfileRecord::displayGroupPath(QStringLiteral("screen")) + "/ProfileCreatedDate"),
              QStringLiteral("not a date"));

    // Once the first is gone, a new start runs again: its icon, not the
    // first one's before the tray host has let go of it.
    first->kill();
    first->waitForFinished();
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return !TrayHost::isIconEmbedded(kInstance); }, kWaitSeconds));
    startAndWaitForIcon();
}

// A FIFO at the log's path neither holds the start (an open for writing would
// wait for a reader) nor gets the log: a fresh file takes its place.
TEST_F(TrayProgram, AFifoAtItsLogPathGivesWayToItsLog)
{
    startTrayHost();
    // A broken record gives the log a line.
    writeRecord(QStringLiteral("screen"), QStringLiteral("not a date"), 28);
    ASSERT_TRUE(QDir().mkpath(path("data/Calvora/Tray/Logger")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(logPath()).constData(), 0600), 0);
    startAndWaitForIcon();
    // Read only once it is a file: the test never opens the FIFO itself.
    EXPECT_TRUE(huemaro_test::eventuallyQt(
        [&] { return QFileInfo(logPath()).isFile() && log().contains("not a date"); }, kWaitSeconds));
}

// A log that cannot be opened, even by root: a folder at the log's own path,
// or a link to nowhere in place of the log folder with a folder at the bare
// name that the log then falls back to in the working folder. The tray runs
// and says so once on its standard error.
TEST_F(TrayProgram, ALogThatCannotBeWrittenIsSaidOnce)
{
    startTrayHost();
    const QString program = programBesideCalibration();
    const QString logFolder = path("data/Calvora/Tray/Logger");
    // The copy's working folder.
    const QString working = path("bin/Translations");
    ASSERT_TRUE(QDir().mkpath(working));
    const struct {
        const char* what;
        bool dangling;
        QString log; // where the log is opened, a folder here
    } cases[] = {
        {"a folder at the log's path", false, logFolder + QStringLiteral("/BrumoTrayLogger.txt")},
        {"a link to nowhere in place of the log folder", true, working + QStringLiteral("/BrumoTrayLogger.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!QFile::remove(logFolder))
            QDir(logFolder).removeRecursively();
        ASSERT_TRUE(c.dangling ? QFile::link(path("nowhere"), logFolder) : QDir().mkpath(logFolder));
        ASSERT_TRUE(QDir().mkpath(c.log));
        QProcess* tray = start(program);
        const bool up = huemaro_test::eventuallyQt([] { return TrayHost::isIconEmbedded(kInstance); }, kWaitSeconds);
        tray->kill();
        tray->waitForFinished();
        // Read once it has ended: all it said is in.
        const QByteArray errors = tray->readAllStandardError();
        ASSERT_TRUE(up) << errors.constData();
        EXPECT_EQ(errors.count("Cannot open the log file "), 1) << errors.constData();
        EXPECT_TRUE(errors.contains("BrumoTrayLogger.txt: Is a directory")) << errors.constData();
        ASSERT_TRUE(huemaro_test::eventuallyQt([] { return !TrayHost::isIconEmbedded(kInstance); }, kWaitSeconds));
        ASSERT_TRUE(QDir(c.log).removeRecursively());
    }
}

TEST_F(TrayProgram, AFirstStartWritesTheOrganisationsDefaultsAndWorksInItsTranslationsFolder)
{
    startTrayHost();
    // A display never profiled, and a reminder period that is no number.
    writeRecord(QStringLiteral("screen"), QString(), 28);
    settings()->setValue(QLatin1String(ProfileRecord::kReminder), QStringLiteral("two weeks"));
    QProcess* tray = startAndWaitForIcon();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains("two weeks"); }, kWaitSeconds))
        << log().constData();
    EXPECT_FALSE(log().contains("ProfileCreatedDate")) << log().constData();
    // The organisation-wide store, apart from the program's own.
    QSettings organisation(path("config/Calvora.conf"), QSettings::NativeFormat);
    const struct {
        const char* key;
        QVariant value;
    } defaults[] = {
        {"DeltaEBetweenPatches", 111},          {"DeltaEVerificationPrint", 3},
        {"DeltaEVerificationDisplay", 1},       {"DeltaEDisplay", 2},
        {"DeltaEProjectorAlignment", 3},        {"MinProjectorWhitePointLigthness", 60},
        {"ShowWelcomeScreenOnStartUp", true},   {"PerformDDCChecking", true},
        {"BuildVersion2PrinterProfile", false}, {"EnableTargetLuminosity", true},
        {"BuildVersion2DisplayProfile", true},  {"settleTime", 100},
        {"contrastRatioForProjector", 40.0},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(organisation.value(QLatin1String(d.key)).toString(), d.value.toString()) << d.key;
    // "Gamma" stays unwritten: its default is a kept gamma.
    EXPECT_EQ(organisation.allKeys().size(), int(std::size(defaults)))
        << organisation.allKeys().join(' ').toStdString();

    const QString workingFolder = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(tray->processId()));
    EXPECT_EQ(workingFolder, QDir(QStringLiteral(HUEMARO_BINARY_DIR "/bin/Translations")).canonicalPath());
}

TEST_F(TrayProgram, AnOldRecordGetsTheBalloonWhoseClickStartsTheCalibrationProgram)
{
    startTrayHost();
    writeRecord(QStringLiteral("Luveno L24"), ProfileRecord::dateText(QDateTime::currentDateTime().addDays(-10)), 7);
    startAndWaitForIcon(programBesideCalibration());
    // The balloon is mapped, then placed: click once two looks agree on where it is.
    std::vector<TrayHost::ProgramWindow> shown;
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] {
            const std::vector<TrayHost::ProgramWindow> before = balloons();
            shown = balloons();
            return !shown.empty() && before.size() == shown.size() && before.front().x == shown.front().x
                   && before.front().y == shown.front().y && before.front().width == shown.front().width;
        },
        kWaitSeconds));

    const TrayHost::ProgramWindow balloon = shown.front();
    // It points at the icon, wherever the tray host put that.
    const std::optional<TrayHost::ProgramWindow> icon = TrayHost::embeddedIcon(kInstance);
    ASSERT_TRUE(icon);
    const int iconMiddle = icon->x + int(icon->width / 2);
    EXPECT_TRUE(iconMiddle >= balloon.x - 50 && iconMiddle <= balloon.x + int(balloon.width) + 50);
    QProcess click;
    click.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(balloon.x + int(balloon.width / 2)),
                 QString::number(balloon.y + int(balloon.height / 2)), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(click.waitForFinished(kWaitMs));
    ASSERT_TRUE(
        huemaro_test::eventuallyQt([&] { return QFile::exists(path("bin/calibration-started")); }, kWaitSeconds));
    QFile started(path("bin/calibration-started"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), "0\n"); // without arguments
    // The click took the balloon away; the icon under it says "attention".
    EXPECT_TRUE(huemaro_test::eventuallyQt([] { return balloons().empty(); }, kWaitSeconds));
    EXPECT_TRUE(huemaro_test::eventuallyQt([] { return TrayHost::iconColour(kInstance) == TrayHost::IconColour::Red; },
                                           kWaitSeconds));
}

TEST_F(TrayProgram, ACurrentProfileGetsNoBalloon)
{
    startTrayHost();
    writeRecord(QStringLiteral("Luveno L24"), ProfileRecord::dateText(QDateTime::currentDateTime().addDays(-2)), 7);
    startAndWaitForIcon();
    // The first check has run once the icon turns green.
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [] { return TrayHost::iconColour(kInstance) == TrayHost::IconColour::Green; }, kWaitSeconds));
    QCoreApplication::processEvents();
    EXPECT_TRUE(balloons().empty());
}

TEST_F(TrayProgram, AfterAResumeTheActiveProfilesCurvesAreBackInTheCard)
{
    const QString profile = profileOfARun();
    const QVector<quint16> curves = profileCurves(profile);
    ASSERT_EQ(curves.size(), 768u);
    ASSERT_NE(curves, knownCurves());

    QDBusConnection bus = QDBusConnection::systemBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerService(QLatin1String(Logind::kService)));
    startTrayHost();
    QProcess* tray = startAndWaitForIcon();

    // Going to sleep changes nothing; the resume puts the curves back.
    ASSERT_TRUE(setCard(knownCurves()));
    ASSERT_TRUE(sendPrepareForSleep(true));
    ASSERT_TRUE(sendPrepareForSleep(false));
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return cardCurves() == curves; }, kWaitSeconds));

    // A profile that cannot be loaded: a log line, the card as it was, the tray running.
    ASSERT_TRUE(QFile::remove(profile));
    ASSERT_TRUE(setCard(knownCurves()));
    ASSERT_TRUE(sendPrepareForSleep(false));
    EXPECT_TRUE(
        huemaro_test::eventuallyQt([&] { return log().contains("Failed to extract lut form profile"); }, kWaitSeconds))
        << log().constData();
    EXPECT_EQ(cardCurves(), knownCurves());
    EXPECT_EQ(tray->state(), QProcess::Running);
    bus.unregisterService(QLatin1String(Logind::kService));
}

// A new session: the card as the X server starts it (or as the last session
// left it), then the tray agent started from its autostart entry.
class TrayProgramAtLogin : public TrayProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(TrayProgramAtLogin, LoadsTheActiveProfilesCurvesUnlessTheColourDaemonHoldsTheProfile)
{
    const bool colourDaemonHoldsIt = GetParam();
    test::MockColord colord;
    if (colourDaemonHoldsIt) {
        ASSERT_NO_FATAL_FAILURE(colord.start(path("colord.json").toStdString()));
    }
    const QString profile = profileOfARun();
    const QVector<quint16> curves = profileCurves(profile);
    ASSERT_EQ(curves.size(), 768u);
    ASSERT_TRUE(setCard(knownCurves()));

    startTrayHost();
    startAndWaitForIcon();
    if (colourDaemonHoldsIt) {
        EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains("The colour daemon loads the profile"); },
                                               kWaitSeconds))
            << log().constData();
        EXPECT_EQ(cardCurves(), knownCurves());
    } else {
        EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return cardCurves() == curves; }, kWaitSeconds))
            << log().constData();
        EXPECT_TRUE(log().contains("Loaded the calibration of display 0 from " + profile.toUtf8()));
    }
}
INSTANTIATE_TEST_SUITE_P(ColourDaemon, TrayProgramAtLogin, ::testing::Values(false, true));

TEST_F(TrayProgram, WithoutATrayHostItSaysSoAndEndsWithOne)
{
    QProcess* tray = start();
    // The message box, answered as a user would.
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [] {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"), QStringLiteral("^Systray$")});
            return search.waitForFinished() && search.exitCode() == 0;
        },
        kWaitSeconds));
    QProcess answer;
    answer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xdotool search --onlyvisible --name "
                                                                             "'^Systray$' windowactivate --sync key "
                                                                             "Return || xdotool key Return")});
    ASSERT_TRUE(answer.waitForFinished(kWaitMs));
    ASSERT_TRUE(tray->waitForFinished(kWaitMs));
    EXPECT_EQ(tray->exitCode(), 1);
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(TrayProgram, AProgramNameOfNoProductEndsWithTwo)
{
    startTrayHost();
    ASSERT_TRUE(QFile::copy(kProgram, path("bin/Some Tray")));
    QProcess* tray = start(path("bin/Some Tray"));
    ASSERT_TRUE(tray->waitForFinished(kWaitMs));
    EXPECT_EQ(tray->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tray->exitCode(), 2);
    EXPECT_TRUE(tray->readAllStandardError().contains("Huemaro UNKNOWN solution -> exit"));
}

} // namespace
