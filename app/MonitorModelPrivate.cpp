/*
 * Holds the single shared state behind every monitor model and builds the program's windows from
 * it. createViews needs an application object. It loads the settings, asks the engine for
 * displays, picks the Qt Quick renderer before any view exists, and then gives each screen, up to
 * kMaxMonitors, a black full-screen window holding one view that loads main.qml or mainN.qml. The
 * models map files registered models by screen index, and makePrimary swaps two views between
 * their windows and moves those models with them. The end of the event loop and a close of any
 * window both lead to quitApp, which restores the display profile once.
 */
#include "MonitorModelPrivate.h"

#include "AppNames.h"
#include "ApplicationPaths.h"
#include "BeforeAfterImageProvider.h"
#include "DeviceProfileRecordManager.h"
#include "DisplayInfo.h"
#include "EngineConversion.h"
#include "HMLiteSettings.h"
#include "Logger.h"
#include "MonitorModel.h"
#include "MonitorModelOpenGL.h"
#include "MonitorModelQuit.h"
#include "ProfileModelPrivate.h"
#include "ProfileRecordLayout.h"
#include "SharedNames.h"
#include "matrixselector/DeviceMatrixSelector.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include <cmath>

inline namespace HuemaroApp {

namespace {

// Stays null until instance() runs, and again after deleteSharedState.
MonitorModelPrivate* sharedState = nullptr;

void deleteSharedState()
{
    delete sharedState;
    // Reset so that a later instance() call would build a fresh state.
    sharedState = nullptr;
}

// A new engine string's text; the string is released.
QString takeEngineText(CVUniStringRef string)
{
    const EngineString owner(string);
    return fromEngineString(owner.get());
}

void sizeRootItem(QQuickWidget* view, const QScreen* screen)
{
    QQuickItem* root = view->rootObject();
    if (!root || !screen)
        return;
    const QRect geometry = screen->geometry();
    // right() is left() + width() - 1, so a screen from x 0 to x 1919 gives a width of 1920.
    root->setWidth(geometry.right() - geometry.left() + 1);
    root->setHeight(geometry.bottom() - geometry.top() + 1);
}

// How the views draw. Qt Quick renders through OpenGL when the machine has
// OpenGL 2.0; without it, and when the processor emulates OpenGL (a virtual X
// server, a machine without a GPU driver), where a full-screen patch costs
// many times more through OpenGL, the views keep Qt Quick's software
// renderer. The choice holds for every view and must be made before the first
// one exists.
void setOpenGLViewport()
{
    // With no OpenGL context the flags are 0, so this fails and the code falls through to the
    // software backend.
    if (MonitorModelOpenGL::hasOpenGLVersion(MonitorModelOpenGL::kVersion2_0)) {
        const QString renderer = MonitorModelOpenGL::currentRenderer();
        if (!MonitorModelOpenGL::isSoftwareRasteriser(renderer))
            return;
        appLog()->info(
            QStringLiteral("OpenGL is emulated by the processor (%1); the views use Qt Quick's software renderer.")
                .arg(renderer));
    }
    // Also reached when OpenGL 2.0 is missing, not only when the renderer is emulated.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

} // namespace

MonitorModelPrivate* MonitorModelPrivate::instance()
{
    if (!sharedState) {
        // The constructor connects to qApp, so the application object must already exist.
        sharedState = new MonitorModelPrivate;
        // Runs early in the application object's destructor; the views are
        // gone by then, closed when the event loop ended.
        qAddPostRoutine(deleteSharedState);
    }
    return sharedState;
}

MonitorModelPrivate::MonitorModelPrivate()
{
    // Registers the list type under this name with the meta-type system.
    qRegisterMetaType<QList<QObject*>>("QList<QObject*>");
    // Slots run in connection order, so the profile is restored before closeViews tears down the
    // views.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MonitorModelPrivate::quitApp);
    // Qt Quick must be torn down while the application is whole.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MonitorModelPrivate::closeViews);
}

MonitorModelPrivate::~MonitorModelPrivate()
{
    // After the aboutToQuit call the window list is already empty, so nothing is deleted twice.
    closeViews();
    // The display objects belong to this state; the views that showed them as myModel are gone by
    // now.
    qDeleteAll(displayList);
}

void MonitorModelPrivate::closeViews()
{
    // The views (children of the windows) take their QML and its models along.
    const QVector<QWidget*> windows = windowList;
    windowList.clear();
    viewList.clear();
    // The views are not deleted on their own; each goes with its parent window.
    qDeleteAll(windows);
}

void MonitorModelPrivate::loadSettings()
{
    const HMLiteSettings* settings = HMLiteSettings::instance();
    const int days = settings->reminderDays();
    // Rounds down to whole weeks: 10 days gives 1 week, and 0 or negative gives 0.
    reminderWeeks = days > 0 ? days / 7 : 0;
    iccVersion = settings->iccProfilerVersion();
    checkForUpdates = settings->checkForUpdates();
}

bool MonitorModelPrivate::buildDisplayList()
{
    Logger* log = appLog();
    // Drops the objects from an earlier call, and numbering of unnamed displays restarts at 1.
    qDeleteAll(displayList);
    displayList.clear();
    unnamedDisplays = 0;

    int count = 0;
    int code = 0;
    CVDisplayInfoRef* list = CVGetDisplayList(&count, &code);
    // A clone-mode error that still comes with at least one display is only logged, and the list
    // is used.
    if (code == VN_CLONE_MODE_ERROR && count >= 1 && list) {
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("VN_CLONE_MODE_ERROR while getting display list: %1").arg(code));
    } else if (code != 0 || count < 1 || !list) {
        // Every other failure frees any list it got, leaves displayList empty and reports false.
        if (list)
            CVDisplayInfoListRelease(list, count);
        log->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Error in getting display list: %1").arg(code));
        return false;
    }

    for (int i = 0; i < count; ++i) {
        const CVDisplayInfoRef info = list[i];
        DisplayInfo::Fields fields;
        fields.displayName = takeEngineText(CVDisplayInfoGetDisplayName(info, nullptr));
        // Unnamed displays become DISPLAY1, DISPLAY2, and so on, in list order.
        if (fields.displayName.isEmpty())
            fields.displayName = tr("DISPLAY%1").arg(++unnamedDisplays);
        fields.hardwareId = takeEngineText(CVDisplayInfoGetDisplayHardwareId(info, nullptr));
        fields.outputName = takeEngineText(CVDisplayInfoGetOutputName(info, nullptr));
        fields.displayId = CVDisplayInfoGetDisplayId(info, nullptr);
        fields.isPrimary = CVDisplayInfoGetIsPrimary(info, nullptr) != 0;
        fields.isAppleDisplay = CVDisplayInfoGetIsAppleDisplay(info, nullptr) != 0;

        // Records are looked up by display name, so an unnamed display's record is keyed by its
        // generated name.
        const DeviceProfileRecord record = DeviceProfileRecordManager::instance()->displayRecord(fields.displayName);
        fields.recommendedCalibrationType =
            DeviceMatrixSelector::instance()->recommendedCalibrationType(fields.hardwareId);
        // A stored calibration type wins; only an unknown one falls back to the type recommended
        // for the hardware id.
        fields.calibrationType = record.calibrationType == ProfileRecord::kCalibrationTypeUnknown
                                     ? fields.recommendedCalibrationType
                                     : record.calibrationType;
        displayList.append(new DisplayInfo(fields));
        log->info(QStringLiteral("Display Name: %1 -- Display Id: %2").arg(fields.displayName, fields.hardwareId));
    }
    // Freed only after every string has been taken out of the entries.
    CVDisplayInfoListRelease(list, count);
    DeviceProfileRecordManager::instance()->updateConnectedDisplays(displayList);
    return true;
}

void MonitorModelPrivate::createViews()
{
    // A second call returns at once, leaving the windows and views already made in place.
    if (viewsCreated)
        return;
    viewsCreated = true;
    loadSettings();
    // On failure the run goes on with an empty display list, and every screen still gets a window.
    if (!buildDisplayList())
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not get a display LIST"));

    // Screens beyond four get no window; for example, six screens give four windows.
    monitorCount = qMin(int(QGuiApplication::screens().size()), kMaxMonitors);
    emit sgNumMonitorsChanged();
    // Resizes both vectors to monitorCount and fills them with nulls, so each index the loop uses
    // exists.
    windowList.fill(nullptr, monitorCount);
    viewList.fill(nullptr, monitorCount);

    // Must run before the first view is made, and only when a view will be made.
    if (monitorCount > 0)
        setOpenGLViewport();

    for (int i = 0; i < monitorCount; ++i) {
        QScreen* screen = screenAt(i);
        auto* window = new QWidget;
        windowList[i] = window;
        window->setWindowTitle(QLatin1String(AppNames::kDisplayName));
        QPalette palette = window->palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // The native window must belong to the screen before it is placed:
        // screens of different X screens do not share coordinates.
        window->winId();
        window->windowHandle()->setScreen(screen);
        window->move(screen->availableGeometry().topLeft());
        auto* layout = new QHBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);

        // createView parents the view to the window; placeView adds it to the layout and sizes its
        // root item.
        viewList[i] = createView(i);
        placeView(i);
        // Close events on the window now reach eventFilter, which ends the program.
        window->installEventFilter(this);
        // Nobody sizes a full-screen window without a window manager.
        window->setGeometry(screen->geometry());
        window->showFullScreen();
    }
    if (monitorCount > 0)
        windowList[0]->raise();
}

QQuickWidget* MonitorModelPrivate::createView(int screenIndex)
{
    auto* view = new QQuickWidget(windowList[screenIndex]);
    view->setAttribute(Qt::WA_OpaquePaintEvent);
    view->setAttribute(Qt::WA_NoSystemBackground);
    // sizeRootItem later also sets the root item's size directly, to the screen's full geometry.
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Every view gets the display objects as myModel.
    view->rootContext()->setContextProperty(QStringLiteral("myModel"), QVariant::fromValue(displayList));
    view->engine()->addImageProvider(QLatin1String(BeforeAfterImageProvider::kName), new BeforeAfterImageProvider);
    // Screen 0 loads main.qml; screen 2 loads main2.qml.
    const QString document =
        screenIndex == 0 ? QStringLiteral("main.qml") : QStringLiteral("main%1.qml").arg(screenIndex);
    const QString folder = ApplicationPaths::instance().qmlFolder();
    // Without the folder the view is returned with no source, so its window shows only black.
    if (!QFileInfo(folder).isDir()) {
        appLog()->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("The QML folder %1 is missing; the view stays empty.").arg(QDir::cleanPath(folder)));
        return view;
    }
    view->setSource(QUrl::fromLocalFile(folder + QLatin1Char('/') + document));
    // Load errors are logged one by one, and the view is returned anyway.
    if (view->status() == QQuickWidget::Error) {
        for (const QQmlError& error : view->errors())
            appLog()->error(HUEMARO_SOURCE_POSITION, error.toString());
    }
    return view;
}

void MonitorModelPrivate::placeView(int index)
{
    QQuickWidget* view = viewList[index];
    QWidget* window = windowList[index];
    // After a swap the view still has its old window as parent, so it is moved before it joins
    // this window's layout.
    view->setParent(window);
    window->layout()->addWidget(view);
    view->show();
    sizeRootItem(view, screenAt(index));
}

QScreen* MonitorModelPrivate::screenAt(int index) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index outside the screen list gives nullptr, which sizeRootItem ignores.
    return index >= 0 && index < screens.size() ? screens[index] : nullptr;
}

void MonitorModelPrivate::setSwapAllowed(bool allowed)
{
    // Only a real change emits the signal.
    if (allowed == swapIsAllowed)
        return;
    swapIsAllowed = allowed;
    emit sgSwapAllowedChanged();
}

void MonitorModelPrivate::setViewerEffect(double value)
{
    // Changes within 0.00001 are ignored: 1.0 to 1.000005 emits nothing.
    if (std::fabs(value - effect) <= 0.00001)
        return;
    effect = value;
    emit sgViewerEffectChanged();
}

void MonitorModelPrivate::registerModel(MonitorModel* model, int index)
{
    // Removing the model first keeps it under a single index.
    unregisterModel(model);
    models.insert(index, model);
    // UniqueConnection keeps a model that registers again from getting each signal twice.
    connect(this, &MonitorModelPrivate::sgSwapAllowedChanged, model, &MonitorModel::sgSwapAllowedChanged,
            Qt::UniqueConnection);
    connect(this, &MonitorModelPrivate::sgViewerEffectChanged, model, &MonitorModel::sgViewerEffectChanged,
            Qt::UniqueConnection);
    connect(this, &MonitorModelPrivate::sgNumMonitorsChanged, model, &MonitorModel::sgNumMonitorsChanged,
            Qt::UniqueConnection);
    // A model that goes away leaves the registry.
    connect(model, &QObject::destroyed, this, &MonitorModelPrivate::unregisterModel, Qt::UniqueConnection);
}

void MonitorModelPrivate::unregisterModel(QObject* model)
{
    // Removes the model from every index it appears under.
    for (auto entry = models.begin(); entry != models.end();) {
        if (entry.value() == model)
            entry = models.erase(entry);
        else
            ++entry;
    }
}

void MonitorModelPrivate::makePrimary(int index)
{
    // Ignored while swapping is not allowed or when the index is not a monitor.
    if (!swapIsAllowed || index < 0 || index >= monitorCount)
        return;
    const int old = mainScreen;
    mainScreen = index;
    // The models are captured by their old index before anything moves.
    const QList<MonitorModel*> fromOld = models.values(old);
    // With the same index no view moves; each model under it still gets moveToMonitor(old) twice.
    if (index == old) {
        // Every model stays; each is told twice, once for each side of the swap.
        for (MonitorModel* model : fromOld) {
            model->moveToMonitor(old);
            model->moveToMonitor(old);
        }
        return;
    }
    // For example, with old 0 and index 2, view 0 goes to window 2 and view 2 to window 0;
    // placeView reparents and resizes both.
    std::swap(viewList[old], viewList[index]);
    placeView(old);
    placeView(index);

    const QList<MonitorModel*> fromNew = models.values(index);
    // Both keys are cleared, then refilled the other way round, and each model is told its new
    // index.
    models.remove(old);
    models.remove(index);
    for (MonitorModel* model : fromOld) {
        models.insert(index, model);
        model->moveToMonitor(index);
    }
    for (MonitorModel* model : fromNew) {
        models.insert(old, model);
        model->moveToMonitor(old);
    }
}

int MonitorModelPrivate::displayIndexForScreen(int screenIndex) const
{
    // Null for an index outside the screen list, which skips both name checks.
    const QScreen* screen = screenAt(screenIndex);
    // True when the screen index is also a valid display index.
    const bool samePlace = screenIndex >= 0 && screenIndex < displayList.size();
    auto outputOf = [this](int display) { return static_cast<const DisplayInfo*>(displayList[display])->outputName(); };
    // Screens of several X screens may share one output name: the display at
    // the screen's own place wins, then the first of that name.
    if (screen && samePlace && outputOf(screenIndex) == screen->name())
        return screenIndex;
    // Falls back to the first display whose output name matches.
    for (int i = 0; screen && i < displayList.size(); ++i) {
        if (outputOf(i) == screen->name())
            return i;
    }
    // The engine lists displays in the order of Qt's screens.
    return samePlace ? screenIndex : -1;
}

int MonitorModelPrivate::calMatrixForCurrentDisplay() const
{
    const int display = displayIndexForScreen(mainScreen);
    // When no display matches the main screen, the result is CCFL.
    if (display < 0)
        return EnumWrapper::CCFL;
    return static_cast<const DisplayInfo*>(displayList[display])->calibrationType();
}

QString MonitorModelPrivate::displayNameForIndex(int displayIndex) const
{
    // An out-of-range index gives an empty name.
    if (displayIndex < 0 || displayIndex >= displayList.size())
        return QString();
    return static_cast<const DisplayInfo*>(displayList[displayIndex])->displayName();
}

void MonitorModelPrivate::saveSettings()
{
    // Turns the weeks back into the day count that the records store.
    const int reminderDays = ProfileRecord::reminderDaysForWeeks(reminderWeeks);
    DeviceProfileRecordManager* records = DeviceProfileRecordManager::instance();
    // Each display's record gets its calibration type and reminder days, keyed by display name.
    for (const QObject* object : qAsConst(displayList)) {
        const auto* display = static_cast<const DisplayInfo*>(object);
        records->setDisplayValue(QLatin1String(ProfileRecord::kCalibrationType), int(display->calibrationType()),
                                 display->displayName());
        records->setDisplayValue(QLatin1String(ProfileRecord::kReminder), reminderDays, display->displayName());
    }
    // The program-wide settings are written after the per-display records.
    HMLiteSettings::instance()->write({{QLatin1String(HMLiteSettings::kReminder), reminderDays},
                                       {QLatin1String(HMLiteSettings::kIccProfilerVersion), iccVersion},
                                       {QLatin1String(HMLiteSettings::kCheckForUpdates), checkForUpdates}});
}

void MonitorModelPrivate::hookFocusChanges()
{
    // A second call connects nothing, so onFocusChanged never runs twice for one change.
    if (focusHooked)
        return;
    focusHooked = true;
    connect(qApp, &QApplication::focusChanged, this, &MonitorModelPrivate::onFocusChanged);
}

void MonitorModelPrivate::onFocusChanged(QWidget* oldWidget, QWidget* newWidget)
{
    // Only the program becoming active: focus arriving from outside.
    if (oldWidget || !newWidget || windowList.isEmpty())
        return;
    // All windows come to the front first, then the main screen's window takes focus.
    for (QWidget* window : qAsConst(windowList))
        window->raise();
    windowList[mainScreen]->activateWindow();
}

bool MonitorModelPrivate::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts only to a Close on one of this state's own windows.
    if (event->type() == QEvent::Close && windowList.contains(static_cast<QWidget*>(watched))) {
        // Restores the profile before the loop ends; the later aboutToQuit call then finds
        // restored set and returns.
        quitApp();
        // The event still goes on to the base filter below, and is not eaten.
        QCoreApplication::exit(0);
    }
    return QObject::eventFilter(watched, event);
}

void MonitorModelPrivate::quitApp()
{
    // A window close and the end of the event loop both come here.
    if (restored)
        return;
    // Set before the restore, so any later call returns even if this one ends early.
    restored = true;
    // The restore uses the profile model's own monitor, not the screen that shows the main view
    // now.
    MonitorModelQuit::restoreDisplayProfile(*ProfileModelPrivate::instance());
}

} // namespace HuemaroApp
