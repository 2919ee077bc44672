// The utilities service: its text, path and distance operations, its
// addresses and folders, and the process count over real processes.
#include "Common/Utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Tests the utilities object returned by utilitiesInstance, under a core application that the
// suite creates first and keeps for the whole run. Table-driven cases cover removing the
// primary-display mark from display names, removing forbidden characters from file names, and the
// distance between measured patches by Lab or by XYZ. Further tests check the sibling program
// paths, language codes and web addresses, the system kind, the application folder, sound playback
// and the count of running processes by name. The process test starts copies of /bin/sleep and
// kills them afterwards, so it needs /bin/sleep and a writable temporary folder.
class UtilitiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tray";
        static char* argv[] = {name, nullptr};
        // argc and argv are static because Qt keeps using them, and the application is never
        // deleted, so it lasts for every test.
        new QCoreApplication(argc, argv);
    }
    Utilities& utilities = *utilitiesInstance();
};

TEST_F(UtilitiesTest, DisplayNamesLoseThePrimaryMark)
{
    // The mark is matched without regard to case, only when a blank comes before it, and every
    // occurrence is removed before trimming. For example, "  A (Primary Display) B (primary
    // display)  " becomes "A B".
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"DELL U2412M (Primary Display)", "DELL U2412M"},
        {"DELL U2412M (PRIMARY display)", "DELL U2412M"},
        {"  A (Primary Display) B (primary display)  ", "A B"},
        {" (Primary Display)", ""},
        {"DISPLAY2", "DISPLAY2"},
        {"A(Primary Display)", "A(Primary Display)"}, // the mark begins with a blank
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utilities.displayNameWithoutPrimary(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
            << c.name;
}

TEST_F(UtilitiesTest, FileNamesLoseEveryForbiddenCharacter)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Display 1", "Display 1"},
        {"a/b\\c\"d*e?f<g>h|i:j;k", "abcdefghijk"},
        {" / \" * ? < > | : ; \\ ", ""},
        {"  DELL: U2412M  ", "DELL U2412M"},
        {"Ünïcödé-name_1.icc", "Ünïcödé-name_1.icc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utilities.sanitiseFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST_F(UtilitiesTest, SiblingProgramsLieBesideThisOne)
{
    const QString folder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(utilities.siblingProgramPath(false), folder + QStringLiteral("/HuemaroCalibrate"));
    EXPECT_EQ(utilities.siblingProgramPath(true), folder + QStringLiteral("/HuemaroPallette"));
    // Asking for false again after true gives the first path again, so the choice holds only for
    // that call.
    EXPECT_EQ(utilities.siblingProgramPath(false), folder + QStringLiteral("/HuemaroCalibrate"));
}

// A test case with an L of -1 counts as having no Lab, while an L of 0 is a real value.
PatchMeasurementData patch(double L, double a, double b, double X, double Y, double Z)
{
    PatchMeasurementData data;
    data.L = L;
    data.a = a;
    data.b = b;
    data.X = X;
    data.Y = Y;
    data.Z = Z;
    return data;
}

TEST_F(UtilitiesTest, PatchesAreComparedByLabWhenBothHaveItElseByXYZ)
{
    // Distances are Euclidean. (50,10,20) to (53,14,20) is sqrt(9 + 16) = 5. When either L is -1,
    // XYZ is used: (10,20,30) to (13,24,30) gives 5, and to (10,20,42) gives 12.
    const struct {
        PatchMeasurementData a, b;
        double expected;
    } cases[] = {
        {patch(50, 10, 20, 1, 1, 1), patch(53, 14, 20, 100, 100, 100), 5.0}, // Lab, XYZ ignored
        {patch(-1, 0, 0, 10, 20, 30), patch(50, 0, 0, 13, 24, 30), 5.0},     // one without Lab: XYZ
        {patch(50, 0, 0, 10, 20, 30), patch(-1, 5, 5, 10, 20, 42), 12.0},    // the other without Lab
        {patch(-1, -1, -1, 1, 2, 3), patch(-1, -1, -1, 1, 2, 3), 0.0},       // equal XYZ
        {patch(0, 0, 0, -1, -1, -1), patch(0, 3, 4, -1, -1, -1), 5.0},       // L of 0 is a value
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(utilities.patchDistance(c.a, c.b), c.expected);
        // Each pair is checked in both orders, so the distance must not depend on which patch
        // comes first.
        EXPECT_DOUBLE_EQ(utilities.patchDistance(c.b, c.a), c.expected);
    }
}

TEST_F(UtilitiesTest, TheAverageDistanceIsTakenOverTheFirstListsPairs)
{
    const QList<PatchMeasurementData> a{patch(50, 0, 0, 0, 0, 0), patch(50, 0, 0, 0, 0, 0)};
    const QList<PatchMeasurementData> b{patch(53, 4, 0, 0, 0, 0), patch(50, 0, 0, 0, 0, 0), patch(0, 0, 0, 0, 0, 0)};
    // Pairs are taken by index: the distances sqrt(9 + 16) = 5 and 0 average to 2.5.
    EXPECT_DOUBLE_EQ(utilities.averagePatchDistance(a, b), 2.5); // b's third patch has no partner
    // An empty first list gives 0 rather than dividing by zero.
    EXPECT_DOUBLE_EQ(utilities.averagePatchDistance({}, b), 0.0);
    // A shorter second list: only the pairs that exist count.
    EXPECT_DOUBLE_EQ(utilities.averagePatchDistance(b, a), 2.5);
}

TEST_F(UtilitiesTest, AddressesCarryTheProductAndTheLanguage)
{
    const struct {
        const char* locale;
        const char* code;
    } codes[] = {{"de_DE", "de"}, {"en_GB", "en"}, {"zh_CN", "zh-CHS"}, {"zh_TW", "zh-CHT"}, {"C", "C"}};
    for (const auto& c : codes)
        EXPECT_EQ(Utilities::languageCode(QLatin1String(c.locale)), QLatin1String(c.code)) << c.locale;

    const QString language = Utilities::languageCode(utilities.systemLocaleName());
    const QString version = utilities.appVersion().toString();
    // Both version texts and the update address use appVersion's text form, while the help address
    // carries only the host and the language.
    EXPECT_EQ(utilities.versionText(), version);
    EXPECT_EQ(utilities.versionTextAlias(), version);
    EXPECT_EQ(utilities.updateAddress(), QStringLiteral("http://%1/software/updates?type=photo&version=%2&language=%3")
                                             .arg(utilities.webServerHost(), version, language));
    EXPECT_EQ(utilities.helpAddress(), QStringLiteral("http://%1/software/online_help?type=photo&language=%2")
                                           .arg(utilities.webServerHost(), language));
    EXPECT_FALSE(utilities.webServerHost().isEmpty());
}

TEST_F(UtilitiesTest, ThisSystemCountsAsACurrentOne)
{
    EXPECT_EQ(utilities.osKind(), 1);
    EXPECT_TRUE(utilities.isVersionAtLeast61());
    // osKind is asked again after the version check and must still be 1.
    EXPECT_EQ(utilities.osKind(), 1);
}

TEST_F(UtilitiesTest, TheApplicationFolderIsMadeLevelByLevel)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_FALSE(dataHome.isEmpty());
    const QString folder = utilities.applicationFolder();
    // The expected path joins its parts with double slashes. Calling again, with the folder
    // already made, returns the same text.
    EXPECT_EQ(folder, dataHome + QStringLiteral("//Calvora//Huemaro//"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(utilities.applicationFolder(), folder);
}

TEST_F(UtilitiesTest, WithoutASoundDeviceOrFileNothingPlays)
{
    // The test machines have neither sound files beside the test nor a sound device.
    for (int index : {0, 1, 2, 3, 4, -1})
        EXPECT_FALSE(utilities.playSound(index)) << index;
}

TEST_F(UtilitiesTest, CountsProcessesByTheirProgramsFullBaseName)
{
    // A name longer than the kernel's 15-character command name, and this
    // run's own: the count covers every process of the machine.
    const QString prefix = QStringLiteral("TrayCountProbe%1").arg(QCoreApplication::applicationPid());
    const QString name = prefix + QStringLiteral("Program");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(name);
    // Copies of /bin/sleep under the probe name start processes whose program has exactly that
    // name. The ".EXE" copy shows that this ending is ignored when matching.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    const QString exeProgram = folder.filePath(name + QStringLiteral(".EXE"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exeProgram));

    EXPECT_EQ(utilities.countProcessesNamed(name), 0);
    std::vector<std::unique_ptr<QProcess>> running;
    // Two processes run the plain copy and one the ".EXE" copy, each sleeping 600 seconds until
    // killed below.
    for (const QString& path : {program, program, exeProgram}) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(path, {QStringLiteral("600")});
        ASSERT_TRUE(running.back()->waitForStarted());
    }
    EXPECT_EQ(utilities.countProcessesNamed(name), 3);
    // Matching ignores case and needs the whole base name, so the prefix alone counts nothing.
    EXPECT_EQ(utilities.countProcessesNamed(name.toLower()), 3);
    EXPECT_EQ(utilities.countProcessesNamed(prefix), 0);
    for (auto& process : running) {
        process->kill();
        // Waiting for each process to finish lets the final count see none of them.
        process->waitForFinished();
    }
    EXPECT_EQ(utilities.countProcessesNamed(name), 0);
}

} // namespace
