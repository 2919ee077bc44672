// The tray's pure rules: the product chosen from the program's file name and
// what each product names, the power event codes that reload the curves, the
// reminder rule and texts, the preference periods and the ambient average.
#include "Source/BrumoPreferencesModel.h"
#include "Source/BrumoTrayApp.h"
#include "Source/PowerBroadcast.h"
#include "Source/PreferencePeriods.h"
#include "Source/ProductChoice.h"
#include "ReminderCases.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductChoice, TheFirstKeyInTheFileNameWins)
{
    struct Case {
        const char* programName;
        int productId;
        int deviceType;
    };
    // Order matters where one key contains another: "...Tray Display" still gives product 11, and
    // "VuProfilerD2TarvelEdition" gives 10 rather than the 9 of "VuProfiler".
    const Case cases[] = {
        {"Huemaro Bellun Tray", 11, -1},
        {"Huemaro Bellun Tray Display", 11, -1}, // before "Display"
        {"HuemaroDisplayTray", 8, 7},
        {"VuProfilerD2TarvelEdition", 10, 1}, // before "VuProfiler"
        {"VuProfilerTray", 9, 7},
        {"PhotoDesign", 3, 0},
        {"Velarin", 4, 1},
        {"Spectrum", 7, 0},
        {"VuCorsanTray", 5, 4},
    };
    for (const Case& c : cases) {
        const auto variant = ProductChoice::variantForProgramName(QLatin1String(c.programName));
        ASSERT_TRUE(variant) << c.programName;
        EXPECT_EQ(variant->productId, c.productId) << c.programName;
        EXPECT_EQ(variant->deviceType, c.deviceType) << c.programName;
    }
    // Matching is case-sensitive and needs the whole key: the lowercase name, the name without
    // "Tray", an empty name and this test binary's name all give no variant.
    for (const char* unknown : {"", "huemaro bellun tray", "Huemaro Bellun", "tray_rules_test"})
        EXPECT_FALSE(ProductChoice::variantForProgramName(QLatin1String(unknown))) << unknown;
}

TEST(ProductChoice, NamesVersionsIconsAndProgramsOfAProduct)
{
    EXPECT_EQ(ProductChoice::applicationName(11), QStringLiteral("HuemaroBellun"));
    EXPECT_EQ(ProductChoice::organisationName(11), QStringLiteral("Calvora"));
    EXPECT_EQ(ProductChoice::organisationName(7), QStringLiteral("Dorvane"));
    EXPECT_EQ(ProductChoice::applicationName(0), QStringLiteral("ouch"));
    EXPECT_EQ(ProductChoice::productVersionText(11), QStringLiteral("1.0.0"));
    EXPECT_EQ(ProductChoice::productVersionText(8), QStringLiteral("1.0.2"));
    EXPECT_EQ(ProductChoice::productVersionText(4), QStringLiteral("2.0.0"));
    EXPECT_EQ(ProductChoice::productVersionText(1), QStringLiteral("1.4.0"));
    // Product 11 has four icon files, and the last two are the same file.
    EXPECT_EQ(ProductChoice::trayIconFiles(11),
              QStringList({"/Blackhuemaro.png", "/Greenhuemaro.png", "/Redhuemaro.png", "/Redhuemaro.png"}));
    EXPECT_EQ(ProductChoice::trayIconFiles(4).first(), QStringLiteral("/Greenvelarin.png"));
    EXPECT_STREQ(ProductChoice::attentionTitle(11), "Huemaro: Attention Required");
    EXPECT_STREQ(ProductChoice::attentionTitle(10), "VuProfilerD2TarvelEdition: Attention Required");
    EXPECT_EQ(ProductChoice::displayCalibrationProgram(11), QStringLiteral("Huemaro Bellun"));
    // Product 0 names no calibration program, and product 11 no palettes program.
    EXPECT_TRUE(ProductChoice::displayCalibrationProgram(0).isEmpty());
    EXPECT_EQ(ProductChoice::palettesProgram(5), QStringLiteral("../OemVarnel"));
    EXPECT_TRUE(ProductChoice::palettesProgram(11).isEmpty());
}

TEST(PowerBroadcast, OnlySuspendQueriesAndNoticesLeaveTheCurvesAlone)
{
    // These codes leave the curves alone, and every code in the next list reloads them. The named
    // constants are checked the same way.
    for (int code : {0, 1, 4, 5, 21})
        EXPECT_FALSE(PowerBroadcast::reloadsCurves(code)) << code;
    for (int code : {2, 3, 6, 7, 8, 10, 18, 20, 22, 0x8013})
        EXPECT_TRUE(PowerBroadcast::reloadsCurves(code)) << code;
    EXPECT_TRUE(PowerBroadcast::reloadsCurves(PowerBroadcast::kResumeAutomatic));
    EXPECT_FALSE(PowerBroadcast::reloadsCurves(PowerBroadcast::kSuspendNotice));
}

// The same cases drive the manager's due list in the record tests, so the tray icon state and the
// due list follow one rule.
TEST(Reminder, TheStateFollowsTheOneRule)
{
    // Each case's creation time is derived from "now", so the current clock gives the same ages.
    const QDateTime now = QDateTime::currentDateTime();
    for (const ReminderCases::Case& c : ReminderCases::kCases)
        EXPECT_EQ(BrumoTrayApp::reprofileState(ReminderCases::created(c, now), c.days, now),
                  c.due ? BrumoTrayApp::kStatusAttention : BrumoTrayApp::kStatusCurrent)
            << c.ageSeconds << " s old, period " << c.days;
}

TEST(Reminder, TextsByTheNumberOfDueDisplays)
{
    QString shortText;
    QString longText;
    // An empty list gives the never-profiled texts. The long text then joins its sentences with
    // two spaces, the others with one.
    BrumoTrayApp::reprofileTexts({}, &shortText, &longText);
    EXPECT_EQ(shortText, QStringLiteral("Your display has never been profiled by Calvora."));
    EXPECT_EQ(longText, QStringLiteral("Your display has never been profiled by Calvora.  Click this message to "
                                       "launch the application and profile now."));
    // One to four names are joined with commas and a final "and". Six names fall back to "Some
    // displays".
    BrumoTrayApp::reprofileTexts({"A"}, &shortText, &longText);
    EXPECT_EQ(shortText, QStringLiteral("A needs to be re-profiled."));
    EXPECT_EQ(longText, QStringLiteral("A needs to be re-profiled. Click this message to launch the application "
                                       "and re-profile now."));
    BrumoTrayApp::reprofileTexts({"A", "B"}, &shortText, &longText);
    EXPECT_EQ(shortText, QStringLiteral("A and B need to be re-profiled."));
    BrumoTrayApp::reprofileTexts({"A", "B", "C"}, &shortText, &longText);
    EXPECT_EQ(shortText, QStringLiteral("A, B and C need to be re-profiled."));
    BrumoTrayApp::reprofileTexts({"A", "B", "C", "D"}, &shortText, &longText);
    EXPECT_EQ(shortText, QStringLiteral("A, B, C and D need to be re-profiled."));
    EXPECT_EQ(longText, QStringLiteral("A, B, C and D need to be re-profiled. Click this message to launch the "
                                       "application and re-profile now."));
    BrumoTrayApp::reprofileTexts({"A", "B", "C", "D", "E", "F"}, &shortText, &longText);
    EXPECT_EQ(shortText, QStringLiteral("Some displays need to be re-profiled."));
    EXPECT_EQ(longText, QStringLiteral("Some displays need to be re-profiled. Click this message to launch the "
                                       "application and re-profile now."));
}

TEST(PreferencePeriods, ReminderDaysBothWays)
{
    using PreferencePeriods::reminderDays;
    using PreferencePeriods::reminderFromDays;
    // An enabled reminder maps each period to 7, 14, 21 or 28 days. An unknown period gives 7, and
    // a disabled one gives -1.
    EXPECT_EQ(reminderDays(true, ReminderEveryWeek), 7);
    EXPECT_EQ(reminderDays(true, ReminderEvery2Weeks), 14);
    EXPECT_EQ(reminderDays(true, ReminderEvery3Weeks), 21);
    EXPECT_EQ(reminderDays(true, ReminderEvery4Weeks), 28);
    EXPECT_EQ(reminderDays(true, static_cast<DisplayProfileReminderPeriod>(9)), 7);
    EXPECT_EQ(reminderDays(false, ReminderEvery4Weeks), -1);
    // The day counts survive a round trip through reminderFromDays(). Any other count reports
    // false with a weekly period.
    for (int days : {7, 14, 21, 28})
        EXPECT_EQ(reminderDays(true, reminderFromDays(days).second), days);
    for (int days : {0, -1, 6, 30}) {
        EXPECT_FALSE(reminderFromDays(days).first) << days;
        EXPECT_EQ(reminderFromDays(days).second, ReminderEveryWeek) << days;
    }
}

TEST(PreferencePeriods, LabelsOfEachProductAndTimerPeriods)
{
    // Product 11 offers three labels with no three-week entry, while product 8 has keys 0 to 3.
    EXPECT_EQ(PreferencePeriods::reminderPeriodLabels(11).values(), QStringList({"week", "2 weeks", "4 weeks"}));
    EXPECT_EQ(PreferencePeriods::reminderPeriodLabels(8).keys(), QList<int>({0, 1, 2, 3}));
    // Known periods give their length in milliseconds; an unknown value such as 42 falls back to
    // 300000.
    EXPECT_EQ(PreferencePeriods::ambientTimerPeriodMs(AmbientEveryMinute), 60000);
    EXPECT_EQ(PreferencePeriods::ambientTimerPeriodMs(AmbientEvery24Hours), 86400000);
    EXPECT_EQ(PreferencePeriods::ambientTimerPeriodMs(42), 300000);
}

TEST(AmbientAverage, TheExtremesOfARunAreLeftOut)
{
    QList<float> samples = {100.7f, 120.0f, 95.5f};
    for (int i = 0; i < 7; ++i)
        samples.append(100.0f);
    EXPECT_NEAR(BrumoPreferencesModel::averageAmbient(samples, 10), 100.15, 1e-4);
    // Two samples give their plain mean, 15. Of 12000, 15000 and 13000 only 13000 remains once the
    // extremes are dropped.
    EXPECT_DOUBLE_EQ(BrumoPreferencesModel::averageAmbient({10.0f, 20.0f}, 2), 15.0);
    // Runs above any fixed starting bound are trimmed as well.
    EXPECT_DOUBLE_EQ(BrumoPreferencesModel::averageAmbient({12000.0f, 15000.0f, 13000.0f}, 3), 13000.0);
}

} // namespace
