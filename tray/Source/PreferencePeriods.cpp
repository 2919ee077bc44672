/*
 * Converts the tray's period enums into labels, stored day counts and timer milliseconds.
 * reminderDays and reminderFromDays invert each other for the four reminder periods:
 * ReminderEvery2Weeks becomes 14 and 14 becomes on with ReminderEvery2Weeks. A stored -1, or any
 * other count, reads as off.
 */
#include "Source/PreferencePeriods.h"

#include <QCoreApplication>

inline namespace HuemaroTray {

namespace PreferencePeriods {

namespace {

QString translated(const char* text)
{
    // The "PreferencePeriods" context must match the translation files' context for these labels
    // to be found.
    return QCoreApplication::translate("PreferencePeriods", text);
}

} // namespace

QMap<int, QString> reminderPeriodLabels(int productId)
{
    QMap<int, QString> labels;
    labels.insert(ReminderEveryWeek, translated("week"));
    labels.insert(ReminderEvery2Weeks, translated("2 weeks"));
    // Product 11 is kHuemaroBellun; its map then has the keys 0, 1 and 3 only, so the keys are not
    // contiguous.
    if (productId != 11)
        labels.insert(ReminderEvery3Weeks, translated("3 weeks"));
    labels.insert(ReminderEvery4Weeks, translated("4 weeks"));
    return labels;
}

int reminderDays(bool enabled, DisplayProfileReminderPeriod period)
{
    if (!enabled)
        return -1;
    switch (period) {
    case ReminderEvery2Weeks:
        return 14;
    case ReminderEvery3Weeks:
        return 21;
    case ReminderEvery4Weeks:
        return 28;
    default:
        // ReminderEveryWeek and any out-of-range enum value both map to 7.
        return 7;
    }
}

std::pair<bool, DisplayProfileReminderPeriod> reminderFromDays(int days)
{
    switch (days) {
    case 7:
        return {true, ReminderEveryWeek};
    case 14:
        return {true, ReminderEvery2Weeks};
    case 21:
        return {true, ReminderEvery3Weeks};
    case 28:
        return {true, ReminderEvery4Weeks};
    default:
        // When off, the period is a placeholder and carries no stored choice.
        return {false, ReminderEveryWeek};
    }
}

int ambientTimerPeriodMs(int interval)
{
    switch (interval) {
    case AmbientEveryMinute:
        return 60000;
    case AmbientEvery10Minutes:
        return 600000;
    case AmbientEvery30Minutes:
        return 1800000;
    case AmbientEvery60Minutes:
        return 3600000;
    case AmbientEvery24Hours:
        return 86400000;
    default:
        // AmbientEvery5Minutes has no case of its own and lands here, as does any unknown value:
        // 300000 ms.
        return 300000;
    }
}

} // namespace PreferencePeriods

} // namespace HuemaroTray
