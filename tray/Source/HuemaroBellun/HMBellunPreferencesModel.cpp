/*
 * Maps this product's one reminder to the top-level settings key in days, reading it on load and
 * writing it on each change.
 */
#include "Source/HuemaroBellun/HMBellunPreferencesModel.h"

#include "ProfileRecordLayout.h"

#include <QSettings>

inline namespace HuemaroTray {

void HMBellunPreferencesModel::load()
{
    const auto [on, period] =
        PreferencePeriods::reminderFromDays(QSettings().value(QLatin1String(ProfileRecord::kReminder), -1).toInt());
    storeReminder(on, period);
}

void HMBellunPreferencesModel::reprofileReminderChanged(bool enabled, DisplayProfileReminderPeriod period)
{
    storeReminder(enabled, period);
    writeSettings(QString(),
                  {{QLatin1String(ProfileRecord::kReminder), PreferencePeriods::reminderDays(enabled, period)}});
}

} // namespace HuemaroTray
