// The preference dialogs: one model and one view per display of the engine,
// wired so that the first view's OK and Cancel apply to every view.
#include "Source/BrumoTrayApp.h"

#include "Source/BrumoPreferencesModel.h"
#include "Source/BrumoPreferencesView.h"
#include "Source/EngineDisplays.h"
#include "Common/ProductVariant.h"

inline namespace HuemaroTray {

// Makes one model and view pair for each display the engine reports, in the engine's order, and
// uses that position as the view's display index. The model gets the view's title rather than the
// raw name, so an unnamed display carries the generated name in both.
void BrumoTrayApp::buildPreferenceModels()
{
    const QList<EngineDisplay> displays = engineDisplays(trayLog);
    for (int i = 0; i < displays.size(); ++i) {
        auto* model =
            new BrumoPreferencesModel(trayLog, appHelper, ambientSampleCount, ambientSource.get(), rebuildWorker);
        auto* view = new BrumoPreferencesView(model);
        view->setWindowIcon(trayIconAt(0));
        view->setDisplayIndex(i);
        addPreferencePair(model, view);
        view->setWindowTitle(displayNameOrDefault(displays[i].name));
        model->setDisplay(view->windowTitle(), displays[i].id);
    }
}

// Ties each model and view together in both directions and routes the ambient and measuring
// signals to the tray.
void BrumoTrayApp::addPreferencePair(BrumoPreferencesModel* model, BrumoPreferencesView* view)
{
    models.append(model);
    views.append(view);
    connect(model, &BrumoPreferencesModel::sgSettingsChanged, view, &BrumoPreferencesView::onModelChanged);
    connect(view, &BrumoPreferencesView::sgReprofileReminderAccepted, model,
            &BrumoPreferencesModel::reprofileReminderChanged);
    connect(view, &BrumoPreferencesView::sgAmbientLightMonitoringChanged, model,
            &BrumoPreferencesModel::ambientLightMonitoringChanged);
    connect(model, &BrumoPreferencesModel::sgAmbientChanged, this, &BrumoTrayApp::onAmbientChanged);
    connect(model, &BrumoPreferencesModel::sgModelFinishedMeasuring, this, &BrumoTrayApp::onModelFinishedMeasuring);
    connect(model, &BrumoPreferencesModel::sgAmbientMeasurementRequest, this, &BrumoTrayApp::onModelStartedMeasurement);
    // The first view carries OK and Cancel, so it answers for all of them.
    if (views.size() == 1) {
        connect(view, &QDialog::accepted, this, &BrumoTrayApp::saveViewState);
        connect(view, &QDialog::rejected, this, &BrumoTrayApp::dismissViews);
        connect(model, &BrumoPreferencesModel::sgReProfileAll, this, &BrumoTrayApp::onReProfileAll);
    }
}

QString BrumoTrayApp::displayNameOrDefault(const QString& name)
{
    if (!name.isEmpty())
        return name;
    // The counter is raised before use, so the first unnamed display gets the number 1 and the
    // second gets 2.
    return ProductVariant::displayNameFormat().arg(++unnamedDisplayCounter);
}

void BrumoTrayApp::launchPreferences()
{
    for (BrumoPreferencesView* view : qAsConst(views))
        view->showOnDisplay();
}

// After every view has accepted, both submenus are rebuilt so the menus reflect the stored values
// at once.
void BrumoTrayApp::saveViewState()
{
    for (BrumoPreferencesView* view : qAsConst(views))
        view->onAllAccepted();
    updateAmbientMenu();
    updateReprofileStatus();
}

void BrumoTrayApp::dismissViews()
{
    for (BrumoPreferencesView* view : qAsConst(views))
        view->onAllRejected();
}

} // namespace HuemaroTray
