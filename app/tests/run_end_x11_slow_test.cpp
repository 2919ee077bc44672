// A profiling run of the built program that fails at its end: the disk where
// the profile goes is full, the colour folder where it goes is read-only, or
// the settings folder, where the display's record goes, is read-only. The program says why in the run's reason, which the view
// shows and the log keeps. The file systems are mounted for the program alone,
// in a mount namespace of its own that ends with it, whatever the verdict.
#include "ProgramHomeTest.h"
#include "ProgramKeys.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(HUEMARO_BINARY_DIR "/bin/Huemaro Bellun");
const QString kProfileName = QStringLiteral("Luveno L24_D65.icm");
const QByteArray kEarlierProfile = "the display's earlier profile";
const QByteArray kSettings = "[General]\nCheckForUpdates=false\n";
constexpr double kRunSeconds = 600; // only a bound for a hung run

// Starts the program named by $PROGRAM in a mount namespace of its own (in a
// user namespace of its own where one can be made, so that no privilege is
// needed) after mounting what $MOUNT names; says "mounted" first, or ends when
// it cannot mount.
const char kMountingStart[] = R"(#!/bin/sh
if [ -z "$IN_OWN_NAMESPACE" ]; then
  export IN_OWN_NAMESPACE=1
  # A user namespace where the kernel allows one, else root's own mount namespace.
  user="--user --map-root-user"
  unshare $user --mount --propagation private true 2>/dev/null || user=
  exec unshare $user --mount --propagation private "$0"
fi
icc="$XDG_DATA_HOME/icc" settings="$XDG_CONFIG_HOME/Calvora"
case "$MOUNT" in
  full-disk) # the colour directory, with an earlier profile, on a small file system filled up
    mount -t tmpfs -o size=64k huemaro-full "$icc" || exit 77
    printf '%s' "$EARLIER_PROFILE" >"$icc/$PROFILE_NAME" || exit 77
    dd if=/dev/zero of="$icc/filler" bs=4096 2>/dev/null ;;
  read-only-colour-folder) # the colour directory, with an earlier profile, read-only even for root
    printf '%s' "$EARLIER_PROFILE" >"$icc/$PROFILE_NAME" || exit 77
    { mount --bind "$icc" "$icc" && mount -o remount,bind,ro "$icc"; } || exit 77 ;;
  read-only-settings)
    { mount --bind "$settings" "$settings" && mount -o remount,bind,ro "$settings"; } || exit 77 ;;
esac
echo mounted
exec "$PROGRAM"
)";

class RunEnd : public ProgramHomeTest {
protected:
    RunEnd()
        : ProgramHomeTest(QString())
    {
    }

    static void SetUpTestSuite() { TestSupport::application<QCoreApplication>(); }

    void SetUp() override
    {
        ProgramHomeTest::SetUp();
        QDir(home.path()).mkpath(QStringLiteral("data/icc"));
        TestFiles::write(settingsPath(), kSettings);
        TestFiles::write(path("mounting-start"), kMountingStart);
        QFile::setPermissions(path("mounting-start"), QFile::ReadOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("PROGRAM"), kProgram);
        environment.insert(QStringLiteral("PROFILE_NAME"), kProfileName);
        environment.insert(QStringLiteral("EARLIER_PROFILE"), QString::fromLatin1(kEarlierProfile));
        environment.insert(QStringLiteral("HUEMARO_SIMULATION"),
                           QStringLiteral(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json"));
        environment.insert(QStringLiteral("CVDEVICED_IDLE_TIMEOUT"), QStringLiteral("5"));
    }

    QString settingsPath() const { return path("config/Calvora/HuemaroBellun.conf"); }
    QString profilePath() const { return path("data/icc/") + kProfileName; }
    QByteArray log() const
    {
        return TestFiles::contents(path("data/Calvora/HuemaroBellun/Logger/HuemaroBellunLogger.txt"));
    }

    // Starts the program on what `mount` names and a run in it, and waits for
    // the run's end; false when nothing can be mounted here (unmountable says why).
    bool runWith(const char* mount)
    {
        environment.insert(QStringLiteral("MOUNT"), QLatin1String(mount));
        program = start(path("mounting-start"));
        const bool mounted = huemaro_test::eventuallyQt([&] {
            return program->state() == QProcess::NotRunning || program->readAllStandardOutput().contains("mounted");
        });
        if (!mounted || program->state() == QProcess::NotRunning) {
            unmountable = program->readAllStandardError();
            return false;
        }
        EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return log().contains(" connected\n"); }, 60))
            << log().constData();
        EXPECT_TRUE(ProgramKeys::press(QStringLiteral("ctrl+n")));
        // It stops, or (as it must not) it shows the profile's pictures after a saved run.
        EXPECT_TRUE(huemaro_test::eventuallyQt(
            [&] {
                const QByteArray text = log();
                return text.contains("The run stopped: ") || text.contains("Converting image with profile path");
            },
            kRunSeconds))
            << log().constData();
        return true;
    }

    // The run's reason as the view shows it, from the log's line of it.
    QString stopReason() const
    {
        const QByteArray text = log();
        const int at = text.indexOf("The run stopped: ");
        return at < 0 ? QString() : QString::fromUtf8(text.mid(at, text.indexOf('\n', at) - at));
    }

    // A run that could not save its profile: the reason as shown, the
    // system's reason in the engine's line, the earlier profile whole and no
    // record of a new one.
    void expectNotSaved(const QString& shown, const QByteArray& systemReason)
    {
        EXPECT_EQ(stopReason().toStdString(), "The run stopped: " + shown.toStdString());
        EXPECT_TRUE(log().contains(systemReason)) << log().constData();
        // Seen in the program's own mount namespace.
        const QString shownToProgram = QStringLiteral("/proc/%1/root%2").arg(program->processId()).arg(profilePath());
        EXPECT_EQ(TestFiles::contents(shownToProgram), kEarlierProfile);
        EXPECT_FALSE(TestFiles::contents(settingsPath()).contains("ProfileCreatedDate"));
    }

    QProcess* program = nullptr;
    QByteArray unmountable;
};

TEST_F(RunEnd, AFullDiskIsNamedWithTheFolderAndTheEarlierProfileStaysWhole)
{
    if (!runWith("full-disk"))
        GTEST_SKIP() << "no file system can be mounted for the program here: " << unmountable.constData();
    expectNotSaved(QStringLiteral("the disk is full: there is no room for the new profile in %1 (error 123)")
                       .arg(path("data/icc")),
                   "No space left on device");
}

// Not the engine's failure to make a profile: the user mends the folder
// rather than measuring again.
TEST_F(RunEnd, AColourFolderThatCannotBeWrittenIsNamedWithItsReason)
{
    if (!runWith("read-only-colour-folder"))
        GTEST_SKIP() << "no file system can be mounted for the program here: " << unmountable.constData();
    expectNotSaved(QStringLiteral("the new profile could not be written in %1: Read-only file system (error 112)")
                       .arg(path("data/icc")),
                   "Read-only file system");
}

TEST_F(RunEnd, ARecordThatCannotBeWrittenFailsTheRunAndIsLoggedAsAWrite)
{
    if (!runWith("read-only-settings"))
        GTEST_SKIP() << "no file system can be mounted for the program here: " << unmountable.constData();
    EXPECT_EQ(stopReason(), QStringLiteral("The run stopped: the new profile is saved, but its record could not be "
                                           "written: the program's settings cannot be written (error 86)"));
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("The settings file " + settingsPath().toUtf8() + " cannot be written"))
        << text.constData();
    EXPECT_FALSE(text.contains("cannot be read")) << text.constData();
    EXPECT_TRUE(QFile::exists(profilePath()));
    EXPECT_EQ(TestFiles::contents(settingsPath()), kSettings);
}

} // namespace
