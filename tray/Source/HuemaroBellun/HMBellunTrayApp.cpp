#include "Source/HuemaroBellun/HMBellunTrayApp.h"

#include "Source/BrumoPreferencesView.h"
#include "Source/HuemaroBellun/HMBellunBrumoNotification.h"
#include "Source/HuemaroBellun/HMBellunPreferencesModel.h"
#include "Common/ProductVariant.h"
#include "ProfileRecordLayout.h"

#include <QSettings>

inline namespace HuemaroTray {

std::unique_ptr<BrumoNotification> HMBellunTrayApp::createNotification()
{
    return std::make_unique<HMBellunBrumoNotification>();
}

void HMBellunTrayApp::buildPreferenceModels()
{
    displays = engineDisplays(trayLog);
    for (EngineDisplay& display : displays)
        display.name = displayNameOrDefault(display.name);
    auto* model =
        new HMBellunPreferencesModel(trayLog, appHelper, ambientSampleCount, ambientSource.get(), rebuildWorker);
    auto* view = new BrumoPreferencesView(model);
    view->setWindowIcon(trayIconAt(0));
    view->setDisplayIndex(0);
    addPreferencePair(model, view);
    view->setWindowTitle(ProductVariant::mainApplicationName());
    view->setReminderText(tr("Remind me to re-profile my display(s) every"));
}

int HMBellunTrayApp::commonReminderPeriod()
{
    return QSettings().value(QLatin1String(ProfileRecord::kReminder), 0).toInt();
}

int HMBellunTrayApp::reminderPeriod(const QString&)
{
    return commonReminderPeriod();
}

void HMBellunTrayApp::updateReprofileStatus()
{
    QStringList names;
    for (const EngineDisplay& display : qAsConst(displays))
        names.append(display.name);
    const int period = commonReminderPeriod();
    rebuildReminderMenu(names, [period](const QString&) { return period; });
}

} // namespace HuemaroTray
