// Ambient-light monitoring in the tray: the source of the variant, the
// "Ambient Monitoring" submenu, the pace of the measurements, the ambient
// balloon, and the bookkeeping of the profiles being rebuilt for a new
// light level on the worker thread.
#include "Source/BrumoTrayApp.h"

#include "Source/BrumoPreferencesModel.h"
#include "Source/BrumoPreferencesView.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "device/CAmbientLightAwareSensorManagerEvents.h"
#include "device/DeviceAmbientLightAwareSensorManagerEvents.h"
#include "Common/DisplayCreatorThread.h"
#include "LogLine.h"
#include "Common/ProductVariant.h"
#include "ProfileRecordLayout.h"
#include "ProfileRecordNames.h"
#include "ProfileRecordStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// Models report when they start and stop sampling and when the light has changed, and the worker
// reports each display it rebuilds; these reports fill three sets (measuring, rebuilding, changed)
// that drive the submenu. rebuildAmbientSettings is the common refresh: it checks that the source
// is ready, sets the rebuild entry from the rebuilding set and the diffuser's position, then
// regenerates the submenu from the stored display records. The submenu is built afresh on each
// refresh but swapped in only when its entries differ, and the rebuild entry is the one action
// kept across refreshes.
inline namespace HuemaroTray {

namespace {

// Half a second between samples while any model is measuring; each model that starts restarts the
// timer at this pace.
constexpr int kAmbientSampleMs = 500;
constexpr int kAmbientBalloonMs = 30000;

} // namespace

// The computer's own sensors win over the colorimeter, so a variant that qualifies for both gets
// the system source. The source is returned unstarted.
std::unique_ptr<IAmbientLightAwareSensorManagerEvents> BrumoTrayApp::createAmbientSource()
{
    if (ProductVariant::usesSystemAmbientSensors(appHelper->isVersionAtLeast61()))
        return std::make_unique<CAmbientLightAwareSensorManagerEvents>();
    if (ProductVariant::usesColorimeterAmbientSource(device))
        return std::make_unique<DeviceAmbientLightAwareSensorManagerEvents>(static_cast<MeasurementDevice>(device),
                                                                            product);
    return nullptr;
}

void BrumoTrayApp::startAmbientSource()
{
    ambientSource = createAmbientSource();
    if (ambientSource) {
        // The enabled hook runs before start, so what the product layer sets up is in place before
        // the source reports anything. Without a source, the actions, the submenu and the sampling
        // all return early.
        onAmbientEnabled();
        ambientSource->start();
    }
}

void BrumoTrayApp::createAmbientActions()
{
    if (!ambientSource)
        return;
    // Both entries are made for every variant with a source, but they are shown only for product 6
    // when the source finds sensors. The switch entry's data is false while monitoring is on;
    // disableAmbientLightMonitoring reads it to toggle.
    const bool shown = product == 6 && ambientSource->hasSensors();
    measureNowAction = new QAction(tr("&Measure Ambient Light Now..."), this);
    measureNowAction->setVisible(shown);
    connect(measureNowAction, &QAction::triggered, this, &BrumoTrayApp::onMeasureAmbientLightNow);
    ambientSwitchAction = new QAction(tr("&Disable Ambient Light..."), this);
    ambientSwitchAction->setData(false);
    ambientSwitchAction->setVisible(shown);
    connect(ambientSwitchAction, &QAction::triggered, this, &BrumoTrayApp::disableAmbientLightMonitoring);
}

bool BrumoTrayApp::isAmbientTimerActive() const
{
    return ambientTimer && ambientTimer->isActive();
}

bool BrumoTrayApp::updateAmbientAvailability()
{
    if (!ambientSource)
        return false;
    const bool ready = ambientSource->isSupported() && ambientSource->isReady();
    if (ready) {
        const QList<QAction*> entries = menu->actions();
        // The submenu belongs directly above the anchor entry, and it is reinserted only when it
        // is not already there: with the submenu at index 4 and the anchor at 5, nothing happens.
        if (entries.indexOf(ambientSubmenu->menuAction()) != entries.indexOf(anchorAction) - 1)
            menu->insertMenu(anchorAction, ambientSubmenu); // moves it when it is elsewhere
    } else {
        ambientSubmenu->hide();
        menu->removeAction(ambientSubmenu->menuAction());
        // Logs only on the change from ready to not ready, so a source that stays unavailable is
        // reported once rather than at each refresh.
        if (ambientWasReady)
            trayLog->error(HUEMARO_SOURCE_POSITION,
                           QStringLiteral("The ambient-light source is not ready; ambient monitoring waits for it."));
    }
    ambientWasReady = ready;
    for (BrumoPreferencesView* view : preferenceViews())
        view->setAmbientGroupEnabled(ready);
    return ready;
}

void BrumoTrayApp::rebuildAmbientSettings()
{
    // While the source is missing or not ready, nothing below runs, and the rebuild entry keeps
    // its last state.
    if (!updateAmbientAvailability())
        return;
    const bool inPosition = ambientSource->isInPosition();
    const QString text =
        inPosition ? tr("%1 Device Ready").arg(ProductVariant::deviceReadyName()) : tr("Diffuser in wrong position.");
    // Also makes the rebuild entry on first use, before the lines below set its state.
    updateAmbientMenu();
    // While any display is rebuilding, the entry is greyed and shows the busy text; otherwise it
    // works only with the diffuser in position.
    if (!rebuildingModels.isEmpty()) {
        rebuildAction->setEnabled(false);
        rebuildAction->setText(busyText);
    } else {
        rebuildAction->setEnabled(inPosition);
        rebuildAction->setText(rebuildText);
    }
    // Stores the status text and refreshes the submenu again so that it shows the new text, then
    // refreshes the reminder status.
    onAmbientMonitorMsgChanged(text);
}

void BrumoTrayApp::onDeviceStatusChanged()
{
    rebuildAmbientSettings();
}

void BrumoTrayApp::onAmbientMonitorMsgChanged(const QString& text)
{
    ambientStatusText = text;
    onMainAppFinished();
}

void BrumoTrayApp::onMainAppFinished()
{
    updateAmbientMenu();
    updateReprofileStatus();
}

void BrumoTrayApp::updateAmbientMenu()
{
    if (!ambientSubmenu)
        return; // before the menus exist
    QList<QAction*> entries;
    auto add = [this, &entries](const QString& text) {
        auto* entry = new QAction(text, this);
        entries.append(entry);
        return entry;
    };
    auto addSeparator = [this, &entries] {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        entries.append(separator);
    };
    // Reads the display records from the program's store; any problem the store meets goes to the
    // tray log.
    ProfileRecordStore store(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                             [this](const QString& problem) { trayLog->error(HUEMARO_SOURCE_POSITION, problem); });
    store.beginGroup(QLatin1String(ProfileRecord::kDevicesGroup));
    store.beginGroup(QLatin1String(ProfileRecord::kDisplaysGroup));
    const QString ubexa = ProfileRecord::displayTypeName(ProfileRecord::kDisplayTypeLcdUbexa);
    QList<QAction*> monitoringEntries;
    for (BrumoPreferencesModel* model : preferenceModels()) {
        // Each model is reloaded at each refresh, so its entry follows the stored monitoring
        // setting.
        model->load();
        const QString name = model->displayName();
        monitoringEntries.append(add(model->ambientMonitoringEnabled()
                                         ? tr("Ambient Monitoring Enabled for %1", "MenuItem").arg(name)
                                         : tr("Ambient Monitoring Disabled for %1", "MenuItem").arg(name)));
        // A display gets a profile-date line only when its record exists, it is connected and its
        // type is not ubexa; a recorded display that fails either test gets only its monitoring
        // entry.
        const bool recorded = store.childGroups().contains(ProfileRecord::escapeDeviceName(name));
        if (recorded) {
            store.beginGroup(ProfileRecord::escapeDeviceName(name));
            if (store.flag(QLatin1String(ProfileRecord::kDisplayConnected), false)
                && store.text(QLatin1String(ProfileRecord::kDisplayType)) != ubexa) {
                // An empty created date counts as a profile never created.
                if (!store.text(QLatin1String(ProfileRecord::kProfileCreatedDate)).isEmpty())
                    add(tr("Profile last updated at %1")
                            .arg(store.dateTime(QLatin1String(ProfileRecord::kProfileCreatedDate))
                                     .toString(Qt::TextDate)));
                else
                    add(tr("Profile never created"));
                addSeparator();
            }
            store.endGroup();
        } else {
            add(tr("Profile never created"));
        }
        addSeparator();
    }
    store.endAllGroups();
    if (!rebuildAction) {
        rebuildAction = new QAction(rebuildText, this);
        rebuildAction->setEnabled(false);
        connect(rebuildAction, &QAction::triggered, this, &BrumoTrayApp::reGenProfilingStatusAction);
    }
    // The rebuild entry is reused rather than made anew, so its connection and its enabled state
    // survive each refresh.
    entries.append(rebuildAction);
    add(ambientStatusText);
    const bool showDisabled = ProductVariant::showsAmbientMonitoringDisabled();
    // Every entry except separators and the rebuild entry is informational: it is disabled and
    // shown only where the variant shows disabled items. Tooltips are cleared on all of them
    // except the monitoring entries.
    for (QAction* entry : qAsConst(entries)) {
        if (entry->isSeparator() || entry == rebuildAction)
            continue;
        entry->setEnabled(false);
        entry->setVisible(showDisabled);
        if (!monitoringEntries.contains(entry))
            entry->setToolTip(QString());
    }

    const QList<QAction*> current = ambientSubmenu->actions();
    // When nothing changed, the fresh entries are discarded and the menu is left as it is; the
    // rebuild entry is skipped because the menu still holds it.
    if (sameMenuEntries(current, entries)) {
        for (QAction* entry : qAsConst(entries))
            if (entry != rebuildAction)
                delete entry;
        return;
    }
    ambientSubmenu->clear(); // removes the entries from the menu only
    // The old entries belong to this object, so they are deleted here once the menu has dropped
    // them; the rebuild entry goes straight back in.
    for (QAction* entry : current)
        if (entry != rebuildAction)
            delete entry;
    ambientSubmenu->addActions(entries);
}

void BrumoTrayApp::onMeasureAmbientLightNow()
{
    // Samples only for device type 7 and only while no sample is pending. The flag is set by the
    // colorimeter's start signal and cleared on receipt, which keeps the 500 ms timer from
    // stacking requests.
    if (ambientSource && device == 7 && !ambientMeasuring)
        ambientSource->measure();
}

void BrumoTrayApp::onMeasurementStarted()
{
    ambientMeasuring = true;
}

void BrumoTrayApp::onReceiveMeasurement()
{
    ambientMeasuring = false;
}

void BrumoTrayApp::onModelStartedMeasurement(BrumoPreferencesModel* model)
{
    // Held in a set, so a model that starts twice counts once; the timer restarts on each start.
    measuringModels.insert(model);
    ambientTimer->start(kAmbientSampleMs);
}

void BrumoTrayApp::onModelFinishedMeasuring(BrumoPreferencesModel* model)
{
    measuringModels.remove(model);
    // The timer runs until the last measuring model finishes: with two models measuring, the first
    // to finish leaves it running. Clearing the pending flag at the end also drops a sample whose
    // reply never came.
    if (!measuringModels.isEmpty())
        return;
    ambientTimer->stop();
    ambientMeasuring = false;
    rebuildAmbientSettings();
}

void BrumoTrayApp::onAmbientChanged(BrumoPreferencesModel* model)
{
    ambientChangedModels.insert(model);
    // The model is recorded either way for the balloon's rebuild, but the balloon appears only
    // while the hide-messages entry is visible and after the initial check.
    if (hideMessagesAction->isVisible() && initialCheckDone)
        showAmbientChangeMessage();
    updateAmbientMenu();
    updateReprofileStatus();
}

void BrumoTrayApp::showAmbientChangeMessage()
{
    ambientMessageShown = true;
    // The balloon is informational while the status is current and critical otherwise.
    showBalloon(attentionTitle(),
                tr("%1 has detected a change in your ambient lighting. Click this message to update your profile "
                   "now.",
                   "MenuItem")
                    .arg(ProductVariant::mainApplicationName()),
                currentStatus == kStatusCurrent ? QSystemTrayIcon::Information : QSystemTrayIcon::Critical,
                kAmbientBalloonMs);
}

void BrumoTrayApp::reGenProfilingStatusAction()
{
    // Ignores a trigger that arrives while the entry is disabled, for example during a rebuild.
    if (!rebuildAction || !rebuildAction->isEnabled())
        return;
    // Only the display at index 0 samples the light, because onReProfileAll rebuilds every display
    // for one level. All models are marked rebuilding at once, which greys the entry until the
    // worker has finished each of them.
    for (BrumoPreferencesModel* model : preferenceModels()) {
        if (model->displayIndex() == 0)
            model->measureAmbientLightNow();
        rebuildingModels.insert(model);
    }
    rebuildAmbientSettings();
}

void BrumoTrayApp::reGenProfileSysTrayAction()
{
    // Only the models that saw a change sample the light and are marked rebuilding.
    for (BrumoPreferencesModel* model : qAsConst(ambientChangedModels)) {
        model->onMeasureAmbientLightOnTimer();
        rebuildingModels.insert(model);
    }
    rebuildAmbientSettings();
}

void BrumoTrayApp::onReProfileAll(double lux)
{
    // Without the profile rebuilder there is no rebuild, for example after stopWorkerThread has
    // cleared it.
    if (!rebuildWorker)
        return;
    // Collected in a set, so models that share a display index are rebuilt once.
    QSet<int> displays;
    for (BrumoPreferencesModel* model : preferenceModels())
        displays.insert(model->displayIndex());
    rebuildWorker->startWithAmbient(lux, displays);
}

void BrumoTrayApp::onUpdatedProfileWithAmbientStarted(int displayIndex)
{
    for (BrumoPreferencesModel* model : preferenceModels())
        if (model->displayIndex() == displayIndex)
            rebuildingModels.insert(model);
    rebuildAmbientSettings();
    checkDisplayRecords();
}

void BrumoTrayApp::onUpdatedProfileWithAmbientFinished(bool success, int displayIndex)
{
    for (BrumoPreferencesModel* model : preferenceModels()) {
        if (model->displayIndex() != displayIndex)
            continue;
        // Only a successful rebuild stamps the record's date. A failure still ends the busy state,
        // and once the rebuilding set is empty the refresh restores the entry.
        if (success)
            onProfileRegenerated(model);
        rebuildingModels.remove(model);
    }
    rebuildAmbientSettings();
    checkDisplayRecords();
}

void BrumoTrayApp::onProfileRegenerated(BrumoPreferencesModel* model)
{
    ProfileRecordStore store(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                             [this](const QString& problem) { trayLog->error(HUEMARO_SOURCE_POSITION, problem); });
    store.beginGroup(QLatin1String(ProfileRecord::kDevicesGroup));
    store.beginGroup(QLatin1String(ProfileRecord::kDisplaysGroup));
    const QString group = ProfileRecord::escapeDeviceName(model->displayName());
    // Only an existing display record gets the new date; no record is created here.
    if (store.childGroups().contains(group)) {
        store.beginGroup(group);
        store.setDateTime(QLatin1String(ProfileRecord::kProfileCreatedDate), QDateTime::currentDateTime());
    }
    store.endAllGroups();
    // Written out at once, so the display check that follows reads the new date.
    store.sync();
    onCheckDisplays();
}

void BrumoTrayApp::disableAmbientLightMonitoring()
{
    if (!ambientSwitchAction)
        return;
    // Data true means monitoring is off, so a trigger turns it back on; otherwise the trigger
    // turns it off. The text always names the next action, and the measure entry shows only while
    // monitoring is on.
    if (ambientSwitchAction->data().toBool()) {
        ambientSwitchAction->setData(false);
        ambientSwitchAction->setText(tr("&Disable Ambient Light..."));
        measureNowAction->setVisible(true);
        onAmbientEnabled();
    } else {
        ambientSwitchAction->setData(true);
        ambientSwitchAction->setText(tr("&Enable Ambient Light..."));
        measureNowAction->setVisible(false);
        onAmbientDisabled();
    }
}

} // namespace HuemaroTray
