// The records both programs keep: what the calibration program writes (run in
// a process of its own) the tray reads with every field, and the other way
// round; connected marking by either leaves the other's view intact; two
// processes writing at once lose nothing.
#include "Common/DeviceProfileRecordManager.h"
#include "TestApplication.h"
#include "ProfileRecordLayout.h"
#include "Common/WizardBranchData.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Runs the calibration program's record manager with the arguments; its output.
QString peer(const QStringList& arguments)
{
    // Runs the peer binary and waits without a timeout. EXPECT is used instead of ASSERT because
    // gtest allows ASSERT only in functions that return void.
    QProcess process;
    process.start(QStringLiteral(TRAY_RECORD_PEER), arguments);
    EXPECT_TRUE(process.waitForFinished(-1));
    // On a nonzero exit the peer's stderr is printed with the failure.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A fresh QSettings on each call reads what is on disk now, including the peer process's writes.
// displayGroupPath() maps names that contain slashes to their group.
QString connectedFlag(const QString& displayName)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"),
                    QStringLiteral("HuemaroBellun"));
    return store.value(ProfileRecord::displayGroupPath(displayName) + QStringLiteral("/DisplayConnected")).toString();
}

class RecordsAcrossPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    // All tests use the shared manager instance, the same one the record manager tests use.
    DeviceProfileRecordManager& tray = *recordManagerInstance();
};

TEST_F(RecordsAcrossPrograms, ARecordOfTheCalibrationProgramsRunReadsBackWithEveryField)
{
    // The slash and parentheses in the name check that a name from the other program maps to the
    // same group.
    const QString display = QStringLiteral("DELL U2415 (DP-1/2)");
    // "run" writes the profile file, creation date, calibration type 1 and a 28-day reminder, and
    // nothing else.
    peer({QStringLiteral("run"), display, QStringLiteral("/icc/DELL U2415_D65.icm"),
          QStringLiteral("2026-03-04T05:06:07"), QStringLiteral("1"), QStringLiteral("28")});
    const DeviceProfileRecord record = tray.getRecord(0, display, QString());
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.name, display);
    EXPECT_EQ(record.profileFilename, QStringLiteral("/icc/DELL U2415_D65.icm"));
    EXPECT_EQ(record.created, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(record.reminderDays, 28);
    // What the calibration program does not write reads as the layout's defaults.
    EXPECT_EQ(record.displayType, 7);
    // An existing record with keys missing takes the layout's defaults: white point 0 and ambient
    // 0. The not-found record instead gives 4 and 120.
    EXPECT_TRUE(record.enableDDC);
    EXPECT_TRUE(record.printSimulation);
    EXPECT_EQ(record.whitePoint, 0);
    EXPECT_EQ(record.ambientLevel, 0.0);
    EXPECT_EQ(tray.displayNames(), QStringList{display});
    // The profile filename list comes from the same records, so one display gives one path.
    EXPECT_EQ(tray.displayProfileFilenames(), QStringList{QStringLiteral("/icc/DELL U2415_D65.icm")});
}

TEST_F(RecordsAcrossPrograms, ARecordTheTrayWritesIsTheOneTheCalibrationProgramReads)
{
    const QString display = QStringLiteral("Panel\\Left");
    DisplayBranchData branch;
    branch.deviceName = display;
    branch.profilePath = QStringLiteral("/icc/left.icm");
    branch.created = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    tray.addDisplayRecord(branch);
    // Writes calibration type 0 after the record is added; the peer's "read" prints it as
    // "calibrationType=0".
    tray.setDisplayValue(QLatin1String(ProfileRecord::kCalibrationType), 0, display);

    const QString seen = peer({QStringLiteral("read"), display});
    EXPECT_TRUE(seen.contains(QStringLiteral("calibrationType=0\n"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("name=") + display + QLatin1Char('\n'))) << seen.toStdString();
    // The peer prints one "name=" line per record, so its count must match the tray's list.
    EXPECT_EQ(seen.count(QStringLiteral("name=")), tray.displayNames().size());
}

TEST_F(RecordsAcrossPrograms, ConnectedMarkingByEitherProgramAgrees)
{
    const QStringList attached{QStringLiteral("DISPLAY1"), QStringLiteral("Mon/A")};
    const QString detached = QStringLiteral("Old Panel");
    // The detached display gets a record with only a reminder. The peer's marking must still set
    // its flag to "0".
    tray.setDisplayValue(QLatin1String(ProfileRecord::kReminder), 7, detached);

    peer(QStringList{QStringLiteral("mark")} + attached);
    for (const QString& name : attached)
        EXPECT_EQ(connectedFlag(name), QStringLiteral("1")) << name.toStdString();
    EXPECT_EQ(connectedFlag(detached), QStringLiteral("0"));

    // The tray sees the same displays under the same names: nothing flips.
    std::vector<MonitorEntry> entries{{attached[0], 1, QString()}, {attached[1], 1, QString()}};
    DisplayBranchData branch;
    // The branch stores pointers into the vector, so the vector must not grow after this loop.
    for (MonitorEntry& entry : entries)
        branch.monitors << &entry;
    tray.markConnectedDisplays(branch);
    for (const QString& name : attached)
        EXPECT_EQ(connectedFlag(name), QStringLiteral("1")) << name.toStdString();
    EXPECT_EQ(connectedFlag(detached), QStringLiteral("0"));
    // The peer's output for any display lists every record, so its name count has to equal the
    // tray's after both markings.
    EXPECT_EQ(tray.displayNames().size(), peer({QStringLiteral("read"), detached}).count(QStringLiteral("name=")));
}

TEST_F(RecordsAcrossPrograms, TwoProcessesWritingAtOnceLoseNoRecord)
{
    constexpr int kEach = 40;
    QProcess other;
    // The peer's writes run while this process writes its own records below.
    other.start(QStringLiteral(TRAY_RECORD_PEER),
                {QStringLiteral("many"), QStringLiteral("Peer "), QString::number(kEach)});
    // Waiting for the start before writing makes the two processes' writes overlap.
    ASSERT_TRUE(other.waitForStarted(-1));
    for (int i = 0; i < kEach; ++i)
        tray.setDisplayValue(QLatin1String(ProfileRecord::kReminder), i, QStringLiteral("Tray %1").arg(i));
    ASSERT_TRUE(other.waitForFinished(-1));
    ASSERT_EQ(other.exitCode(), 0);

    const QStringList names = tray.displayNames();
    for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(names.contains(QStringLiteral("Peer %1").arg(i))) << i;
        EXPECT_TRUE(names.contains(QStringLiteral("Tray %1").arg(i))) << i;
        // Each peer record keeps its own index as its reminder, so a lost or mixed-up write would
        // show here.
        EXPECT_EQ(tray.getRecord(0, QStringLiteral("Peer %1").arg(i), QString()).reminderDays, i);
    }
}

} // namespace
