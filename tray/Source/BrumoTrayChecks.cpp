// The display checks: once after the start delay, then every minute. Each
// reads the display records, colours the icon, sets the tooltip, rebuilds the
// reminder submenu and, at most once per re-check interval, shows the
// re-profiling balloon.
#include "Source/BrumoTrayApp.h"

#include "Source/BrumoPreferencesModel.h"
#include "Common/AppDataFolders.h"
#include "Common/BrumoTrayLogger.h"
#include "LogLine.h"
#include "Source/ProductChoice.h"
#include "Common/ProductVariant.h"
#include "ProfileRecordLayout.h"
#include "ProfileRecordNames.h"
#include "ProfileRecordStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>

inline namespace HuemaroTray {

namespace {

// Period of the repeating check timer, which onInitialCheck starts once the first check has run:
// 60000 ms is one minute.
constexpr int kCheckIntervalMs = 60000;
// Fallback for the MenuCheckIntervall setting, in seconds. onInitialCheck multiplies it by 1000,
// so 14400 becomes 14,400,000 ms, or four hours between balloons.
constexpr int kDefaultRecheckSeconds = 14400;
// Timeout that showReprofileMessage passes to showBalloon: 15 seconds.
constexpr int kBalloonMs = 15000;
// How long a balloon waits for the tray host to take the icon in.
constexpr int kIconPlacementPollMs = 200;
// Number of retries showBalloon makes before it stops waiting: 50 polls of 200 ms allow at most 10
// seconds.
constexpr int kIconPlacementPolls = 50;

// A stored true leaves the show entry visible and the hide entry hidden. onCheckDisplays shows
// balloons only while the hide entry is visible. An absent value reads as false.
const QString kShowMessagesKey = QStringLiteral("MenuIconShowReProfilingMessage");

// The workflow file of the maker's other display products, which can force
// the balloons off.
QString workflowFilePath()
{
    // Read only by reProfilingStatusAction, and only when the file exists.
    return appDataFoldersInstance()->commonMakerFolder() + QStringLiteral("VuProfiler/CVVuG2WorkflowSettings.ini");
}

} // namespace

// Turns ProfileRecord::isProfileDue into one of the two icon states. The profile was created at
// created and has a period of days; due gives kStatusAttention and anything else gives
// kStatusCurrent.
int BrumoTrayApp::reprofileState(const QDateTime& created, int days, const QDateTime& now)
{
    return ProfileRecord::isProfileDue(created, days, now) ? kStatusAttention : kStatusCurrent;
}

// Runs once. Stopping firstCheckTimer keeps it from firing again. Setting initialCheckDone, and
// nextReminder to now, lets this very first check show a balloon. The minute timer starts only
// after this check has run.
void BrumoTrayApp::onInitialCheck()
{
    firstCheckTimer->stop();
    initialCheckDone = true;
    // The setting is in seconds. A value that is not a number reads as 0 through toInt, which
    // leaves no gap between balloons.
    recheckIntervalMs = QSettings().value(QStringLiteral("MenuCheckIntervall"), kDefaultRecheckSeconds).toInt() * 1000;
    nextReminder = QDateTime::currentDateTime();
    onCheckDisplays();
    checkTimer->start(kCheckIntervalMs);
}

// checkDisplayRecords must run first, because it refills due and currentStatus, which
// updateTrayIcon and showReprofileMessage read. A balloon needs four things: a display due, the
// hide entry visible, the initial check done, and the reminder time reached.
void BrumoTrayApp::onCheckDisplays()
{
    const bool allCurrent = checkDisplayRecords();
    updateTrayIcon();
    const QDateTime now = QDateTime::currentDateTime();
    if (!allCurrent && hideMessagesAction->isVisible() && initialCheckDone && now >= nextReminder) {
        // The next reminder time is set before the balloon shows, so a display that stays due gets
        // at most one balloon per interval. With the default four hours and a check each minute,
        // roughly the next 239 checks pass without one.
        nextReminder = now.addMSecs(recheckIntervalMs);
        showReprofileMessage();
    }
    // Both submenus are rebuilt on every check, whether or not a balloon showed.
    updateAmbientMenu();
    updateReprofileStatus();
}

// Recomputes currentStatus, due and displayRecordCount from the stored display records under the
// Devices and Displays groups. Only connected displays whose type is not the LcdUbexa type are
// judged. Each one that is due adds its unescaped name to due and sets attention. Returns true
// only when nothing is due and the status stayed current.
bool BrumoTrayApp::checkDisplayRecords()
{
    currentStatus = kStatusCurrent;
    due.clear();
    ProfileRecordStore store(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                             [this](const QString& problem) { reportStoreProblem(problem); });
    store.beginGroup(QLatin1String(ProfileRecord::kDevicesGroup));
    store.beginGroup(QLatin1String(ProfileRecord::kDisplaysGroup));
    const QStringList groups = store.childGroups();
    // Counts every record, connected or not and of any type. updateTrayIcon uses it only to choose
    // between the profiled text and an empty status line.
    displayRecordCount = groups.size();
    const QString ubexa = ProfileRecord::displayTypeName(ProfileRecord::kDisplayTypeLcdUbexa);
    const QDateTime now = QDateTime::currentDateTime();
    bool connectedDisplay = false;
    for (const QString& group : groups) {
        store.beginGroup(group);
        if (store.flag(QLatin1String(ProfileRecord::kDisplayConnected), false)
            && store.text(QLatin1String(ProfileRecord::kDisplayType)) != ubexa) {
            connectedDisplay = true;
            // Record groups are escaped device names. The unescaped name is the one reminderPeriod
            // looks up and the one the messages show.
            const QString name = ProfileRecord::unescapeDeviceName(group);
            const QDateTime created = store.dateTime(QLatin1String(ProfileRecord::kProfileCreatedDate));
            // With no stored reminder the period is 28 days, taken from reminderPeriod.
            if (reprofileState(created, reminderPeriod(name), now) == kStatusAttention) {
                currentStatus = kStatusAttention;
                due.append(name);
            }
        }
        store.endGroup();
    }
    store.endAllGroups();
    for (BrumoPreferencesModel* model : qAsConst(models))
        model->load();
    // For Velarin, the icon shows only while a judged display is connected, and having no
    // connected display leaves the status current. Every other product turns no connected display
    // into attention with an empty due list, which reprofileTexts words as never profiled.
    if (product == ProductChoice::kVelarin)
        systemTrayIcon->setVisible(connectedDisplay);
    else if (!connectedDisplay)
        currentStatus = kStatusAttention;
    // due is filled only together with attention, so this is false exactly when the status is
    // attention.
    return due.isEmpty() && currentStatus == kStatusCurrent;
}

// Shows the icon for currentStatus and fills the tooltip, and the status line where it exists.
// statusLineAction is created only for products that are not display-profiling ones, hence the
// null checks.
void BrumoTrayApp::updateTrayIcon()
{
    setShownIcon(currentStatus);
    // The attention texts come from due. An empty due, meaning no connected display, gives the
    // never-profiled wording.
    if (currentStatus != kStatusCurrent) {
        QString shortText;
        QString longText;
        reprofileTexts(due, &shortText, &longText);
        if (statusLineAction)
            statusLineAction->setText(shortText);
        systemTrayIcon->setToolTip(longText);
        return;
    }
    // When the status is current, the status line reads as profiled only if at least one display
    // record exists, and stays empty otherwise.
    if (statusLineAction)
        statusLineAction->setText(displayRecordCount > 0 ? tr("Your display has been profiled.", "MenuItem msg")
                                                         : QString());
    systemTrayIcon->setToolTip(QString());
}

// Chooses the wording by how many names are due. Zero gives the never-profiled text, one to four
// names every display, and five or more fall back to a general text. shortText is for the status
// line, longText for the tooltip and the balloon. For example, {A, B} gives "A and B need to be
// re-profiled."
void BrumoTrayApp::reprofileTexts(const QStringList& names, QString* shortText, QString* longText)
{
    switch (names.size()) {
    case 0:
        *shortText = tr("Your display has never been profiled by Calvora.", "MenuItem msg");
        *longText = tr("Your display has never been profiled by Calvora.  Click this message to launch the "
                       "application and profile now.",
                       "MenuItem");
        return;
    case 1:
        *shortText = tr("%1 needs to be re-profiled.", "MenuItem msg with devicename").arg(names[0]);
        *longText = tr("%1 needs to be re-profiled. Click this message to launch the application and re-profile now.",
                       "BallonMessage with devicename")
                        .arg(names[0]);
        return;
    case 2:
        *shortText = tr("%1 and %2 need to be re-profiled.", "MenuItem msg with devicenames").arg(names[0], names[1]);
        *longText = tr("%1 and %2 need to be re-profiled. Click this message to launch the application and "
                       "re-profile now.",
                       "BallonMessage with devicenames")
                        .arg(names[0], names[1]);
        return;
    case 3:
        *shortText = tr("%1, %2 and %3 need to be re-profiled.", "MenuItem msg with devicenames")
                         .arg(names[0], names[1], names[2]);
        *longText = tr("%1, %2 and %3 need to be re-profiled. Click this message to launch the application and "
                       "re-profile now.",
                       "BallonMessage with devicenames")
                        .arg(names[0], names[1], names[2]);
        return;
    case 4:
        *shortText = tr("%1, %2, %3 and %4 need to be re-profiled.", "MenuItem msg with devicenames")
                         .arg(names[0], names[1], names[2], names[3]);
        *longText = tr("%1, %2, %3 and %4 need to be re-profiled. Click this message to launch the application "
                       "and re-profile now.",
                       "BallonMessage with devicenames")
                        .arg(names[0], names[1], names[2], names[3]);
        return;
    default:
        *shortText = tr("Some displays need to be re-profiled.", "MenuItem msg");
        *longText = tr("Some displays need to be re-profiled. Click this message to launch the application and "
                       "re-profile now.",
                       "MenuItem");
        return;
    }
}

// The title comes from ProductChoice at run time and is passed to tr as the source text, so its
// translation is looked up by that text.
QString BrumoTrayApp::attentionTitle() const
{
    return tr(ProductChoice::attentionTitle(product), "BallonMessage title");
}

// Clearing ambientMessageShown makes a click on this balloon go through systemTrayClicked to
// launching display calibration. onCheckDisplays calls this only when the status is attention, so
// from there the balloon gets the Critical icon.
void BrumoTrayApp::showReprofileMessage()
{
    QString shortText;
    QString longText;
    reprofileTexts(due, &shortText, &longText);
    ambientMessageShown = false;
    showBalloon(attentionTitle(), longText,
                currentStatus == kStatusCurrent ? QSystemTrayIcon::Information : QSystemTrayIcon::Critical, kBalloonMs);
}

// Retries itself every 200 ms while the icon's top-left is still the origin, up to 50 retries
// counted in iconPlacementPolls. Once that count is reached, the balloon shows wherever the icon
// is. The arguments are captured by value, so each retry shows the same message.
void BrumoTrayApp::showBalloon(const QString& title, const QString& text, int icon, int timeoutMs)
{
    // Until the tray host has embedded the icon it sits at the screen's
    // origin, and Qt would hang the balloon in that corner, away from the
    // icon and deaf to its click.
    if (systemTrayIcon->geometry().topLeft().isNull() && iconPlacementPolls < kIconPlacementPolls) {
        ++iconPlacementPolls;
        QTimer::singleShot(kIconPlacementPollMs, this,
                           [this, title, text, icon, timeoutMs] { showBalloon(title, text, icon, timeoutMs); });
        return;
    }
    // icon arrives as an int and must hold a QSystemTrayIcon::MessageIcon value.
    systemTrayIcon->showMessage(title, text, static_cast<QSystemTrayIcon::MessageIcon>(icon), timeoutMs);
}

// Days between profiles for one display, read from its record group; 28 when none is stored.
int BrumoTrayApp::reminderPeriod(const QString& displayName)
{
    return storedReminder(ProfileRecord::displayGroupPath(displayName), 28);
}

// Opens its own store on each call. An empty group reads the key at the store's top level.
// fallback is passed to store.integer as the default.
int BrumoTrayApp::storedReminder(const QString& group, int fallback)
{
    ProfileRecordStore store(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                             [this](const QString& problem) { reportStoreProblem(problem); });
    if (!group.isEmpty())
        store.beginGroup(group);
    return store.integer(QLatin1String(ProfileRecord::kReminder), fallback);
}

// Keyed by the exact problem text, so each differently worded problem is logged once.
void BrumoTrayApp::reportStoreProblem(const QString& problem)
{
    // Once each: the checks run every minute.
    if (!reportedStoreProblems.contains(problem)) {
        reportedStoreProblems.insert(problem);
        trayLog->error(HUEMARO_SOURCE_POSITION, problem);
    }
}

// Judges the displays that have preference models. Here a display with no stored reminder gets a
// period of 0, where checkDisplayRecords uses 28.
void BrumoTrayApp::updateReprofileStatus()
{
    QStringList names;
    for (BrumoPreferencesModel* model : qAsConst(models))
        names.append(model->displayName());
    rebuildReminderMenu(
        names, [this](const QString& name) { return storedReminder(ProfileRecord::displayGroupPath(name), 0); });
}

// Builds the reminder submenu texts from the stored records through plain QSettings, under the
// same Devices and Displays groups. Empty names, names with no record group, disconnected displays
// and the LcdUbexa type add nothing. For example, two connected displays with one due give a
// single entry for that one, and no connected display gives "No devices have profiles."
void BrumoTrayApp::rebuildReminderMenu(const QStringList& displayNames,
                                       const std::function<int(const QString&)>& periodFor)
{
    QStringList entries;
    bool noneDue = true;
    bool anyCurrent = false;
    const QDateTime now = QDateTime::currentDateTime();
    const QString ubexa = ProfileRecord::displayTypeName(ProfileRecord::kDisplayTypeLcdUbexa);
    QSettings settings;
    settings.beginGroup(QLatin1String(ProfileRecord::kDevicesGroup));
    settings.beginGroup(QLatin1String(ProfileRecord::kDisplaysGroup));
    const QStringList groups = settings.childGroups();
    for (const QString& name : displayNames) {
        const QString group = ProfileRecord::escapeDeviceName(name);
        if (name.isEmpty() || !groups.contains(group))
            continue;
        settings.beginGroup(group);
        if (ProfileRecord::flagValue(settings.value(QLatin1String(ProfileRecord::kDisplayConnected)))
            && settings.value(QLatin1String(ProfileRecord::kDisplayType)).toString() != ubexa) {
            const QString createdText = settings.value(QLatin1String(ProfileRecord::kProfileCreatedDate)).toString();
            // A connected display with no creation date counts as due, and the short-circuit skips
            // the periodFor call.
            if (createdText.isEmpty()
                || reprofileState(ProfileRecord::dateValue(createdText), periodFor(name), now) == kStatusAttention) {
                noneDue = false;
                entries.append(tr("%1 needs to be re-profiled.").arg(name));
            } else {
                anyCurrent = true;
            }
        }
        settings.endGroup();
    }
    // Reached only when nothing is due. A current profile somewhere chooses the all-current text;
    // otherwise the no-profiles text is used.
    if (noneDue)
        entries.append(anyCurrent ? tr("All devices have current profiles.") : tr("No devices have profiles."));
    replaceReminderEntries(entries);
}

// Compares text and separator flag position by position, so the same entries in another order
// count as different.
bool BrumoTrayApp::sameMenuEntries(const QList<QAction*>& left, const QList<QAction*>& right)
{
    if (left.size() != right.size())
        return false;
    for (int i = 0; i < left.size(); ++i)
        if (left[i]->text() != right[i]->text() || left[i]->isSeparator() != right[i]->isSeparator())
            return false;
    return true;
}

// Builds fresh disabled, text-only entries parented to the submenu, visible only for
// display-profiling products. It swaps them in only when their texts or separators differ from
// what the submenu already holds.
void BrumoTrayApp::replaceReminderEntries(const QStringList& texts)
{
    QList<QAction*> entries;
    for (const QString& text : texts) {
        auto* entry = new QAction(text, reminderSubmenu);
        entry->setToolTip(QString());
        entry->setEnabled(false);
        entry->setVisible(ProductVariant::isDisplayProfilingProduct());
        entries.append(entry);
    }
    const QList<QAction*> current = reminderSubmenu->actions();
    if (sameMenuEntries(current, entries)) {
        // The unused new entries are children of the submenu. Deleting them here keeps each
        // unchanged check from leaving a set of them behind.
        qDeleteAll(entries);
        return;
    }
    // The submenu owns its entries: clearing it deletes them.
    reminderSubmenu->clear();
    reminderSubmenu->addActions(entries);
}

// Toggles the balloons by flipping the stored value and swapping the two entries' visibility. For
// example, stored false becomes true, with the show entry visible and the hide entry hidden. When
// the workflow file has isQalmo true and isVUProfiler false, the stored value is taken as false,
// so every click stores true and the balloons stay off.
void BrumoTrayApp::reProfilingStatusAction()
{
    bool forced = false;
    const QString workflow = workflowFilePath();
    if (QFileInfo::exists(workflow)) {
        const QSettings file(workflow, QSettings::IniFormat);
        forced = file.value(QStringLiteral("isQalmo"), false).toBool()
                 && !file.value(QStringLiteral("isVUProfiler"), true).toBool();
    }
    const bool current = forced ? false : QSettings().value(kShowMessagesKey, false).toBool();
    showMessagesAction->setVisible(!current);
    hideMessagesAction->setVisible(current);
    // Written through ProfileRecordStore at the top level. Its problems are logged directly,
    // without the once-only filter of reportStoreProblem.
    ProfileRecordStore(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                       [this](const QString& problem) { trayLog->error(HUEMARO_SOURCE_POSITION, problem); })
        .setValues(QString(), {{kShowMessagesKey, !current}});
}

// While ambientMessageShown is set, a click goes to reGenProfilingStatusAction; otherwise it
// launches display calibration.
void BrumoTrayApp::systemTrayClicked()
{
    if (ambientMessageShown)
        reGenProfilingStatusAction();
    else
        launchDisplayCalibration();
}

} // namespace HuemaroTray
