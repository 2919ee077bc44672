// The monitor model on two screens: one window and view per screen, the
// display list with the calibration-matrix recommendations, the settings and
// the records, the models of the QML documents and the swap of the main view.
// The test runs under an Xvfb of its own with two screens.
#include "DisplayInfo.h"
#include "EnumWrapper.h"
#include "HMLiteSettings.h"
#include "MonitorModel.h"
#include "MonitorModelPrivate.h"
#include "QmlTypeRegistration.h"
#include "SharedNames.h"
#include "TestSupport.h"
#include "monitor_screens_test.h"
#include "monitor_shipped_displays_test.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

MonitorModelPrivate* state()
{
    return MonitorModelPrivate::instance();
}

QSettings& store()
{
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QLatin1String(SharedNames::kOrganizationName),
                              QLatin1String(SharedNames::kApplicationName));
    settings.sync();
    return settings;
}

QVariant record(const QString& display, const char* key)
{
    return store().value(QStringLiteral("Devices/Displays/%1/%2").arg(display, QLatin1String(key)));
}

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    if (item->objectName() == name)
        found << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

QStringList displayEntries(QQuickWidget* view)
{
    QList<QQuickItem*> items;
    collect(view->rootObject(), QStringLiteral("displayEntry"), items);
    QStringList texts;
    for (const QQuickItem* item : items)
        texts << item->property("text").toString();
    return texts;
}

MonitorModel* documentModel(QQuickWidget* view)
{
    return view->rootObject()->findChild<MonitorModel*>(QStringLiteral("monitorModel"));
}

QString document(QQuickWidget* view)
{
    return view->source().fileName();
}

class MonitorViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MonitorScreens::prepareFiles();

        TestSupport::application<QApplication>();
        QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
        QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
        // A stored choice beats the recommendation; a record of a display that
        // is gone is marked not connected.
        store().setValue(QStringLiteral("Reminder"), 21);
        store().setValue(QStringLiteral("Devices/Displays/Luveno L24/CalibrationType"), 0);
        store().setValue(QStringLiteral("Devices/Displays/Gone Display/DisplayConnected"), QStringLiteral("1"));
        store().sync();

        registerQmlTypes();
        state()->createViews();
        huemaro_test::eventuallyQt([] {
            for (QWidget* window : state()->windows()) {
                if (!window->windowHandle() || !window->windowHandle()->isExposed())
                    return false;
            }
            return true;
        });
    }
};

TEST_F(MonitorViewsTest, EachScreenGetsAWindowWithItsOwnViewAtTheScreensRectangle)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(state()->numMonitors(), 2);
    ASSERT_EQ(state()->windows().size(), 2);
    const QStringList documents{QStringLiteral("main.qml"), QStringLiteral("main1.qml")};
    for (int i = 0; i < 2; ++i) {
        QWidget* window = state()->windows()[i];
        QQuickWidget* view = state()->views()[i];
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Huemaro Bellun")); // as the desktop entry names it
        EXPECT_EQ(window->windowHandle()->screen(), screens[i]);
        EXPECT_EQ(window->geometry(), screens[i]->geometry());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(view->parentWidget(), window);
        EXPECT_EQ(view->status(), QQuickWidget::Ready);
        EXPECT_EQ(document(view), documents[i]);
        ASSERT_NE(view->rootObject(), nullptr);
        EXPECT_EQ(view->rootObject()->size(), QSizeF(screens[i]->geometry().size()));
    }
    EXPECT_EQ(state()->windows()[0]->geometry().size(), QSize(1920, 1080));
    EXPECT_EQ(state()->windows()[1]->geometry().size(), QSize(1680, 1050));
}

TEST_F(MonitorViewsTest, EveryViewListsBothDisplaysWithTheirRecommendedMatrix)
{
    ASSERT_EQ(state()->displays().size(), 2);
    const auto* first = qobject_cast<DisplayInfo*>(state()->displays()[0]);
    const auto* second = qobject_cast<DisplayInfo*>(state()->displays()[1]);
    EXPECT_EQ(first->displayName(), QStringLiteral("Luveno L24"));
    EXPECT_EQ(first->recommendedCalibrationType(), EnumWrapper::CCFL);
    EXPECT_EQ(first->calibrationType(), EnumWrapper::WHITE_LED);
    EXPECT_EQ(second->displayName(), QStringLiteral("DISPLAY1"));
    EXPECT_EQ(second->recommendedCalibrationType(), EnumWrapper::WHITE_LED);
    EXPECT_EQ(second->calibrationType(), EnumWrapper::WHITE_LED);

    const QStringList expected{QStringLiteral("Luveno L24: white LED backlight (recommended: CCFL)"),
                               QStringLiteral("DISPLAY1: white LED backlight (recommended: white LED)")};
    for (QQuickWidget* view : state()->views())
        EXPECT_EQ(displayEntries(view), expected) << document(view).toStdString();

    const QString log = QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("Display Name: Luveno L24 -- Display Id: LVN2417")));
    EXPECT_TRUE(log.contains(QStringLiteral("Display Name: DISPLAY1 -- Display Id: ORV0522")));

    EXPECT_EQ(record(QStringLiteral("Luveno L24"), "DisplayConnected").toString(), QStringLiteral("1"));
    EXPECT_EQ(record(QStringLiteral("DISPLAY1"), "DisplayConnected").toString(), QStringLiteral("1"));
    EXPECT_EQ(record(QStringLiteral("Gone Display"), "DisplayConnected").toString(), QStringLiteral("0"));

    MonitorModel model;
    EXPECT_EQ(model.displayNameForIndex(1), QStringLiteral("DISPLAY1"));
    EXPECT_EQ(model.displayNameForIndex(2), QString());
    EXPECT_EQ(model.displayNameForIndex(-1), QString());
}

TEST_F(MonitorViewsTest, SavingWritesTheSettingsAndEveryDisplaysRecord)
{
    MonitorModel model;
    // 21 days read as 3 weeks.
    EXPECT_EQ(int(model.reminder()), 3);
    model.setReminder(EnumWrapper::Reminder_Every2Weeks);
    model.setProfileVersion(EnumWrapper::IccVersion_4);
    model.setAutoUpdate(false);
    model.saveSettings();

    EXPECT_EQ(store().value(QStringLiteral("Reminder")).toInt(), 14);
    EXPECT_EQ(store().value(QStringLiteral("ICCProfilerVersion")).toInt(), 1);
    EXPECT_EQ(store().value(QStringLiteral("CheckForUpdates")).toBool(), false);
    for (const QString& display : {QStringLiteral("Luveno L24"), QStringLiteral("DISPLAY1")}) {
        EXPECT_EQ(record(display, "Reminder").toInt(), 14) << display.toStdString();
        EXPECT_EQ(record(display, "CalibrationType").toInt(), 0) << display.toStdString();
    }
    EXPECT_FALSE(store().contains(QStringLiteral("Devices/Displays/Gone Display/Reminder")));
}

TEST_F(MonitorViewsTest, DocumentsRegisterTheirModelsOnceAndBelowFour)
{
    QQuickWidget* mainView = state()->views()[0];
    QQuickWidget* secondView = state()->views()[1];
    ASSERT_NE(documentModel(mainView), nullptr);
    ASSERT_NE(documentModel(secondView), nullptr);
    EXPECT_TRUE(state()->modelsAt(0).contains(documentModel(mainView)));
    EXPECT_TRUE(state()->modelsAt(1).contains(documentModel(secondView)));
    EXPECT_EQ(documentModel(secondView)->numMonitors(), 2);

    MonitorModel outOfRange;
    outOfRange.setInitMonitorIndex(4);
    EXPECT_EQ(outOfRange.currentMonitorIndex(), -1);
    MonitorModel once;
    once.setInitMonitorIndex(3);
    once.setInitMonitorIndex(1);
    EXPECT_EQ(once.currentMonitorIndex(), 3);
    EXPECT_TRUE(state()->modelsAt(3).contains(&once));

    // Changes smaller than 0.00001 are no change.
    int effectSignals = 0;
    QObject::connect(&once, &MonitorModel::sgViewerEffectChanged, [&effectSignals] { ++effectSignals; });
    once.setViewerEffect(1.000005);
    EXPECT_EQ(once.viewerEffect(), 1.0);
    once.setViewerEffect(1.1);
    EXPECT_EQ(once.viewerEffect(), 1.1);
    EXPECT_EQ(effectSignals, 1);
    once.setViewerEffect(1.0);
}

TEST_F(MonitorViewsTest, TheMainViewMovesToAnotherScreenAndItsModelsFollow)
{
    QQuickWidget* mainView = state()->views()[0];
    QQuickWidget* secondView = state()->views()[1];
    MonitorModel* mainModel = documentModel(mainView);
    MonitorModel* secondModel = documentModel(secondView);
    ASSERT_TRUE(mainModel && secondModel);
    ASSERT_TRUE(secondModel->swapAllowed());
    // The main view's display decides the matrix: first the stored choice of display 0.
    EXPECT_EQ(mainModel->calMatrixForCurrentDisplay(), int(EnumWrapper::WHITE_LED));
    EXPECT_EQ(mainModel->currentDisplayIndex(), 0);

    int mainMoves = 0;
    QObject::connect(mainModel, &MonitorModel::sgCurrentMonitorIndexChanged, [&mainMoves] { ++mainMoves; });
    secondModel->makePrimary();

    EXPECT_EQ(state()->currentIndex(), 1);
    EXPECT_EQ(state()->views()[1], mainView);
    EXPECT_EQ(state()->views()[0], secondView);
    EXPECT_EQ(mainView->parentWidget(), state()->windows()[1]);
    EXPECT_EQ(secondView->parentWidget(), state()->windows()[0]);
    EXPECT_EQ(mainView->rootObject()->size(), QSizeF(1680, 1050));
    EXPECT_EQ(secondView->rootObject()->size(), QSizeF(1920, 1080));
    EXPECT_EQ(mainModel->currentMonitorIndex(), 1);
    EXPECT_EQ(secondModel->currentMonitorIndex(), 0);
    EXPECT_EQ(mainMoves, 1);
    EXPECT_EQ(mainModel->currentDisplayIndex(), 1);
    // The QML follows: the run is now for the second display.
    QObject* profiles = mainView->rootObject()->findChild<QObject*>(QStringLiteral("profileModel"));
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(profiles->property("monitorIndex").toInt(), 1);

    // The windows stayed where they were.
    EXPECT_EQ(state()->windows()[1]->geometry().size(), QSize(1680, 1050));

    // Moving to where it already is leaves everything, and tells the models twice.
    mainModel->makePrimary();
    EXPECT_EQ(state()->views()[1], mainView);
    EXPECT_EQ(mainMoves, 3);

    // Not allowed: nothing moves.
    state()->setSwapAllowed(false);
    documentModel(secondView)->makePrimary();
    EXPECT_EQ(state()->currentIndex(), 1);
    state()->setSwapAllowed(true);
    documentModel(secondView)->makePrimary();
    EXPECT_EQ(state()->views()[0], mainView);
    EXPECT_EQ(mainModel->currentMonitorIndex(), 0);
}

TEST_F(MonitorViewsTest, TheMainViewShowsTheBeforeAfterImage)
{
    const QString profile =
        MonitorShippedDisplays::savedProfile(QStringLiteral("Luveno L24"), QStringLiteral("Luveno L24_D65.icm"));
    QQuickItem* root = state()->views()[state()->currentIndex()]->rootObject();
    QObject* beforeAfter = root->findChild<QObject*>(QStringLiteral("beforeAfterModel"));
    QList<QQuickItem*> images;
    collect(root, QStringLiteral("beforeImage"), images);
    ASSERT_EQ(images.size(), 1);
    QObject* image = images.front();
    ASSERT_TRUE(beforeAfter && image);
    QMetaObject::invokeMethod(beforeAfter, "convertImageWithProfile", Q_ARG(QString, profile), Q_ARG(bool, true));
    const int ready = 1; // Image.Ready
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return image->property("status").toInt() == ready; }))
        << image->property("status").toInt();
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(192, 128));
}

// Ticks: property changes on one of the program's windows, made from another
// connection to its X server. Each tells the program the server's time, as user
// input would, and the program has read every event sent to it before a tick
// once it has read that tick.
class Ticks : public QAbstractNativeEventFilter {
public:
    Ticks(Display* display, Window window)
        : display_(display)
        , window_(window)
        , atom_(XInternAtom(display, "HUEMARO_TEST_TICK", False))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Ticks() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    Ticks(const Ticks&) = delete;
    Ticks& operator=(const Ticks&) = delete;

    void send()
    {
        XChangeProperty(display_, window_, atom_, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("1"), 1);
        XFlush(display_);
        ++sent_;
    }

    int sent() const { return sent_; }
    bool allRead() const { return read_ == sent_; }

    bool nativeEventFilter(const QByteArray&, void* message, long*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            if (change->window == window_ && change->atom == atom_)
                ++read_;
        }
        return false;
    }

private:
    Display* display_;
    Window window_;
    Atom atom_;
    int sent_ = 0;
    int read_ = 0;
};

Window inputFocus(Display* display)
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus;
}

TEST_F(MonitorViewsTest, ComingBackFromAnotherProgramActivatesTheMainViewsWindow)
{
    QWidget* mainWindow = state()->windows()[state()->currentIndex()];
    QWidget* otherWindow = state()->windows()[1 - state()->currentIndex()];
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window stranger = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapRaised(display, stranger);
    XSync(display, False);

    // Another program takes the keyboard: no window of ours is active. The
    // program may not yet have read the focus changes of the tests before and
    // may take the focus back on reading them, so the stranger takes it until
    // the program has read everything up to a tick after that and holds none.
    // The X server takes a focus request only with a time after the
    // stranger's, and the program knows that time from the tick.
    Ticks ticks(display, state()->windows()[0]->winId());
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] {
        if (!ticks.allRead())
            return false;
        if (ticks.sent() > 0 && QApplication::activeWindow() == nullptr && inputFocus(display) == stranger)
            return true;
        XSetInputFocus(display, stranger, RevertToParent, CurrentTime);
        ticks.send();
        return false;
    }));

    // Focus arriving from outside, even into the other window, brings the
    // main view's window forward.
    otherWindow->activateWindow();
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return mainWindow->isActiveWindow(); }));

    // Focus moving between the program's windows changes nothing.
    otherWindow->activateWindow();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return otherWindow->isActiveWindow(); }));
    huemaro_test::eventuallyQt([] { return false; }, 0.3);
    EXPECT_TRUE(otherWindow->isActiveWindow());
    XDestroyWindow(display, stranger);
    XCloseDisplay(display);
}

TEST_F(MonitorViewsTest, ClosingAWindowEndsTheProgram)
{
    int quits = 0;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&quits] { ++quits; });
    QTimer::singleShot(0, [] { state()->windows()[1]->close(); });
    // The loop ends with exit code 0 through the close.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(quits, 1);
}

} // namespace

int main(int argc, char** argv)
{
    return MonitorScreens::runUnderTwoScreens(argc, argv);
}
