// The QML's monitor model: every QML document makes its own, and all of them
// are thin views on the one MonitorModelPrivate. A model's only state of its
// own is the monitor index of its document's screen, written once by the
// document through initMonitorIndex and moved when its view moves.
#pragma once

#include "EnumWrapper.h"

#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class MonitorModel : public QObject {
    Q_OBJECT
    // Enumeration properties name their type as the meta-type system does, with
    // the program's namespace, so that QML can read and write them.
    Q_PROPERTY(HuemaroApp::EnumWrapper::IccVersion profileVersion READ profileVersion WRITE setProfileVersion)
    Q_PROPERTY(HuemaroApp::EnumWrapper::Reminder reminder READ reminder WRITE setReminder)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate)
    Q_PROPERTY(int initMonitorIndex READ currentMonitorIndex WRITE setInitMonitorIndex)
    Q_PROPERTY(int currentMonitorIndex READ currentMonitorIndex NOTIFY sgCurrentMonitorIndexChanged)
    Q_PROPERTY(bool swapAllowed READ swapAllowed WRITE setSwapAllowed NOTIFY sgSwapAllowedChanged)
    Q_PROPERTY(qreal viewerEffect READ viewerEffect WRITE setViewerEffect NOTIFY sgViewerEffectChanged)
    Q_PROPERTY(QString videoFileExtension READ videoFileExtension CONSTANT)
    Q_PROPERTY(int numMonitors READ numMonitors NOTIFY sgNumMonitorsChanged)
public:
    explicit MonitorModel(QObject* parent = nullptr);

    EnumWrapper::IccVersion profileVersion() const;
    void setProfileVersion(EnumWrapper::IccVersion version);
    EnumWrapper::Reminder reminder() const;
    void setReminder(EnumWrapper::Reminder weeks);
    bool autoUpdate() const;
    void setAutoUpdate(bool check);
    int currentMonitorIndex() const { return monitorIndex; }
    // Registers the model under index when it has none yet and index is below 4.
    void setInitMonitorIndex(int index);
    bool swapAllowed() const;
    void setSwapAllowed(bool allowed);
    qreal viewerEffect() const;
    void setViewerEffect(qreal effect);
    QString videoFileExtension() const { return QStringLiteral(".wmv"); }
    int numMonitors() const;

    // The model's view has moved to the screen index.
    void moveToMonitor(int index);

public slots:
    void makePrimary();
    void quitApp();
    int calMatrixForCurrentDisplay();
    // The engine's index of the display that shows the main view.
    int currentDisplayIndex();
    QString displayNameForIndex(int displayIndex);
    void saveSettings();
    void initVisibleChange();

signals:
    void sgCurrentMonitorIndexChanged();
    void sgSwapAllowedChanged();
    void sgViewerEffectChanged();
    void sgNumMonitorsChanged();

private:
    int monitorIndex = -1;
};

} // namespace HuemaroApp
