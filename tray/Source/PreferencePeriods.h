// The periods that the tray's preferences offer: the re-profiling reminder
// and the ambient-light check interval, their labels and their stored forms.
#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

#include <utility>

inline namespace HuemaroTray {

// Every week, 2, 3 or 4 weeks.
enum DisplayProfileReminderPeriod : int {
    ReminderEveryWeek = 0,
    ReminderEvery2Weeks = 1,
    ReminderEvery3Weeks = 2,
    ReminderEvery4Weeks = 3
};

// 1, 5, 10, 30 or 60 minutes, or 24 hours.
enum AmbientLightReminderPeriod : int {
    AmbientEveryMinute = 0,
    AmbientEvery5Minutes = 1,
    AmbientEvery10Minutes = 2,
    AmbientEvery30Minutes = 3,
    AmbientEvery60Minutes = 4,
    AmbientEvery24Hours = 5
};

namespace PreferencePeriods {

// Translated labels by period: product 11 offers no "3 weeks". The ambient
// intervals' labels are the device layer's (AmbientMonitorIntervals.h).
QMap<int, QString> reminderPeriodLabels(int productId);

// "Reminder" days: 7, 14, 21 or 28 when on, -1 when off.
int reminderDays(bool enabled, DisplayProfileReminderPeriod period);
// Off with period 0 for anything but 7, 14, 21 and 28.
std::pair<bool, DisplayProfileReminderPeriod> reminderFromDays(int days);
// The measurement timer's period; 5 minutes for an unknown interval.
int ambientTimerPeriodMs(int interval);

} // namespace PreferencePeriods

} // namespace HuemaroTray

Q_DECLARE_METATYPE(DisplayProfileReminderPeriod)
Q_DECLARE_METATYPE(AmbientLightReminderPeriod)
