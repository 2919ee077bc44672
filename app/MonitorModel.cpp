/*
 * Hands every setting and action of the QML monitor model to the one shared MonitorModelPrivate,
 * so all models read and write the same values. Only the monitor index belongs to each model.
 * setInitMonitorIndex sets it once and registers the model with the shared state under that index,
 * and moveToMonitor changes it later. makePrimary acts on this model's index, and only when
 * swapping is allowed.
 */
#include "MonitorModel.h"

#include "MonitorModelPrivate.h"

#include <QCoreApplication>

inline namespace HuemaroApp {

namespace {

MonitorModelPrivate* shared()
{
    return MonitorModelPrivate::instance();
}

} // namespace

MonitorModel::MonitorModel(QObject* parent)
    : QObject(parent)
{
}

EnumWrapper::IccVersion MonitorModel::profileVersion() const
{
    return static_cast<EnumWrapper::IccVersion>(shared()->profileVersion());
}

void MonitorModel::setProfileVersion(EnumWrapper::IccVersion version)
{
    shared()->setProfileVersion(version);
}

EnumWrapper::Reminder MonitorModel::reminder() const
{
    return static_cast<EnumWrapper::Reminder>(shared()->reminder());
}

void MonitorModel::setReminder(EnumWrapper::Reminder weeks)
{
    shared()->setReminder(weeks);
}

bool MonitorModel::autoUpdate() const
{
    return shared()->autoUpdate();
}

void MonitorModel::setAutoUpdate(bool check)
{
    shared()->setAutoUpdate(check);
}

void MonitorModel::setInitMonitorIndex(int index)
{
    // The index must lie from 0 below kMaxMonitors, and the model must have no index yet; every
    // later call is ignored, so only moveToMonitor changes it.
    if (index < 0 || index >= MonitorModelPrivate::kMaxMonitors || monitorIndex != -1)
        return;
    monitorIndex = index;
    shared()->registerModel(this, index);
}

bool MonitorModel::swapAllowed() const
{
    return shared()->swapAllowed();
}

void MonitorModel::setSwapAllowed(bool allowed)
{
    shared()->setSwapAllowed(allowed);
}

qreal MonitorModel::viewerEffect() const
{
    return shared()->viewerEffect();
}

void MonitorModel::setViewerEffect(qreal effect)
{
    shared()->setViewerEffect(effect);
}

int MonitorModel::numMonitors() const
{
    return shared()->numMonitors();
}

void MonitorModel::moveToMonitor(int index)
{
    // Neither range-checked nor registered again; the shared state is not told of the move.
    monitorIndex = index;
    emit sgCurrentMonitorIndexChanged();
}

void MonitorModel::makePrimary()
{
    // When swapping is not allowed this does nothing.
    if (shared()->swapAllowed())
        shared()->makePrimary(monitorIndex);
}

void MonitorModel::quitApp()
{
    // aboutToQuit then runs the shared state's quit handling.
    QCoreApplication::exit(0);
}

int MonitorModel::calMatrixForCurrentDisplay()
{
    return shared()->calMatrixForCurrentDisplay();
}

int MonitorModel::currentDisplayIndex()
{
    // The shared state's current screen index is turned into the engine's display index.
    return shared()->displayIndexForScreen(shared()->currentIndex());
}

QString MonitorModel::displayNameForIndex(int displayIndex)
{
    return shared()->displayNameForIndex(displayIndex);
}

void MonitorModel::saveSettings()
{
    shared()->saveSettings();
}

void MonitorModel::initVisibleChange()
{
    shared()->hookFocusChanges();
}

} // namespace HuemaroApp
