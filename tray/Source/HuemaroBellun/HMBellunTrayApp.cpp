/*
 * Sets up this product's tray with one preferences model and one dialog for every display, and one
 * reminder period that all displays share. buildPreferenceModels fetches the engine's displays,
 * replaces each name with displayNameOrDefault's result, and creates the model and view pair.
 * updateReprofileStatus later builds the reminder submenu from those stored names. reminderPeriod
 * ignores the display name and returns the common stored period.
 */
#include "Source/HuemaroBellun/HMBellunTrayApp.h"

#include "Source/BrumoPreferencesView.h"
#include "Source/HuemaroBellun/HMBellunBrumoNotification.h"
#include "Source/HuemaroBellun/HMBellunPreferencesModel.h"
#include "Common/ProductVariant.h"
#include "ProfileRecordLayout.h"

inline namespace HuemaroTray {

std::unique_ptr<BrumoNotification> HMBellunTrayApp::createNotification()
{
    return std::make_unique<HMBellunBrumoNotification>();
}

void HMBellunTrayApp::buildPreferenceModels()
{
    // updateReprofileStatus reads this list for the submenu; an engine failure leaves it empty, so
    // the submenu gets no names.
    displays = engineDisplays(trayLog);
    for (EngineDisplay& display : displays)
        display.name = displayNameOrDefault(display.name);
    BrumoPreferencesModel* model = createPreferencesModel();
    BrumoPreferencesView* view = createPreferencesView(model);
    // The single dialog covers all displays, so it stays at index 0.
    view->setDisplayIndex(0);
    addPreferencePair(model, view);
    view->setWindowTitle(ProductVariant::mainApplicationName());
    view->setReminderText(tr("Remind me to re-profile my display(s) every"));
}

BrumoPreferencesModel* HMBellunTrayApp::createPreferencesModel()
{
    return new HMBellunPreferencesModel(trayLog, appHelper, ambientSampleCount, ambientSource.get(), rebuildWorker);
}

BrumoPreferencesView* HMBellunTrayApp::createPreferencesView(BrumoPreferencesModel* model)
{
    auto* view = new BrumoPreferencesView(model);
    view->setWindowIcon(trayIconAt(0));
    return view;
}

int HMBellunTrayApp::commonReminderPeriod()
{
    // The empty display name selects the top-level key rather than a per-display one.
    return storedReminder(QString(), 0);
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
    // The period is read once and captured, so every display name in the menu gets the same value.
    rebuildReminderMenu(names, [period](const QString&) { return period; });
}

} // namespace HuemaroTray
