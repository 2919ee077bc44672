// This product's tray: one preferences model and dialog for all displays,
// the engine's displays for the reminder submenu, and one reminder period for
// every display, the top-level "Reminder" that the calibration program writes.
#pragma once

#include "Source/BrumoTrayApp.h"
#include "Source/EngineDisplays.h"

inline namespace HuemaroTray {

class HMBellunTrayApp : public BrumoTrayApp {
    Q_OBJECT
public:
    using BrumoTrayApp::BrumoTrayApp;

    QList<EngineDisplay> displayList() const { return displays; }

protected:
    void buildPreferenceModels() override;
    void updateReprofileStatus() override;
    int reminderPeriod(const QString& displayName) override;
    std::unique_ptr<BrumoNotification> createNotification() override;
    // The one model of all displays, with this tray's services.
    BrumoPreferencesModel* createPreferencesModel();
    // The model's dialog, without parent, with the tray's start icon.
    BrumoPreferencesView* createPreferencesView(BrumoPreferencesModel* model);

private:
    // The top-level "Reminder", 0 when absent.
    int commonReminderPeriod();

    QList<EngineDisplay> displays;
};

} // namespace HuemaroTray
