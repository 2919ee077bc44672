// Calibration-setting vocabularies.
#include "Common/CalibrationVocabularies.h"

#include <QCoreApplication>
#include <QMetaType>
#include <gtest/gtest.h>

namespace {

// Status codes 0 and 20 are expected to give an empty result around the texts of 4 and 19, and
// white point 6 lies beyond the known values.
TEST(CalibrationVocabularies, CodesHaveTheirTextsAndNothingElse)
{
    EXPECT_EQ(talx2CalibrationStatusText(4), QStringLiteral("Error restoring Backlight"));
    // Only the first 11 characters are compared, so the rest of the text for code 19 may change.
    EXPECT_EQ(talx2CalibrationStatusText(19)->left(11), QStringLiteral("Lid opened "));
    EXPECT_FALSE(talx2CalibrationStatusText(0));
    EXPECT_FALSE(talx2CalibrationStatusText(20));
    EXPECT_EQ(whitePointValueText(4), QStringLiteral("D65 (Photo)"));
    EXPECT_FALSE(whitePointValueText(6));
    EXPECT_EQ(gammaValueText(3), QStringLiteral("2.2 (Default)"));
}

TEST(CalibrationVocabularies, TheTypeNamesAreKnownOnceTheProgramStarted)
{
    // argc and argv are declared before the application, so they are destroyed after it, as
    // QCoreApplication requires.
    int argc = 1;
    char name[] = "tray";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    for (const char* type : {"Talx2CalibrationStatus", "WhitePointValues", "GammaValues"}) {
        const int id = QMetaType::type(type);
        // Each name must be registered as an alias of int, so create with a copy pointer yields a
        // new int holding 5.
        EXPECT_EQ(id, int(QMetaType::Int)) << type;
        const int code = 5;
        void* value = QMetaType::create(id, &code);
        EXPECT_EQ(*static_cast<int*>(value), code);
        QMetaType::destroy(id, value);
    }
}

TEST(CalibrationVocabularies, ReminderPeriodsFollowTheProduct)
{
    // The default labels cover periods 0, 1 and 3, while reminderPeriodLabelsFor(6) also offers
    // period 2.
    const QMap<int, QString> labels = reminderPeriodLabels();
    EXPECT_EQ(labels.keys(), (QList<int>{0, 1, 3}));
    EXPECT_EQ(labels.value(3), QStringLiteral("4 weeks"));
    EXPECT_EQ(reminderPeriodLabelsFor(6).keys(), (QList<int>{0, 1, 2, 3}));
}

} // namespace
