/*
 * Sets up and tears down the tray agent. The constructor only stores the helper and the log and
 * translates fixed texts; init does the rest in an order that matters. The product comes first,
 * since its names choose the settings store that every later read uses; then the ambient source,
 * actions, worker thread, models and icon; and last the timers and signal links. The destructor
 * takes things apart in reverse: it silences the ambient source, stops the worker with a bounded
 * wait, and deletes the views before the models they point to.
 */
#include "Source/BrumoTrayApp.h"
#include "SingleInstanceGuard.h"

#include "Source/BrumoNotification.h"
#include "Source/BrumoPreferencesModel.h"
#include "Source/BrumoPreferencesView.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "DamagedStoreCopy.h"
#include "device/DeviceAmbientLightAwareSensorManagerEvents.h"
#include "Common/DisplayCreatorThread.h"
#include "device/IAmbientLightAwareSensorManagerEvents.h"
#include "LogLine.h"
#include "Source/PowerBroadcast.h"
#include "Source/ProductChoice.h"
#include "Common/TrayDataFolders.h"
#include "Common/Utilities.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPalette>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <utility>

inline namespace HuemaroTray {

namespace {

// Used only when the store has no sample count.
constexpr int kDefaultAmbientSamples = 10;
// Minutes before the first display check when the store holds no MenuIconShowDelay.
constexpr int kDefaultShowDelayMinutes = 30;
constexpr int kMinuteMs = 60000;

} // namespace

BrumoTrayApp::UnknownProduct::UnknownProduct()
    : std::runtime_error("HuemaroSysTray UNKNOWN solution")
{
}

BrumoTrayApp::BrumoTrayApp(BrumoTrayAppHelper* helper, BrumoTrayLogger* log)
    : QWidget(nullptr)
    , trayLog(log)
    , appHelper(helper)
    , ambientTitle(tr("Ambient Monitoring"))
    , rebuildText(tr("Measure Ambient and Rebuild Profile"))
    , busyText(tr("Profile update in progress"))
    , reminderTitle(tr("Profile Reminder"))
{
}

BrumoTrayApp::~BrumoTrayApp()
{
    // What the source says while it goes would reach half-destroyed listeners.
    if (ambientSource)
        ambientSource->disconnect();
    ambientSource.reset();
    stopWorkerThread();
    // Views go first, since each keeps a pointer to its model.
    qDeleteAll(views);
    qDeleteAll(models);
}

void BrumoTrayApp::setWorkerThread(std::unique_ptr<QThread> worker)
{
    // Any earlier thread is stopped first, so at most one worker exists at a time.
    stopWorkerThread();
    workerThread = std::move(worker);
    // Null when the thread is not a DisplayCreatorThread; then onReProfileAll does nothing and
    // stopWorkerThread uses the plain interrupt, quit and wait.
    rebuildWorker = qobject_cast<DisplayCreatorThread*>(workerThread.get());
}

void BrumoTrayApp::stopWorkerThread()
{
    if (!workerThread)
        return;
    // Its reports would reach a half-destroyed object.
    workerThread->disconnect(this);
    bool stopped = false;
    // rebuildWorker is cleared before the stop, so a rebuild asked for during or after it returns
    // early.
    if (DisplayCreatorThread* rebuilder = std::exchange(rebuildWorker, nullptr)) {
        // It ends its pass after the display it is rebuilding.
        stopped = rebuilder->stop(kWorkerStopWaitMs);
    } else {
        // A plain thread is asked to stop both ways: the interruption flag for a loop that checks
        // it, and quit for its event loop.
        workerThread->requestInterruption();
        workerThread->quit();
        stopped = workerThread->wait(kWorkerStopWaitMs);
    }
    if (!stopped) {
        // Deleting a running thread ends the process; leave it to the exit.
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("The profile worker did not stop within %1 ms; left to the process exit.")
                           .arg(kWorkerStopWaitMs));
        // Gives up ownership without deleting, which leaves workerThread empty.
        workerThread.release();
        return;
    }
    workerThread.reset();
}

void BrumoTrayApp::init()
{
    // The timers exist before anything that may start them.
    firstCheckTimer = new QTimer(this);
    checkTimer = new QTimer(this);
    ambientTimer = new QTimer(this);
    setBackgroundRole(QPalette::Window);
    // Must come first: it may throw, and it sets the application and organisation names that every
    // QSettings below opens.
    determineProduct();
    // Before the agent writes its product's store for the first time.
    DamagedStoreCopy::keepIfDamaged(
        QSettings().fileName(), [this](const QString& problem) { trayLog->error(HUEMARO_SOURCE_POSITION, problem); });
    // Before the icon shows, so that no resume after it is missed.
    watchPowerEvents();
    // The session's start is where a calibration lost with the last session comes back.
    appHelper->loadCalibrationCurvesAtLogin();
    // Comes before the actions, which are made only when a source exists.
    startAmbientSource();
    ambientSampleCount = readAmbientSampleCount();
    loadTrayIcons();
    createActions();
    createAmbientActions();
    // Comes before the connects below, which need rebuildWorker.
    setWorkerThread(std::make_unique<DisplayCreatorThread>(appHelper));
    buildPreferenceModels();
    createTrayIcon();
    connect(systemTrayIcon, &QSystemTrayIcon::messageClicked, this, &BrumoTrayApp::systemTrayClicked);
    // The icon of product 4 appears only while a connected display exists.
    if (product != ProductChoice::kVelarin)
        systemTrayIcon->show();
    // Needs the tray icon made just above; index 0 is the first file in the product's icon list.
    setShownIcon(0);
    connect(firstCheckTimer, &QTimer::timeout, this, &BrumoTrayApp::onInitialCheck);
    // The first check waits for the stored delay: the default of 30 minutes gives 30 × 60000 =
    // 1800000 ms. checkTimer is only connected here, not started.
    firstCheckTimer->start(QSettings().value(QStringLiteral("MenuIconShowDelay"), kDefaultShowDelayMinutes).toInt()
                           * kMinuteMs);
    connect(checkTimer, &QTimer::timeout, this, &BrumoTrayApp::onCheckDisplays);
    // Each report waits until the GUI thread has taken it in.
    connect(rebuildWorker, &DisplayCreatorThread::sgUpdatedProfileWithAmbientStarted, this,
            &BrumoTrayApp::onUpdatedProfileWithAmbientStarted, Qt::BlockingQueuedConnection);
    connect(rebuildWorker, &DisplayCreatorThread::sgUpdatedProfileWithAmbientFinished, this,
            &BrumoTrayApp::onUpdatedProfileWithAmbientFinished, Qt::BlockingQueuedConnection);
    // Only the variants with a source sample the light (never this build's product).
    if (ambientSource) {
        connect(ambientTimer, &QTimer::timeout, this, &BrumoTrayApp::onMeasureAmbientLightNow);
        connect(ambientSource.get(), &IAmbientLightAwareSensorManagerEvents::sgDeviceStatusChanged, this,
                &BrumoTrayApp::onDeviceStatusChanged);
        connect(ambientSource.get(), &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived, this,
                &BrumoTrayApp::onReceiveMeasurement);
        if (auto* colorimeter = qobject_cast<DeviceAmbientLightAwareSensorManagerEvents*>(ambientSource.get())) {
            connect(colorimeter, &DeviceAmbientLightAwareSensorManagerEvents::sgMainAppFinished, this,
                    &BrumoTrayApp::onMainAppFinished);
            connect(colorimeter, &DeviceAmbientLightAwareSensorManagerEvents::sgMeasurementStarted, this,
                    &BrumoTrayApp::onMeasurementStarted);
        }
    }
    // Runs once at the end, when the menu and the views exist, to set the ambient submenu and
    // entries for the current readiness.
    rebuildAmbientSettings();
}

QString BrumoTrayApp::ownProgramName()
{
    // Only a lower-case ".exe" is removed: "tray.exe" gives "tray", while "tray.EXE" stays as it
    // is.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name;
}

void BrumoTrayApp::determineProduct()
{
    const std::optional<ProductChoice::Variant> variant = ProductChoice::variantForProgramName(ownProgramName());
    // The fields are set to their unknown values before the throw, and init stops before any store
    // is opened.
    if (!variant) {
        product = 0;
        device = -1;
        qDebug() << "Huemaro UNKNOWN solution -> exit";
        throw UnknownProduct();
    }
    product = variant->productId;
    device = variant->deviceType;
    applyProductNames(product);
}

void BrumoTrayApp::applyProductNames(int productId)
{
    const QString organisation = ProductChoice::organisationName(productId);
    QCoreApplication::setApplicationName(ProductChoice::applicationName(productId));
    QCoreApplication::setOrganizationName(organisation);
    // These names decide which file a default QSettings opens, so that the product's own store is
    // read and written.
    QCoreApplication::setOrganizationDomain(organisation);
}

bool BrumoTrayApp::isAlreadyRunning(const SingleInstanceGuard& guard)
{
    return guard.isAnotherInstanceRunning();
}

int BrumoTrayApp::readAmbientSampleCount() const
{
    const QSettings settings;
    const QString key = QStringLiteral("NumberOfSamplesForAmbientMonitoring");
    // The default applies only when the key is absent; a stored value that is not a number reads
    // as 0.
    return settings.contains(key) ? settings.value(key).toInt() : kDefaultAmbientSamples;
}

void BrumoTrayApp::loadTrayIcons()
{
    const QString images = TrayDataFolders::images();
    // The order of the product's icon files defines the icon indexes; an index past the end yields
    // an empty icon.
    for (const QString& file : ProductChoice::trayIconFiles(product))
        trayIcons.append(QIcon(images + file));
}

void BrumoTrayApp::setShownIcon(int index)
{
    shownIcon = index;
    systemTrayIcon->setIcon(trayIconAt(index));
    setWindowIcon(trayIconAt(index));
}

void BrumoTrayApp::watchPowerEvents()
{
    // Connected before watching starts, so no sleep or resume reported afterwards is missed. A
    // failed watch is logged, and the tray runs on without reloading the curves after a resume.
    connect(&sleepWatcher, &LogindSleepWatcher::resumed, this,
            [this] { handlePowerBroadcast(PowerBroadcast::kResumeAutomatic); });
    connect(&sleepWatcher, &LogindSleepWatcher::goingToSleep, this,
            [this] { handlePowerBroadcast(PowerBroadcast::kSuspendNotice); });
    QString error;
    if (!sleepWatcher.watch(&error))
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       error + QStringLiteral("; the calibration curves are not reloaded after a resume."));
}

void BrumoTrayApp::handlePowerBroadcast(int eventCode)
{
    // Other codes, such as the suspend notice, do nothing.
    if (PowerBroadcast::reloadsCurves(eventCode))
        appHelper->reloadCalibrationCurves();
}

void BrumoTrayApp::showNotification(const QString& title, const QString& text, int hideTimeoutMSec)
{
    // Made and connected once, so a click on the pop-up reaches systemTrayClicked just as a click
    // on the balloon does.
    if (!notification) {
        notification = createNotification();
        notification->setUpContents();
        connect(notification.get(), &BrumoNotification::sgNotificationClicked, this, &BrumoTrayApp::systemTrayClicked);
    }
    notification->showMessage(title, text);
    // Each message schedules its own hide after the given time.
    QTimer::singleShot(hideTimeoutMSec, this, &BrumoTrayApp::hideNotification);
}

void BrumoTrayApp::showNotification(const QString& title, const QString& text)
{
    // Fifteen seconds by default.
    showNotification(title, text, 15000);
}

std::unique_ptr<BrumoNotification> BrumoTrayApp::createNotification()
{
    return std::make_unique<BrumoNotification>();
}

void BrumoTrayApp::hideNotification()
{
    if (notification)
        notification->hide();
}

bool BrumoTrayApp::eventFilter(QObject*, QEvent*)
{
    // Passes every event on to its target unfiltered.
    return false;
}

} // namespace HuemaroTray
