// The tray agent's central object: a widget that is never shown and owns the
// notification-area icon with its menu, the timers of the display checks,
// the preference models and views, the pop-up notification and the worker
// thread. It chooses its product variant from the program's own file name;
// the product layer derives from it. At its start (the session's) and after
// a resume from sleep it loads every display's calibration curves again.
#pragma once

#include "LogindSleepWatcher.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

class QAction;
class SingleInstanceGuard;
class QMenu;
class QSystemTrayIcon;
class QThread;
class QTimer;

inline namespace HuemaroTray {

class BrumoNotification;
class BrumoPreferencesModel;
class BrumoPreferencesView;
class BrumoTrayAppHelper;
class BrumoTrayLogger;
class DisplayCreatorThread;
class IAmbientLightAwareSensorManagerEvents;

class BrumoTrayApp : public QWidget {
    Q_OBJECT
public:
    // Thrown by init when the program's file name names no product.
    class UnknownProduct : public std::runtime_error {
    public:
        UnknownProduct();
    };

    // Status values; also the index of the icon shown.
    static constexpr int kStatusCurrent = 1;
    static constexpr int kStatusAttention = 3;
    // How long the destructor waits for the worker thread to finish.
    static constexpr int kWorkerStopWaitMs = 10000;

    // Neither the helper nor the log is owned; both must outlive the object.
    BrumoTrayApp(BrumoTrayAppHelper* helper, BrumoTrayLogger* log);
    ~BrumoTrayApp() override;

    // The whole initialisation, once: product, icons, menu, models, tray
    // icon, timers and the power events.
    virtual void init();
    // Called when an ambient source starts or the user switches ambient
    // monitoring on or off; this product does nothing more.
    virtual void onAmbientEnabled() {}
    virtual void onAmbientDisabled() {}

    // The thread that rebuilds profiles for a new light level; owned, and
    // stopped with a bounded wait before it is deleted.
    void setWorkerThread(std::unique_ptr<QThread> worker);

    int productId() const { return product; }
    int deviceType() const { return device; }
    int status() const { return currentStatus; }
    QStringList dueDisplays() const { return due; }
    QSystemTrayIcon* trayIcon() const { return systemTrayIcon; }
    QMenu* trayMenu() const { return menu; }
    QMenu* reminderMenu() const { return reminderSubmenu; }
    QMenu* printerMenu() const { return printerSubmenu; }
    QMenu* ambientMenu() const { return ambientSubmenu; }
    QAction* ambientRebuildEntry() const { return rebuildAction; }
    QAction* measureNowEntry() const { return measureNowAction; }
    QAction* ambientSwitchEntry() const { return ambientSwitchAction; }
    IAmbientLightAwareSensorManagerEvents* ambientLightSource() const { return ambientSource.get(); }
    bool isAmbientTimerActive() const;
    bool ambientMessageWasShown() const { return ambientMessageShown; }
    int rebuildingModelCount() const { return rebuildingModels.size(); }
    QList<BrumoPreferencesModel*> preferenceModels() const { return models; }
    QList<BrumoPreferencesView*> preferenceViews() const { return views; }
    BrumoNotification* notificationPopup() const { return notification.get(); }
    int trayIconIndex() const { return shownIcon; }

    // The program's own file name without a trailing ".exe".
    static QString ownProgramName();
    // Whether another copy of this program runs for this user. Linux: the
    // single-instance guard answers, which main takes before anything is
    // written; a count of processes by name would also count the copies of
    // other sessions.
    static bool isAlreadyRunning(const SingleInstanceGuard& guard);
    // 1 (current) or 3 (due) by the one reminder rule.
    static int reprofileState(const QDateTime& created, int days, const QDateTime& now);
    // The status line's text and the balloon's and tooltip's text for the
    // displays due, in the order found.
    static void reprofileTexts(const QStringList& dueDisplays, QString* shortText, QString* longText);
    static bool sameMenuEntries(const QList<QAction*>& left, const QList<QAction*>& right);
    // The name, or the product's numbered default name when it is empty.
    QString displayNameOrDefault(const QString& name);
    // A power broadcast by its event code: the resume codes reload the curves.
    void handlePowerBroadcast(int eventCode);

public slots:
    virtual void showNotification(const QString& title, const QString& text, int hideTimeoutMSec);
    void showNotification(const QString& title, const QString& text);
    void hideNotification();
    void onInitialCheck();
    void onCheckDisplays();
    void reProfilingStatusAction();
    void launchPalettes();
    void launchDisplayCalibration();
    void systemTrayClicked();
    void launchPrinterCalibration();
    void launchPhotoCalibration();
    void launchCreateFerrune();
    void launchPreferences();
    void contactUs();
    void saveViewState();
    void dismissViews();
    // The printer-profile submenu, filled anew each time it is about to show.
    void updatePrinterMenu();
    // Stores the picked entry and hands its profile to the application setter.
    void setPrinterProfileAction(QAction* entry);

    // Ambient-light monitoring, for the variants with an ambient source.
    void rebuildAmbientSettings();
    void onDeviceStatusChanged();
    virtual void onMeasureAmbientLightNow();
    void onMeasurementStarted();
    void onReceiveMeasurement();
    void onModelStartedMeasurement(BrumoPreferencesModel* model);
    void onModelFinishedMeasuring(BrumoPreferencesModel* model);
    void onAmbientChanged(BrumoPreferencesModel* model);
    // The rebuild entry and the ambient balloon: sample once, then rebuild
    // every display for the level found.
    void reGenProfilingStatusAction();
    void reGenProfileSysTrayAction();
    void onReProfileAll(double lux);
    void onUpdatedProfileWithAmbientStarted(int displayIndex);
    void onUpdatedProfileWithAmbientFinished(bool success, int displayIndex);
    void onProfileRegenerated(BrumoPreferencesModel* model);
    void onAmbientMonitorMsgChanged(const QString& text);
    void onMainAppFinished();
    void disableAmbientLightMonitoring();

protected:
    virtual void buildPreferenceModels();
    virtual void updateReprofileStatus();
    virtual int reminderPeriod(const QString& displayName);
    // The pop-up of this product, made on first use.
    virtual std::unique_ptr<BrumoNotification> createNotification();
    // The room's light source of this variant (the computer's sensors or the
    // colorimeter), not started; null for variants without one.
    virtual std::unique_ptr<IAmbientLightAwareSensorManagerEvents> createAmbientSource();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills the reminder submenu for these displays; the period of each is
    // periodFor(name).
    void rebuildReminderMenu(const QStringList& displayNames, const std::function<int(const QString&)>& periodFor);
    void addPreferencePair(BrumoPreferencesModel* model, BrumoPreferencesView* view);
    QIcon trayIconAt(int index) const { return trayIcons.value(index); }
    // The "Reminder" in the group of the program's store ("" for the top
    // level); fallback when missing, and when of another type, which the
    // tray log reports once.
    int storedReminder(const QString& group, int fallback);

    BrumoTrayLogger* trayLog;
    BrumoTrayAppHelper* appHelper;
    int ambientSampleCount = 10;
    std::unique_ptr<IAmbientLightAwareSensorManagerEvents> ambientSource;
    // The worker thread, while it is the profile rebuilder made by init.
    DisplayCreatorThread* rebuildWorker = nullptr;

private:
    void determineProduct();
    // The application and organisation names of the product (the organisation
    // also as the domain).
    static void applyProductNames(int productId);
    int readAmbientSampleCount() const;
    void loadTrayIcons();
    void createActions();
    void createTrayIcon();
    void watchPowerEvents();
    bool checkDisplayRecords();
    void reportStoreProblem(const QString& problem);
    void updateTrayIcon();
    void showReprofileMessage();
    // Shows the balloon once the tray host has placed the icon.
    void showBalloon(const QString& title, const QString& text, int icon, int timeoutMs);
    void startAmbientSource();
    void createAmbientActions();
    void updateAmbientMenu();
    bool updateAmbientAvailability();
    void showAmbientChangeMessage();
    QString attentionTitle() const;
    void setShownIcon(int index);
    void replaceReminderEntries(const QStringList& texts);
    void stopWorkerThread();
    void scanPrinterProfiles();

    // One of our printer profiles in the colour directory.
    struct PrinterProfile {
        QString colorSpace; // "RGB ", "CMYK" or "Unknown"
        QString fileName;
    };
    QList<QIcon> trayIcons;
    std::unique_ptr<QThread> workerThread;
    QList<BrumoPreferencesView*> views;
    QList<BrumoPreferencesModel*> models;
    std::unique_ptr<BrumoNotification> notification;
    QMenu* reminderSubmenu = nullptr;
    QMenu* printerSubmenu = nullptr;
    QMenu* ambientSubmenu = nullptr;
    QAction* anchorAction = nullptr;
    QAction* measureNowAction = nullptr;
    QAction* ambientSwitchAction = nullptr;
    QAction* rebuildAction = nullptr;
    QTimer* ambientTimer = nullptr;
    QString ambientTitle;
    QString rebuildText;
    QString busyText;
    QString ambientStatusText;
    QSet<BrumoPreferencesModel*> measuringModels;
    QSet<BrumoPreferencesModel*> rebuildingModels;
    QSet<BrumoPreferencesModel*> ambientChangedModels;
    bool ambientMeasuring = false;
    bool ambientMessageShown = false;
    bool ambientWasReady = false;
    // By description, in ascending order.
    QMap<QString, PrinterProfile> printerProfiles;
    QTimer* firstCheckTimer = nullptr;
    QTimer* checkTimer = nullptr;
    QAction* hideMessagesAction = nullptr;
    QAction* showMessagesAction = nullptr;
    QAction* statusLineAction = nullptr;
    QAction* paletteAction = nullptr;
    QAction* pouchAction = nullptr;
    QAction* displayCalibrationAction = nullptr;
    QAction* printerCalibrationAction = nullptr;
    QAction* preferencesAction = nullptr;
    QAction* photoAction = nullptr;
    QAction* spectrumAction = nullptr;
    QAction* colourCalibratorAction = nullptr;
    QAction* contactAction = nullptr;
    QAction* startCalibrationAction = nullptr;
    QAction* versionAction = nullptr;
    QAction* exitAction = nullptr;
    QSystemTrayIcon* systemTrayIcon = nullptr;
    QMenu* menu = nullptr;
    int product = 0;
    int currentStatus = kStatusCurrent;
    QStringList due;
    int iconPlacementPolls = 0; // how often a balloon has waited for the icon's place
    int displayRecordCount = 0;
    int recheckIntervalMs = 0;
    QDateTime nextReminder;
    int device = -1;
    bool initialCheckDone = false;
    int unnamedDisplayCounter = 0;
    int shownIcon = 0;
    QString reminderTitle;
    LogindSleepWatcher sleepWatcher;
    // Store problems already logged, so that a broken record is named once
    // rather than at every check.
    QSet<QString> reportedStoreProblems;
};

} // namespace HuemaroTray
