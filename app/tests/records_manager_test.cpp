// The per-display profile records in a real settings file, as the tray agent
// sees them.
#include "DeviceProfileRecordManager.h"
#include "ProfileRecordLayout.h"
#include "SharedNames.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Fixture over the singleton DeviceProfileRecordManager and the real user settings store, which
// persist between tests, so each test uses display names of its own.
class RecordManager : public ::testing::Test {
protected:
    // One QCoreApplication is created for the whole suite.
    static void SetUpTestSuite() { TestSupport::application<QCoreApplication>(); }

    // The store as the tray agent opens it.
    static std::unique_ptr<QSettings> store()
    {
        // Native format, user scope, and the shared organization and application names: the same
        // file the tray agent opens.
        auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QLatin1String(SharedNames::kOrganizationName),
                                                    QLatin1String(SharedNames::kApplicationName));
        // sync rereads the file, so values the manager wrote through its own QSettings are seen.
        settings->sync();
        return settings;
    }
    static QVariant recordValue(const QString& displayName, const char* key)
    {
        // The key is the display's group path, as built by ProfileRecord, followed by the key
        // name.
        return store()->value(ProfileRecord::displayGroupPath(displayName) + QLatin1Char('/') + QLatin1String(key));
    }
    static QStringList recordKeys(const QString& displayName)
    {
        auto settings = store();
        // Within the group, allKeys lists only that display's keys.
        settings->beginGroup(ProfileRecord::displayGroupPath(displayName));
        return settings->allKeys();
    }
    static QStringList displayGroups()
    {
        auto settings = store();
        // childGroups gives one entry per display record.
        settings->beginGroup(QStringLiteral("Devices/Displays"));
        return settings->childGroups();
    }

    // Displays as the monitor model lists them: objects with a "displayName".
    void attach(const QStringList& names)
    {
        displays.clear();
        QList<QObject*> list;
        for (const QString& name : names) {
            // The vector owns the objects, keeping them alive while the manager holds their raw
            // pointers.
            displays.push_back(std::make_unique<QObject>());
            displays.back()->setProperty("displayName", name);
            list << displays.back().get();
        }
        // Each call passes the full set of attached displays; a record whose name is missing from
        // it is marked not connected, as the detach test shows.
        manager->updateConnectedDisplays(list);
    }

    DeviceProfileRecordManager* manager = DeviceProfileRecordManager::instance();
    std::vector<std::unique_ptr<QObject>> displays;
};

TEST_F(RecordManager, ADisplaySeenForTheFirstTimeGetsARecordMarkedConnected)
{
    // Before any attach, the unknown display's record has an empty name and calibration type -1.
    EXPECT_EQ(manager->displayRecord(QStringLiteral("First Seen")).calibrationType, -1);
    EXPECT_TRUE(manager->displayRecord(QStringLiteral("First Seen")).displayName.isEmpty());
    attach({QStringLiteral("First Seen")});
    // Attaching writes exactly one key for a new display.
    EXPECT_EQ(recordKeys(QStringLiteral("First Seen")), QStringList{QStringLiteral("DisplayConnected")});
    EXPECT_EQ(recordValue(QStringLiteral("First Seen"), ProfileRecord::kDisplayConnected),
              QVariant(QStringLiteral("1")));
    const DeviceProfileRecord record = manager->displayRecord(QStringLiteral("First Seen"));
    EXPECT_EQ(record.displayName, QStringLiteral("First Seen"));
    EXPECT_EQ(record.calibrationType, -1);
    EXPECT_TRUE(record.profileFileName.isEmpty());
    EXPECT_TRUE(record.createdDate.isNull());
}

TEST_F(RecordManager, ARecordOfADetachedDisplayKeepsItsValuesAndIsMarkedNotConnected)
{
    {
        auto tray = store();
        tray->setValue(QStringLiteral("Devices/Displays/Old Panel/ProfileCreatedDate"),
                       QStringLiteral("2026-01-02T03:04:05"));
        tray->setValue(QStringLiteral("Devices/Displays/Old Panel/DisplayConnected"), QStringLiteral("1"));
        tray->setValue(QStringLiteral("Devices/Displays/Old Panel/DisplayType"), QStringLiteral("LCD"));
        tray->setValue(QStringLiteral("Devices/Displays/Old Panel/Reminder"), 14);
    }
    // Old Panel is missing from the attached set, so only its connected flag turns to "0"; its
    // other keys stay as written.
    attach({QStringLiteral("New Panel")});
    EXPECT_EQ(recordValue(QStringLiteral("Old Panel"), ProfileRecord::kDisplayConnected),
              QVariant(QStringLiteral("0")));
    EXPECT_EQ(recordValue(QStringLiteral("Old Panel"), ProfileRecord::kProfileCreatedDate),
              QVariant(QStringLiteral("2026-01-02T03:04:05")));
    EXPECT_EQ(recordValue(QStringLiteral("Old Panel"), ProfileRecord::kDisplayType), QVariant(QStringLiteral("LCD")));
    EXPECT_EQ(recordValue(QStringLiteral("Old Panel"), ProfileRecord::kReminder).toInt(), 14);
    EXPECT_EQ(recordValue(QStringLiteral("New Panel"), ProfileRecord::kDisplayConnected),
              QVariant(QStringLiteral("1")));

    // Reattached at the next start.
    attach({QStringLiteral("Old Panel"), QStringLiteral("New Panel")});
    // Listing Old Panel again sets its flag back to "1".
    EXPECT_EQ(recordValue(QStringLiteral("Old Panel"), ProfileRecord::kDisplayConnected),
              QVariant(QStringLiteral("1")));
}

TEST_F(RecordManager, NamesWithSlashesOrOtherCaseAreRecordsOfTheirOwn)
{
    // One name has a slash and one a backslash; two differ only in case.
    const QStringList names{QStringLiteral("Dell U2415 (DP-1/2)"), QStringLiteral("a\\b"), QStringLiteral("Case Panel"),
                            QStringLiteral("CASE PANEL")};
    attach(names);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The group is the escaped name; the raw names would otherwise split into nested groups,
        // which the checks below rule out.
        EXPECT_TRUE(displayGroups().contains(ProfileRecord::escapeDeviceName(name)));
        EXPECT_TRUE(manager->displayNames().contains(name));
        // Each name gets its own index, 0 to 3, as calibration type, so records that differ only
        // in case can be told apart.
        manager->setDisplayValue(QLatin1String(ProfileRecord::kCalibrationType), names.indexOf(name), name);
    }
    for (const QString& name : names)
        EXPECT_EQ(manager->displayRecord(name).calibrationType, names.indexOf(name));
    EXPECT_FALSE(displayGroups().contains(QStringLiteral("Dell U2415 (DP-1")));
    EXPECT_FALSE(displayGroups().contains(QStringLiteral("a")));
    // Attached again: still one record per name, none marked detached.
    attach(names);
    for (const QString& name : names)
        EXPECT_EQ(recordValue(name, ProfileRecord::kDisplayConnected), QVariant(QStringLiteral("1")));
}

// Writing the same values twice leaves one key each; with the file name added, the record holds
// exactly three keys, since this display was never attached.
TEST_F(RecordManager, SavedSettingsRewriteTheSameValuesAndNothingIsRemoved)
{
    const QString name = QStringLiteral("Settings Panel");
    for (int round = 0; round < 2; ++round) {
        manager->setDisplayValue(QLatin1String(ProfileRecord::kCalibrationType), 1, name);
        manager->setDisplayValue(QLatin1String(ProfileRecord::kReminder), 28, name);
    }
    EXPECT_EQ(recordValue(name, ProfileRecord::kCalibrationType).toInt(), 1);
    EXPECT_EQ(recordValue(name, ProfileRecord::kReminder).toInt(), 28);
    manager->setDisplayValue(QLatin1String(ProfileRecord::kProfileFilename),
                             QStringLiteral("/icc/Settings Panel_D65.icm"), name);
    EXPECT_EQ(recordKeys(name).size(), 3);
    // profileFileNames gathers the profile file name values across records.
    EXPECT_TRUE(manager->profileFileNames().contains(QStringLiteral("/icc/Settings Panel_D65.icm")));
}

TEST_F(RecordManager, ADisplayWithoutANameGetsNoRecord)
{
    const QStringList before = displayGroups();
    // A value for an empty name would otherwise land directly under Devices/Displays, which the
    // contains check below rules out.
    manager->setDisplayValue(QLatin1String(ProfileRecord::kReminder), 7, QString());
    attach({QString()});
    EXPECT_EQ(displayGroups(), before);
    EXPECT_FALSE(store()->contains(QStringLiteral("Devices/Displays/Reminder")));
    // An empty name still reads back as a record with calibration type -1.
    EXPECT_EQ(manager->displayRecord(QString()).calibrationType, -1);
}

TEST_F(RecordManager, TheWriterStoresFlagsAndDatesAsTheTrayReadsThem)
{
    DeviceProfileRecordWriter writer;
    // beginGroup returns whether the group already exists: false the first time, true once values
    // are in it.
    EXPECT_FALSE(writer.beginGroup(QStringLiteral("WriterTest")));
    // Flags are stored as the text "1" or "0".
    writer.setFlag(QStringLiteral("on"), true);
    writer.setFlag(QStringLiteral("off"), false);
    const QDateTime when(QDate(2012, 5, 14), QTime(9, 30));
    // The date is stored as ISO text with seconds and no zone.
    writer.setDateTime(QStringLiteral("date"), when);
    writer.setDouble(QStringLiteral("double"), 0.1);
    writer.endGroup();
    EXPECT_TRUE(writer.beginGroup(QStringLiteral("WriterTest")));
    // Even when it returns false, beginGroup enters the group: the endGroup that follows leaves
    // only this nested group, so the reads below still happen inside WriterTest.
    EXPECT_FALSE(writer.beginGroup(QStringLiteral("writertest"))) << "group names are case-sensitive";
    writer.endGroup();
    EXPECT_EQ(writer.text(QStringLiteral("on")), QStringLiteral("1"));
    EXPECT_EQ(writer.text(QStringLiteral("off")), QStringLiteral("0"));
    EXPECT_TRUE(writer.boolValue(QStringLiteral("on")));
    EXPECT_FALSE(writer.boolValue(QStringLiteral("off")));
    EXPECT_FALSE(writer.boolValue(QStringLiteral("missing")));
    EXPECT_EQ(writer.text(QStringLiteral("date")), QStringLiteral("2012-05-14T09:30:00"));
    EXPECT_EQ(writer.dateTime(QStringLiteral("date")), when);
    EXPECT_DOUBLE_EQ(writer.doubleValue(QStringLiteral("double")), 0.1);
    // A missing key returns the given default, or 0 when none is given.
    EXPECT_EQ(writer.intValue(QStringLiteral("missing"), -1), -1);
    EXPECT_EQ(writer.intValue(QStringLiteral("missing")), 0);
    EXPECT_TRUE(writer.isEmpty());
    writer.remove(QStringLiteral("off"));
    EXPECT_FALSE(writer.contains(QStringLiteral("off")));
    // Closes the WriterTest group opened by the second beginGroup.
    writer.endGroup();
}

} // namespace
