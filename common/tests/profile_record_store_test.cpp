// The typed settings store under both programs' record writers: encodings,
// defaults, values of the wrong type and broken settings files.
#include "ProfileRecordStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Together with app, this selects the user-scope native settings file that every store in these
// tests opens.
const QString kOrganization = QStringLiteral("StoreTest");

class ProfileRecordStoreTest : public ::testing::Test {
protected:
    // Clears only the file for the default app name "Records"; tests that switch app remove or
    // block their own file.
    void SetUp() override { QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, app).clear(); }

    // Each call builds a new store on the same file; its report callback appends to reports, so a
    // test can check what the store complained about.
    std::unique_ptr<ProfileRecordStore> open()
    {
        return std::make_unique<ProfileRecordStore>(kOrganization, app,
                                                    [this](const QString& message) { reports << message; });
    }
    // Built fresh on each call, so the path follows any change a test makes to app.
    QString fileName() const
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, app).fileName();
    }

    QString app = QStringLiteral("Records");
    QStringList reports;
};

TEST_F(ProfileRecordStoreTest, EncodingsReadBackAfterAnotherStoreWroteThem)
{
    const QDateTime created(QDate(2026, 5, 6), QTime(7, 8, 9));
    {
        auto store = open();
        // On the cleared store beginGroup returns false for a group not yet present, but it still
        // enters it: the writes below are read back under Devices/Printers.
        EXPECT_FALSE(store->beginGroup(QStringLiteral("Devices")));
        EXPECT_FALSE(store->beginGroup(QStringLiteral("Printers")));
        store->setFlag(QStringLiteral("IsProfileOptimized"), true);
        // The trailing space is kept: text is stored and returned verbatim.
        store->setValue(QStringLiteral("PrinterType"), QStringLiteral("RGB "));
        store->setDateTime(QStringLiteral("ProfileCreatedDate"), created);
        // wholeNumber truncates toward zero: 120.7 reads back as 120 and -3.9 as -3.
        store->setValue(QStringLiteral("AmbientLevel"), 120.7);
        store->setValue(QStringLiteral("Negative"), -3.9);
        store->setValue(QStringLiteral("Reminder"), 14);
        store->setValue(QStringLiteral("Shown"), true);
        store->setValue(QStringLiteral("Listed"), QStringLiteral("a, b"));
        // Leaving every group and syncing puts the values in the file before this store is
        // destroyed and the next one opens it.
        store->endAllGroups();
        store->sync();
    }
    auto store = open();
    EXPECT_TRUE(store->beginGroup(QStringLiteral("Devices")));
    EXPECT_TRUE(store->beginGroup(QStringLiteral("Printers")));
    // A flag is stored as the text "1", which reads back both as text and through flag.
    EXPECT_EQ(store->text(QStringLiteral("IsProfileOptimized")), QStringLiteral("1"));
    EXPECT_TRUE(store->flag(QStringLiteral("IsProfileOptimized"), false));
    EXPECT_EQ(store->text(QStringLiteral("PrinterType")), QStringLiteral("RGB "));
    EXPECT_EQ(store->dateTime(QStringLiteral("ProfileCreatedDate")), created);
    EXPECT_EQ(store->wholeNumber(QStringLiteral("AmbientLevel")), 120);
    EXPECT_EQ(store->wholeNumber(QStringLiteral("Negative")), -3);
    EXPECT_EQ(store->integer(QStringLiteral("Reminder"), 0), 14);
    EXPECT_TRUE(store->boolean(QStringLiteral("Shown"), false));
    EXPECT_EQ(store->text(QStringLiteral("Listed")), QStringLiteral("a, b"));
    // Missing keys give the caller's defaults without a report.
    EXPECT_EQ(store->integer(QStringLiteral("Missing"), 7), 7);
    EXPECT_TRUE(store->flag(QStringLiteral("Missing"), true));
    EXPECT_FALSE(store->dateTime(QStringLiteral("Missing")).isValid());
    EXPECT_EQ(store->wholeNumber(QStringLiteral("Missing")), 0);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();

    // More ends than begins leave the store at its top level.
    store->endGroup();
    store->endGroup();
    store->endGroup();
    EXPECT_TRUE(store->childGroups().contains(QStringLiteral("Devices")));
}

TEST_F(ProfileRecordStoreTest, ValuesOfTheWrongTypeGiveTheDefaultAndAReport)
{
    // A hand-written file gives values the setters would never produce; the folder is made first
    // because the file may not exist yet.
    QFile::remove(fileName());
    QDir().mkpath(QFileInfo(fileName()).absolutePath());
    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is in the INI form QSettings reads, where a backslash in a key separates group
        // levels; 1e300 is a number but does not fit a whole number.
        file.write("[Devices]\nDisplays\\Panel\\Reminder=two weeks\nDisplays\\Panel\\DisplayConnected=maybe\n"
                   "Displays\\Panel\\ProfileCreatedDate=yesterday\nDisplays\\Panel\\AmbientLevel=bright\n"
                   "Displays\\Panel\\Shown=perhaps\nDisplays\\Panel\\Huge=1e300\nDisplays\\Panel\\Listed=a, b\n");
    }
    auto store = open();
    store->beginGroup(QStringLiteral("Devices"));
    store->beginGroup(QStringLiteral("Displays"));
    store->beginGroup(QStringLiteral("Panel"));
    // The log names the default that is used, where there is one to name.
    const struct {
        const char* key;
        std::function<bool()> readsDefault;
        const char* logged;
    } cases[] = {
        {"Reminder", [&] { return store->integer(QStringLiteral("Reminder"), 7) == 7; }, "the default 7 is used"},
        {"DisplayConnected", [&] { return !store->flag(QStringLiteral("DisplayConnected"), false); },
         "the default false is used"},
        {"ProfileCreatedDate", [&] { return !store->dateTime(QStringLiteral("ProfileCreatedDate")).isValid(); },
         "the default is used"},
        {"AmbientLevel", [&] { return store->number(QStringLiteral("AmbientLevel"), 120.0) == 120.0; },
         "the default 120 is used"},
        {"Shown", [&] { return store->boolean(QStringLiteral("Shown"), true); }, "the default true is used"},
        {"Huge", [&] { return store->wholeNumber(QStringLiteral("Huge")) == 0; }, "the default 0 is used"},
        {"Listed", [&] { return store->text(QStringLiteral("Listed")).isEmpty(); }, "the default is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        reports.clear();
        EXPECT_TRUE(c.readsDefault());
        // Exactly one report per bad read, naming the full group path and the key.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.front().contains(QStringLiteral("Devices/Displays/Panel/") + QLatin1String(c.key)))
            << reports.front().toStdString();
        EXPECT_TRUE(reports.front().contains(QLatin1String(c.logged))) << reports.front().toStdString();
    }

    // An empty date is a display never profiled: no date, and nothing wrong.
    store->setValue(QStringLiteral("ProfileCreatedDate"), QString());
    reports.clear();
    EXPECT_FALSE(store->dateTime(QStringLiteral("ProfileCreatedDate")).isValid());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProfileRecordStoreTest, AMissingOrUnreadableFileGivesDefaults)
{
    // A new app name whose file is removed first, so the store opens on nothing.
    app = QStringLiteral("NeverWritten");
    QFile::remove(fileName());
    {
        auto store = open();
        // A missing file is not an error: the group is absent, defaults come back and nothing is
        // reported.
        EXPECT_FALSE(store->beginGroup(QStringLiteral("Devices")));
        EXPECT_EQ(store->integer(QStringLiteral("Reminder"), 0), 0);
        EXPECT_TRUE(reports.isEmpty());
    }

    // A folder where the file should be can be neither read nor written.
    app = QStringLiteral("Blocked");
    // mkpath creates a directory at the exact path of the settings file.
    ASSERT_TRUE(QDir().mkpath(fileName()));
    auto store = open();
    EXPECT_TRUE(store->childGroups().isEmpty());
    // After a write and a sync, the last report names the settings file.
    store->setValue(QStringLiteral("Reminder"), 7);
    store->sync();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.back().contains(fileName())) << reports.back().toStdString();
    // Removes the directory so it does not stay behind at the settings file's path.
    QDir(fileName()).removeRecursively();
}

TEST_F(ProfileRecordStoreTest, AnotherApplicationsStoreGetsItsValueAtOnce)
{
    auto store = open();
    store->beginGroup(QStringLiteral("Devices"));
    // The value lands at the top level of the other application's store under the same
    // organization, even though this store is inside Devices, and a separate QSettings reads it
    // without any sync by the test.
    store->setOtherStoreValue(QStringLiteral("Family"), QStringLiteral("PrintProfileColorSpace"),
                              QStringLiteral("RGB "));
    QSettings family(QSettings::NativeFormat, QSettings::UserScope, kOrganization, QStringLiteral("Family"));
    EXPECT_EQ(family.value(QStringLiteral("PrintProfileColorSpace")).toString(), QStringLiteral("RGB "));
    // The key is not written into this store.
    EXPECT_FALSE(store->contains(QStringLiteral("PrintProfileColorSpace")));
}

} // namespace
