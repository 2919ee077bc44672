/*
 * Tests the naming and encoding rules shared through ProfileRecord and MatrixListFile. Display
 * names become settings group paths whose separators are escaped, so each display stays one group.
 * Flags and dates have fixed text forms, the reminder rule is checked against shared cases, and
 * matrix names fall back to generic types. The first test writes to the real user-scope native
 * settings of the shared organization and application names, clearing them first.
 */
#include "MatrixListFile.h"
#include "ProfileRecordLayout.h"
#include "ReminderCases.h"
#include "SharedNames.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

TEST(ProfileRecordLayout, DisplayNamesWithSeparatorsStayOneGroup)
{
    // Slashes, backslashes and literal percent sequences would otherwise split into nested groups
    // or be mistaken for escapes; a plain name is kept as it is, as the last check shows.
    const QStringList names = {QStringLiteral("DELL U2410"), QStringLiteral("A/B"), QStringLiteral("C\\D"),
                               QStringLiteral("50%/x%2F"), QStringLiteral("DISPLAY1")};
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, SharedNames::kOrganizationName,
                        SharedNames::kApplicationName);
        // Clears the whole store, so groups left by earlier runs do not appear among the found
        // names.
        store.clear();
        for (const QString& name : names)
            store.setValue(ProfileRecord::displayGroupPath(name) + QLatin1Char('/') + ProfileRecord::kDisplayConnected,
                           ProfileRecord::flagText(true));
    }
    // Reads back through a new object once the writing one has gone out of scope.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, SharedNames::kOrganizationName,
                    SharedNames::kApplicationName);
    store.beginGroup(QStringLiteral("Devices/Displays"));
    QStringList found;
    for (const QString& group : store.childGroups()) {
        store.beginGroup(group);
        // No child groups means the escaped name did not split into levels.
        EXPECT_TRUE(store.childGroups().isEmpty()) << group.toStdString();
        EXPECT_EQ(store.value(ProfileRecord::kDisplayConnected).toString(), QStringLiteral("1"));
        store.endGroup();
        found << ProfileRecord::unescapeDeviceName(group);
    }
    found.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(ProfileRecord::escapeDeviceName(QStringLiteral("DELL U2410")), QStringLiteral("DELL U2410"));
}

TEST(ProfileRecordLayout, AnEmptyDisplayNameHasNoRecord)
{
    EXPECT_TRUE(ProfileRecord::displayGroupPath(QString()).isEmpty());
}

TEST(ProfileRecordLayout, UnescapeLeavesForeignPercentSequences)
{
    // "%2f" decodes to a slash but "%41" stays literal, so unescaping is not a general percent
    // decoding.
    EXPECT_EQ(ProfileRecord::unescapeDeviceName(QStringLiteral("a%41b%2f")), QStringLiteral("a%41b/"));
}

TEST(ProfileRecordLayout, FlagAndDateEncodings)
{
    EXPECT_EQ(ProfileRecord::flagText(true), QStringLiteral("1"));
    EXPECT_EQ(ProfileRecord::flagText(false), QStringLiteral("0"));
    // Anything but "1" reads as false, including the word "false" and the empty string, and so
    // does a null QVariant.
    for (const char* falseText : {"0", "", "false"})
        EXPECT_FALSE(ProfileRecord::flagValue(QString::fromLatin1(falseText))) << falseText;
    EXPECT_TRUE(ProfileRecord::flagValue(QStringLiteral("1")));
    EXPECT_FALSE(ProfileRecord::flagValue(QVariant()));

    const QDateTime created(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
    EXPECT_EQ(ProfileRecord::dateText(created), QStringLiteral("2026-03-04T05:06:07"));
    // dateText keeps whole seconds only, so the 890 ms are lost and the round trip gives the time
    // 890 ms earlier.
    EXPECT_EQ(ProfileRecord::dateValue(ProfileRecord::dateText(created)), created.addMSecs(-890));
    EXPECT_FALSE(ProfileRecord::dateValue(QStringLiteral("yesterday")).isValid());
}

TEST(ProfileRecordLayout, ReminderRule)
{
    const QDateTime now(QDate(2026, 12, 10), QTime(12, 0));
    for (const ReminderCases::Case& c : ReminderCases::kCases)
        EXPECT_EQ(ProfileRecord::isProfileDue(ReminderCases::created(c, now), c.days, now), c.due)
            << c.ageSeconds << " s old, " << c.days << " days";
    // Weeks become days at seven per week: 4 weeks give 28.
    EXPECT_EQ(ProfileRecord::reminderDaysForWeeks(4), 28);
}

TEST(MatrixListFile, NamesAndDefaults)
{
    using namespace MatrixListFile;
    EXPECT_EQ(matrixName(QString(), 9), QStringLiteral("Generic Type 9"));
    EXPECT_EQ(matrixName(QStringLiteral("OLED_A"), 9), QStringLiteral("OLED_A"));
    // defaultMatrixName derives the generic type from the display key alone: the two keys here
    // give types 9 and 3.
    EXPECT_EQ(defaultMatrixName(QStringLiteral("APP9C2B")), QStringLiteral("Generic Type 9"));
    EXPECT_EQ(defaultMatrixName(QStringLiteral("DEL4081")), QStringLiteral("Generic Type 3"));
    // Among these cases only "Generic Type 9" maps to calibration type 0; type 3 and a named
    // matrix both give 1.
    EXPECT_EQ(calibrationTypeForMatrix(QStringLiteral("Generic Type 9")), 0);
    EXPECT_EQ(calibrationTypeForMatrix(QStringLiteral("Generic Type 3")), 1);
    EXPECT_EQ(calibrationTypeForMatrix(QStringLiteral("OLED_A")), 1);
}

} // namespace
