// The tray's record manager over a real settings file.
#include "Common/DeviceProfileRecordManager.h"
#include "TestApplication.h"
#include "Common/Logger.h"
#include "ProfileRecordLayout.h"
#include "ReminderCases.h"
#include "Common/WizardBranchData.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The tests read the manager's writes back through this object, so it has to name the same native
// user-scope settings that the manager writes. Later checks such as allKeys() and contains()
// depend on that.
QSettings& store()
{
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"),
                              QStringLiteral("HuemaroBellun"));
    // Syncing on every call reloads what the manager wrote through its own QSettings object, so
    // the static copy never answers from a stale cache.
    settings.sync();
    return settings;
}

// Reads the tray logger's whole file on each call. A file that will not open yields an empty
// string, so a contains() check fails instead of throwing.
QString trayLog()
{
    QFile file(Logger::getLogger(QLatin1String(kTrayLoggerFileName))->filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RecordManager : public ::testing::Test {
protected:
    // gtest runs this once before the suite's first test; the manager and QSettings are used only
    // after it.
    static void SetUpTestSuite() { ensureTestApplication(); }
    // Clearing and syncing before each test lets tests assert that the store is empty, as the
    // first and the bad-name tests do.
    void SetUp() override
    {
        store().clear();
        store().sync();
    }
    // Every test binds to the same instance from recordManagerInstance(); between tests only the
    // settings store is reset, not the manager.
    DeviceProfileRecordManager& manager = *recordManagerInstance();
};

// A display with no group gives kind -1 with its own defaults (reminder 7, white point 4, ambient
// 120, type 7), and reading it must not create any key.
TEST_F(RecordManager, AMissingDisplayGivesTheNotFoundRecordAndWritesNothing)
{
    const DeviceProfileRecord record = manager.getRecord(0, QStringLiteral("Nowhere"), QString());
    EXPECT_EQ(record.kind, -1);
    EXPECT_EQ(record.reminderDays, 7);
    EXPECT_EQ(record.whitePoint, 4);
    EXPECT_EQ(record.ambientLevel, 120.0);
    EXPECT_EQ(record.displayType, 7);
    EXPECT_TRUE(store().allKeys().isEmpty());
}

TEST_F(RecordManager, DisplayRecordsRoundTrip)
{
    DisplayBranchData plain;
    plain.deviceName = QStringLiteral("Plain");
    plain.created = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6));
    manager.addDisplayRecord(plain);
    // The plain branch reads back as kind 0 with display type 1. Because advancedSettings is
    // unset, no WhitePoint key is written (checked just below).
    DeviceProfileRecord record = manager.getRecord(0, QStringLiteral("Plain"), QString());
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.displayType, 1);
    EXPECT_EQ(record.reminderDays, 7);
    EXPECT_FALSE(record.advancedCalibrationSettings);
    EXPECT_EQ(record.created, plain.created);
    EXPECT_FALSE(store().contains(QStringLiteral("Devices/Displays/Plain/WhitePoint")));

    // Copying the plain branch keeps its created date and changes only what follows, so the second
    // record differs from the first only in the advanced fields.
    DisplayBranchData advanced = plain;
    advanced.deviceName = QStringLiteral("Advanced");
    advanced.advancedSettings = true;
    advanced.displayType = 9;
    advanced.whitePoint = 2;
    advanced.optimizeLuminance = 3;
    advanced.flareCorrection = true;
    advanced.printSimulation = false;
    advanced.ambientLevel = 120.7;
    advanced.ambientLux = 33.9;
    manager.addDisplayRecord(advanced);
    // Asking with kind 2 for an existing display returns kind 2: the requested kind is echoed, not
    // stored.
    record = manager.getRecord(2, QStringLiteral("Advanced"), QString());
    EXPECT_EQ(record.kind, 2);
    // Display type 9 is stored as an empty string and reads back as 7, the same value the
    // not-found record carries.
    EXPECT_EQ(store().value(QStringLiteral("Devices/Displays/Advanced/DisplayType")).toString(), QString());
    EXPECT_EQ(record.displayType, 7);
    EXPECT_EQ(record.whitePoint, 2);
    EXPECT_EQ(record.optimizeLuminance, 3);
    EXPECT_TRUE(record.flareCorrection);
    EXPECT_FALSE(record.printSimulation);
    // The ambient values lose their fractions on the way through: 120.7 reads back as 120.0 and
    // 33.9 as 33.0.
    EXPECT_EQ(record.ambientLevel, 120.0);
    EXPECT_EQ(record.ambientLux, 33.0);
    EXPECT_FALSE(record.ambientLevelNative);

    // Adding the same display again overwrites its record. With ambientNative set, the level reads
    // back as -1 and the native flag as true.
    advanced.ambientNative = true;
    manager.addDisplayRecord(advanced);
    record = manager.getRecord(0, QStringLiteral("Advanced"), QString());
    EXPECT_EQ(record.ambientLevel, -1.0);
    EXPECT_TRUE(record.ambientLevelNative);
}

TEST_F(RecordManager, TheReminderRuleDecidesWhichDisplaysAreDue)
{
    // A fixed "now" passed to both the rule and displaysDueForReprofiling keeps every case's age
    // exact.
    const QDateTime now(QDate(2026, 12, 10), QTime(12, 0));
    QStringList expected;
    int n = 0;
    for (const ReminderCases::Case& c : ReminderCases::kCases) {
        // The comparison at the end is between ordered lists, so names must come back in case
        // order. Two-digit padding ("Case 00", "Case 01") keeps text order equal to case order for
        // up to 100 cases.
        const QString name = QStringLiteral("Case %1").arg(n++, 2, 10, QLatin1Char('0'));
        const QDateTime created = ReminderCases::created(c, now);
        // n has already been incremented here, so a failure for "Case 00" prints 1.
        EXPECT_EQ(reminderStatus(created, c.days, now), c.due ? kReminderDue : kReminderCurrent) << n;
        manager.setDisplayValue(QLatin1String(ProfileRecord::kReminder), c.days, name);
        // Cases with no valid creation date write only the reminder, which stands for a display
        // that was never profiled.
        if (created.isValid())
            manager.setDisplayValue(QLatin1String(ProfileRecord::kProfileCreatedDate), ProfileRecord::dateText(created),
                                    name);
        if (c.due)
            expected << name;
    }
    EXPECT_EQ(manager.displaysDueForReprofiling(now), expected);
}

TEST_F(RecordManager, AmbientAndVelarinSettingsKeepTheirDefaults)
{
    const QString display = QStringLiteral("Ambient");
    // Reading the mode of an unknown display returns 1 and also writes that 1 into the store, as
    // the next line checks.
    EXPECT_EQ(manager.ambientMonitoringMode(display), 1);
    EXPECT_EQ(store().value(QStringLiteral("Devices/Displays/Ambient/AmbientMonitoringMode")).toInt(), 1);
    manager.setAmbientMonitoringMode(display, 2);
    EXPECT_EQ(manager.ambientMonitoringMode(display), 2);
    EXPECT_EQ(manager.performAmbientLightPeriod(display), 1);
    manager.setPerformAmbientLightPeriod(display, 4);
    EXPECT_EQ(manager.getRecord(0, display, QString()).performAmbientLightPeriod, 4);

    // A child group under the display gives expiration 1000 and no disabled timer until it is set.
    EXPECT_EQ(manager.velarinProfileExpiration(display, QStringLiteral("Child")), 1000);
    EXPECT_FALSE(manager.velarinDisableTimer(display, QStringLiteral("Child")));
    manager.setVelarinSettings(display, QStringLiteral("Child"), 30, true);
    EXPECT_EQ(manager.velarinProfileExpiration(display, QStringLiteral("Child")), 30);
    EXPECT_TRUE(manager.velarinDisableTimer(display, QStringLiteral("Child")));
    // A child group is no display of its own.
    EXPECT_EQ(manager.displayNames(), QStringList{display});
}

TEST_F(RecordManager, PrinterRecordsAndProgramSettings)
{
    PrinterBranchData branch;
    // The slash in the printer's name does not split it: both records are found under this name
    // below.
    branch.deviceName = QStringLiteral("Office/Colour");
    branch.recordName = QStringLiteral("Matte");
    branch.profilePath = QStringLiteral("/icc/matte.icc");
    branch.colourKind = 2;
    manager.addPrinterRecord(branch);
    branch.recordName = QStringLiteral("Glossy");
    branch.profilePath = QStringLiteral("/icc/glossy.icc");
    branch.colourKind = 1;
    // Clearing this flag on the Glossy record is the only difference that makes it read as not
    // optimized while Matte reads as optimized.
    branch.printerFlags[3] = false;
    manager.addPrinterRecord(branch);

    // Names come back alphabetically, Glossy before Matte, not in the order they were added.
    EXPECT_EQ(manager.printerRecordNames(branch.deviceName),
              (QStringList{QStringLiteral("Glossy"), QStringLiteral("Matte")}));
    EXPECT_TRUE(manager.isPrinterProfileOptimized(branch.deviceName, QStringLiteral("Matte")));
    EXPECT_FALSE(manager.isPrinterProfileOptimized(branch.deviceName, QStringLiteral("Glossy")));
    EXPECT_FALSE(manager.isPrinterProfileOptimized(QStringLiteral("Nobody"), QStringLiteral("Matte")));
    const QMap<QString, QString> types = manager.printerProfileTypes();
    // Colour kind 2 maps to the four-character "RGB " with a trailing space, and kind 1 maps to
    // "CMYK".
    EXPECT_EQ(types.value(QStringLiteral("/icc/matte.icc")), QStringLiteral("RGB "));
    EXPECT_EQ(types.value(QStringLiteral("/icc/glossy.icc")), QStringLiteral("CMYK"));
    const DeviceProfileRecord record = manager.getRecord(1, branch.deviceName, QStringLiteral("Matte"));
    EXPECT_EQ(record.kind, 1);
    EXPECT_EQ(record.recordName, QStringLiteral("Matte"));
    EXPECT_TRUE(record.isProfileOptimized);

    // Taking a record returns its profile path and removes it, so a second take of the same name
    // returns an empty string.
    EXPECT_EQ(manager.takePrinterProfileFilename(branch.deviceName, QStringLiteral("Matte")),
              QStringLiteral("/icc/matte.icc"));
    EXPECT_EQ(manager.printerRecordNames(branch.deviceName), QStringList{QStringLiteral("Glossy")});
    EXPECT_TRUE(manager.takePrinterProfileFilename(branch.deviceName, QStringLiteral("Matte")).isEmpty());

    EXPECT_FALSE(manager.showWelcomeScreenOnStartUp());
    manager.setShowWelcomeScreenOnStartUp(true);
    EXPECT_TRUE(manager.showWelcomeScreenOnStartUp());
    // The print profile's colour space goes to the settings of the "Huemaro" application and not
    // to this test's store, as the next two checks show.
    manager.setPrintProfile(QStringLiteral("/icc/glossy.icc"), 2);
    QSettings family(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"),
                     QStringLiteral("Huemaro"));
    EXPECT_EQ(family.value(QStringLiteral("PrintProfileColorSpace")).toString(), QStringLiteral("RGB "));
    EXPECT_FALSE(store().contains(QStringLiteral("PrintProfileColorSpace")));
}

TEST_F(RecordManager, MarkingWithAnEmptyListMarksEveryDisplayNotConnected)
{
    manager.setDisplayValue(QLatin1String(ProfileRecord::kDisplayConnected), QStringLiteral("1"), QStringLiteral("A"));
    manager.setDisplayValue(QLatin1String(ProfileRecord::kDisplayConnected), QStringLiteral("1"), QStringLiteral("B"));
    // A default-constructed branch has no monitors, so every display with a record is set to "0".
    manager.markConnectedDisplays(DisplayBranchData());
    EXPECT_EQ(store().value(QStringLiteral("Devices/Displays/A/DisplayConnected")).toString(), QStringLiteral("0"));
    EXPECT_EQ(store().value(QStringLiteral("Devices/Displays/B/DisplayConnected")).toString(), QStringLiteral("0"));

    // The branch holds a pointer to this stack entry, so it must outlive the call on the next
    // lines. Monitor type 2 is stored as the text checked below.
    MonitorEntry laptop{QStringLiteral("A"), 2, QString()};
    DisplayBranchData branch;
    branch.monitors << &laptop;
    manager.markConnectedDisplays(branch);
    EXPECT_EQ(store().value(QStringLiteral("Devices/Displays/A/DisplayType")).toString(), QStringLiteral("LCD_UBEXA"));
    EXPECT_EQ(store().value(QStringLiteral("Devices/Displays/A/DisplayConnected")).toString(), QStringLiteral("1"));
}

TEST_F(RecordManager, BadNamesAndBadValuesAreLoggedAndLoseNothing)
{
    // An empty display name writes nothing. The next call does the same for a branch with no name
    // and logs it instead.
    manager.setDisplayValue(QLatin1String(ProfileRecord::kReminder), 7, QString());
    DisplayBranchData nameless;
    manager.addDisplayRecord(nameless);
    EXPECT_TRUE(store().allKeys().isEmpty());
    EXPECT_TRUE(trayLog().contains(QStringLiteral("A display without a name has no profile record")));

    // Each name's reminder is its length. Names containing '/' or '\' still count as three
    // separate displays, so "a/b" reads 3 and "a" reads 1.
    for (const QString& name : {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a")})
        manager.setDisplayValue(QLatin1String(ProfileRecord::kReminder), name.size(), name);
    EXPECT_EQ(manager.displayNames().size(), 3);
    EXPECT_EQ(manager.getRecord(0, QStringLiteral("a/b"), QString()).reminderDays, 3);
    EXPECT_EQ(manager.getRecord(0, QStringLiteral("a"), QString()).reminderDays, 1);

    // Writing text straight into the store bypasses the manager. Syncing is needed before the
    // manager reads it.
    store().setValue(QStringLiteral("Devices/Displays/a/Reminder"), QStringLiteral("fortnight"));
    store().setValue(QStringLiteral("Devices/Displays/a/ProfileCreatedDate"), QStringLiteral("last week"));
    store().sync();
    const DeviceProfileRecord record = manager.getRecord(0, QStringLiteral("a"), QString());
    // Unparsable values fall back to a reminder of 0 and an invalid date. That makes the display
    // due, and each bad value is logged with its key.
    EXPECT_EQ(record.reminderDays, 0);
    EXPECT_FALSE(record.created.isValid());
    EXPECT_TRUE(manager.displaysDueForReprofiling().contains(QStringLiteral("a")));
    EXPECT_TRUE(trayLog().contains(QStringLiteral("\"fortnight\" of Devices/Displays/a/Reminder")));
    EXPECT_TRUE(trayLog().contains(QStringLiteral("\"last week\" of Devices/Displays/a/ProfileCreatedDate")));
}

TEST_F(RecordManager, TheWorkerAndTheGuiThreadShareTheManager)
{
    constexpr int kEach = 100;
    // The worker writes creation dates for "Worker i" while this thread sets modes for "Gui i" and
    // queries due displays on the same manager at the same time.
    std::unique_ptr<QThread> worker(QThread::create([this] {
        for (int i = 0; i < kEach; ++i)
            manager.setDisplayValue(QLatin1String(ProfileRecord::kProfileCreatedDate),
                                    QStringLiteral("2026-01-01T00:00:00"), QStringLiteral("Worker %1").arg(i));
    }));
    worker->start();
    for (int i = 0; i < kEach; ++i) {
        manager.setAmbientMonitoringMode(QStringLiteral("Gui %1").arg(i), 2);
        manager.displaysDueForReprofiling();
    }
    // Joining the worker before reading makes all of its writes count. 200 names means no write
    // from either thread was lost.
    worker->wait();
    const QStringList names = manager.displayNames();
    EXPECT_EQ(names.size(), 2 * kEach);
    for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(manager.getRecord(0, QStringLiteral("Worker %1").arg(i), QString()).created.isValid()) << i;
        EXPECT_EQ(manager.ambientMonitoringMode(QStringLiteral("Gui %1").arg(i)), 2) << i;
    }
    // Nothing landed outside a display's group.
    for (const QString& key : store().allKeys())
        EXPECT_EQ(key.count(QLatin1Char('/')), 3) << key.toStdString();
}

} // namespace
