// The tray application object of this product in a test program whose file
// name carries the product's key, under its own Xvfb with a tray host: its
// variant, menu, icon, display checks, balloon, reminder submenu, preferences
// dialog and pop-up, and how it lets go of its worker thread.
#include "Source/BrumoNotification.h"
#include "Source/BrumoPreferencesModel.h"
#include "Source/BrumoPreferencesView.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "Source/HuemaroBellun/HMBellunTrayApp.h"
#include "Common/Logger.h"
#include "Source/LoggerWarningBox.h"
#include "ProfileRecordLayout.h"
#include "QtBalloon.h"
#include "Source/TrayFactory.h"
#include "huemaro_test/EventuallyQt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

// Xlib's macros clash with Qt names: after Qt.
#include "TrayHost.h"

namespace {

constexpr double kWaitSeconds = 60; // only a bound for a hung test
// The same bound for the waits of Qt's own classes.
constexpr int kWaitMs = static_cast<int>(kWaitSeconds * 1000);

// The visible entries of a menu, submenus by their title.
QStringList visibleEntries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            texts.append(action->text());
    return texts;
}

QStringList entries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

void writeDisplayRecord(const QString& name, bool connected, const QString& created, const QString& type = {})
{
    QSettings settings;
    settings.beginGroup(ProfileRecord::displayGroupPath(name));
    settings.setValue(QLatin1String(ProfileRecord::kDisplayConnected), ProfileRecord::flagText(connected));
    if (!created.isNull())
        settings.setValue(QLatin1String(ProfileRecord::kProfileCreatedDate), created);
    if (!type.isEmpty())
        settings.setValue(QLatin1String(ProfileRecord::kDisplayType), type);
}

QString daysAgo(int days)
{
    return ProfileRecord::dateText(QDateTime::currentDateTime().addDays(-days));
}

class TrayObject : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tray object test";
        static char* argv[] = {name, nullptr};
        // Kept to the end: destroyed among the other statics it would outlive Qt's own.
        new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        // The scope that the tray object chooses; the records are written before it exists.
        QCoreApplication::setOrganizationName(QStringLiteral("Calvora"));
        QCoreApplication::setApplicationName(QStringLiteral("HuemaroBellun"));
        trayHost = TrayHost::start().release();
    }
    static void TearDownTestSuite()
    {
        if (trayHost) {
            trayHost->kill();
            trayHost->waitForFinished();
        }
        delete trayHost;
    }

    void SetUp() override
    {
        ASSERT_TRUE(trayHost) << "trayer did not start";
        QSettings store;
        store.clear();
        store.sync();
        log = std::make_unique<BrumoTrayLogger>(QStringLiteral("TrayObjectTest.txt"));
        helper = std::make_unique<BrumoTrayAppHelper>(log.get());
    }
    void TearDown() override
    {
        tray.reset();
        helper.reset();
        log.reset();
    }

    HMBellunTrayApp* start()
    {
        tray = trayFactoryInstance()->createTrayApp(helper.get(), log.get());
        return static_cast<HMBellunTrayApp*>(tray.get());
    }

    QStringList logLines() const
    {
        QFile file(log->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void writeStoreFile(const QByteArray& bytes)
    {
        QFile store(QSettings().fileName());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(bytes);
    }

    // The store was kept beside it as it was, once, and one log line names
    // the damage and the copy; the copy is removed.
    void expectKeptOnce(const QByteArray& damaged, const QString& damage) const
    {
        const QFileInfo file(QSettings().fileName());
        const QStringList copies =
            file.absoluteDir().entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << copies.join(QLatin1Char(' ')).toStdString();
        const QString copy = file.absoluteDir().filePath(copies.front());
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        const QStringList lines = logLines().filter(damage);
        ASSERT_EQ(lines.size(), 1) << logLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].contains(copy)) << lines[0].toStdString();
        QFile::remove(copy);
    }

    static QProcess* trayHost;
    std::unique_ptr<BrumoTrayLogger> log;
    std::unique_ptr<BrumoTrayAppHelper> helper;
    std::unique_ptr<BrumoTrayApp> tray;
};

QProcess* TrayObject::trayHost = nullptr;

TEST_F(TrayObject, ThisProductsVariantMenuAndIcon)
{
    HMBellunTrayApp* app = start();
    EXPECT_EQ(app->productId(), 11);
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Calvora"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("HuemaroBellun"));
    EXPECT_EQ(QCoreApplication::organizationDomain(), QStringLiteral("Calvora"));

    EXPECT_EQ(visibleEntries(app->trayMenu()),
              QStringList({"Profile Reminder", "Launch Huemaro Bellun...", "Preferences...", "Contact &Calvora...",
                           "Hide message windows", BrumoTrayApp::ownProgramName() + " 1.0.0", "&Exit"}));
    for (const QAction* action : app->trayMenu()->actions()) {
        if (action->text().endsWith(QLatin1String(" 1.0.0"))) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
    // No ambient source: no ambient submenu, switch entries or sampling.
    EXPECT_EQ(app->ambientLightSource(), nullptr);
    EXPECT_FALSE(app->trayMenu()->actions().contains(app->ambientMenu()->menuAction()));
    EXPECT_EQ(app->measureNowEntry(), nullptr);
    EXPECT_EQ(app->ambientSwitchEntry(), nullptr);
    EXPECT_FALSE(app->isAmbientTimerActive());
    EXPECT_FALSE(app->printerMenu()->menuAction()->isVisible());
    // The engine's one display of Xvfb has no record yet.
    ASSERT_EQ(app->displayList().size(), 1);
    EXPECT_EQ(entries(app->reminderMenu()), QStringList({"No devices have profiles."}));

    EXPECT_TRUE(app->trayIcon()->isVisible());
    EXPECT_EQ(app->trayIconIndex(), 0);
    EXPECT_TRUE(huemaro_test::eventuallyQt([] { return TrayHost::isIconEmbedded("tray object test"); }, 30));

    // The switch hides the balloons and offers to show them again.
    app->reProfilingStatusAction();
    EXPECT_TRUE(visibleEntries(app->trayMenu()).contains(QStringLiteral("Show message windows")));
    EXPECT_FALSE(visibleEntries(app->trayMenu()).contains(QStringLiteral("Hide message windows")));
    EXPECT_TRUE(QSettings().value(QStringLiteral("MenuIconShowReProfilingMessage")).toBool());
}

TEST_F(TrayObject, AnOldRecordGetsTheBalloonAtTheFirstCheckACurrentOneNone)
{
    const QString screen = QStringLiteral("screen");
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), 7);
    writeDisplayRecord(screen, true, daysAgo(10));
    // Neither counts: disconnected, or of the type the tray leaves alone.
    writeDisplayRecord(QStringLiteral("Gone"), false, daysAgo(400));
    writeDisplayRecord(QStringLiteral("Ubexa"), true, daysAgo(400), QStringLiteral("LCD_UBEXA"));
    // A display's own period does not count in this product.
    writeDisplayRecord(QStringLiteral("Own/Period"), true, daysAgo(3));
    QSettings().setValue(ProfileRecord::displayGroupPath(QStringLiteral("Own/Period")) + QStringLiteral("/Reminder"),
                         1);

    HMBellunTrayApp* app = start();
    EXPECT_EQ(visibleBalloon(), nullptr);
    app->onInitialCheck();
    EXPECT_EQ(app->status(), BrumoTrayApp::kStatusAttention);
    EXPECT_EQ(app->dueDisplays(), QStringList({screen}));
    EXPECT_EQ(app->trayIconIndex(), 3);
    EXPECT_EQ(app->trayIcon()->toolTip(), QStringLiteral("screen needs to be re-profiled. Click this message to "
                                                         "launch the application and re-profile now."));
    EXPECT_EQ(entries(app->reminderMenu()), QStringList({"screen needs to be re-profiled."}));
    EXPECT_TRUE(huemaro_test::eventuallyQt([] { return visibleBalloon() != nullptr; }, kWaitSeconds));
    for (QAction* entry : app->reminderMenu()->actions()) {
        EXPECT_FALSE(entry->isEnabled());
    }

    // A check with the same result leaves the submenu's entries as they are.
    const QList<QAction*> before = app->reminderMenu()->actions();
    app->onCheckDisplays();
    EXPECT_EQ(app->reminderMenu()->actions(), before);

    // A current profile: no balloon, the "all current" icon and no tooltip.
    writeDisplayRecord(screen, true, daysAgo(2));
    app->onCheckDisplays();
    EXPECT_EQ(app->status(), BrumoTrayApp::kStatusCurrent);
    EXPECT_TRUE(app->dueDisplays().isEmpty());
    EXPECT_EQ(app->trayIconIndex(), 1);
    EXPECT_TRUE(app->trayIcon()->toolTip().isEmpty());
    EXPECT_EQ(entries(app->reminderMenu()), QStringList({"All devices have current profiles."}));
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TrayObject, BrokenRecordsAreDueLoggedOnceAndLeftAsTheyAre)
{
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), 28);
    writeDisplayRecord(QStringLiteral("screen"), true, QStringLiteral("yesterday-ish"));
    writeDisplayRecord(QStringLiteral("Strange"), true, daysAgo(1), QStringLiteral("HOLOGRAM"));
    const QByteArray store = [] {
        QFile file(QSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QSettings().setValue(QStringLiteral("MenuIconShowReProfilingMessage"), true); // balloons off

    HMBellunTrayApp* app = start();
    app->onInitialCheck();
    app->onCheckDisplays();
    EXPECT_EQ(app->dueDisplays(), QStringList({"screen"}));
    EXPECT_EQ(app->trayIconIndex(), 3);
    EXPECT_EQ(visibleBalloon(), nullptr);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("yesterday-ish"))) << lines[0].toStdString();
    QFile file(QSettings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    EXPECT_TRUE(after.contains("ProfileCreatedDate=yesterday-ish")) << after.constData();
    EXPECT_TRUE(after.contains("DisplayType=HOLOGRAM")) << after.constData();
    EXPECT_FALSE(store.isEmpty());
}

TEST_F(TrayObject, ThePreferencesDialogSetsTheReminderOfEveryDisplayAndCancelRestores)
{
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), 7);
    writeDisplayRecord(QStringLiteral("screen"), true, daysAgo(10));
    writeDisplayRecord(QStringLiteral("Second"), true, daysAgo(12));
    HMBellunTrayApp* app = start();
    app->onInitialCheck();
    // In the order the store lists them.
    EXPECT_EQ(app->dueDisplays(), QStringList({"Second", "screen"}));

    ASSERT_EQ(app->preferenceViews().size(), 1);
    BrumoPreferencesView* view = app->preferenceViews().first();
    auto* box = view->findChild<QComboBox*>(QStringLiteral("cbProfileReminder"));
    ASSERT_TRUE(box);
    app->launchPreferences();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Huemaro Bellun"));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("ambientLightGroupWidget"))->isVisible());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("buttonBox"))->isVisible());
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), QStringLiteral("week"));

    // Cancel puts the model's value back.
    box->setCurrentIndex(box->findText(QStringLiteral("4 weeks")));
    view->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(box->currentText(), QStringLiteral("week"));
    EXPECT_EQ(QSettings().value(QLatin1String(ProfileRecord::kReminder)).toInt(), 7);

    // OK with "2 weeks": one period for every display, so both are current.
    app->launchPreferences();
    box->setCurrentIndex(box->findText(QStringLiteral("2 weeks")));
    view->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(QSettings().value(QLatin1String(ProfileRecord::kReminder)).toInt(), 14);
    app->onCheckDisplays();
    EXPECT_TRUE(app->dueDisplays().isEmpty());

    // A stored 21 days has no item here: OK keeps it rather than writing 7.
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), 21);
    app->launchPreferences();
    EXPECT_EQ(box->currentIndex(), -1);
    view->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_EQ(QSettings().value(QLatin1String(ProfileRecord::kReminder)).toInt(), 21);

    // Unchecking the box switches the reminder off.
    app->launchPreferences();
    auto* reminderBox = view->findChild<QAbstractButton*>(QStringLiteral("profileSaveReminderChkBox"));
    reminderBox->toggle();
    EXPECT_FALSE(box->isEnabled());
    view->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_EQ(QSettings().value(QLatin1String(ProfileRecord::kReminder)).toInt(), -1);
}

// A period that is no number reads as this product's default, 0 (never): the
// dialog shows the reminder off, and only a change the user makes is written.
TEST_F(TrayObject, AReminderThatIsNoNumberShowsTheDefaultAndStaysUntilChanged)
{
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), QStringLiteral("two weeks"));
    writeDisplayRecord(QStringLiteral("screen"), true, daysAgo(10));
    HMBellunTrayApp* app = start();
    app->onInitialCheck();
    EXPECT_TRUE(app->dueDisplays().isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"two weeks\" of Reminder"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("the default 0 is used"))) << lines[0].toStdString();

    BrumoPreferencesView* view = app->preferenceViews().first();
    auto* reminderBox = view->findChild<QAbstractButton*>(QStringLiteral("profileSaveReminderChkBox"));
    auto* box = view->findChild<QComboBox*>(QStringLiteral("cbProfileReminder"));
    auto* ok = view->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_TRUE(reminderBox && box && ok);
    const auto stored = [] { return QSettings().value(QLatin1String(ProfileRecord::kReminder)); };

    // Untouched, and switched on and off again: nothing to write.
    for (int toggles : {0, 2}) {
        SCOPED_TRACE(toggles);
        app->launchPreferences();
        EXPECT_FALSE(reminderBox->isChecked());
        EXPECT_FALSE(box->isEnabled());
        for (int i = 0; i < toggles; ++i)
            reminderBox->toggle();
        ok->click();
        EXPECT_EQ(stored().toString(), QStringLiteral("two weeks"));
    }

    app->launchPreferences();
    reminderBox->toggle();
    box->setCurrentIndex(box->findText(QStringLiteral("2 weeks")));
    ok->click();
    EXPECT_EQ(stored().toInt(), 14);
}

// A store that would not be written back as it stands is kept beside it
// before the agent writes it for the first time.
TEST_F(TrayObject, ADamagedStoreIsKeptBesideItWhenTheAgentStarts)
{
    const QByteArray damaged("[General]\nReminder=7\n\n[Dev\xff"
                             "ces]\nDisplays\\screen\\DisplayConnected=1\n");
    writeStoreFile(damaged);
    start();
    expectKeptOnce(damaged, QStringLiteral("is damaged at line 4 \"[Dev\\xffces]\""));
}

// A store damaged while the agent runs is kept beside it before the
// preferences' OK writes it: a quote left open takes in the lines after it,
// which the store would write back as one value.
TEST_F(TrayObject, ThePreferencesOkKeepsAStoreDamagedSinceTheStartBesideIt)
{
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), 7);
    HMBellunTrayApp* app = start();
    const QByteArray damaged("[General]\nReminder=7\n\n[g]\na=\"x\nb=2\n[h]\nc=3\n");
    writeStoreFile(damaged);
    BrumoPreferencesView* view = app->preferenceViews().first();
    auto* box = view->findChild<QComboBox*>(QStringLiteral("cbProfileReminder"));
    ASSERT_TRUE(box);
    app->launchPreferences();
    box->setCurrentIndex(box->findText(QStringLiteral("2 weeks")));
    view->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    expectKeptOnce(damaged, QStringLiteral("is damaged at line 5 \"a=\"x\""));
    EXPECT_EQ(QSettings().value(QLatin1String(ProfileRecord::kReminder)).toInt(), 14);
}

// It used to be centred from the size it had before it last opened, so that
// it opened lower the second time than the first.
TEST_F(TrayObject, ThePreferencesDialogOpensCentredOnTheSameSpotEachTime)
{
    HMBellunTrayApp* app = start();
    ASSERT_FALSE(app->preferenceViews().isEmpty());
    BrumoPreferencesView* view = app->preferenceViews().first();
    QList<QRect> opened;
    for (int i = 0; i < 3; ++i) {
        app->launchPreferences();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view, int(kWaitSeconds * 1000)));
        opened.append(view->geometry());
        view->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        ASSERT_FALSE(view->isVisible());
    }
    for (int i = 1; i < opened.size(); ++i)
        EXPECT_EQ(opened.at(i), opened.at(0))
            << "opening " << i + 1 << " at y " << opened.at(i).y() << ", the first at " << opened.at(0).y();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(std::abs(opened.at(0).center().x() - screen.center().x()), 1) << opened.at(0).x();
    EXPECT_LE(std::abs(opened.at(0).center().y() - screen.center().y()), 1) << opened.at(0).y();
}

// Pictures of the menu and the preferences as a user meets them after a first
// run with the defaults (a week's reminder stored), into build/screenshots
// (doc/screenshots keeps copies), with the texts they show.
TEST_F(TrayObject, ScreenshotsOfTheMenuAndThePreferencesWithTheirTexts)
{
    QSettings().setValue(QLatin1String(ProfileRecord::kReminder), 7);
    writeDisplayRecord(QStringLiteral("Luveno L24"), true, daysAgo(3));
    HMBellunTrayApp* app = start();
    app->onInitialCheck();
    const QString shots = QStringLiteral(HUEMARO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);

    QMenu* menu = app->trayMenu();
    menu->popup(QPoint(200, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, int(kWaitSeconds * 1000)));
    EXPECT_EQ(visibleEntries(menu),
              QStringList({"Profile Reminder", "Launch Huemaro Bellun...", "Preferences...", "Contact &Calvora...",
                           "Hide message windows", BrumoTrayApp::ownProgramName() + " 1.0.0", "&Exit"}));
    EXPECT_TRUE(menu->grab().save(shots + QStringLiteral("/tray-menu.png")));
    menu->hide();

    app->launchPreferences();
    BrumoPreferencesView* view = app->preferenceViews().first();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, int(kWaitSeconds * 1000)));
    // The period stored is the one shown.
    EXPECT_EQ(view->findChild<QComboBox*>(QStringLiteral("cbProfileReminder"))->currentText(), QStringLiteral("week"));
    EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("profileSaveReminderChkBox"))->isChecked());
    EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/tray-preferences.png")));
    view->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
}

TEST_F(TrayObject, ThePopUpShowsBlackTextAndReportsAClickOutsideItsCloseButton)
{
    HMBellunTrayApp* app = start();
    app->showNotification(QStringLiteral("Title"), QStringLiteral("Some text"));
    BrumoNotification* popup = app->notificationPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(325, 130));
    EXPECT_EQ(popup->title(), QStringLiteral("Title"));
    auto* label = popup->findChildren<QLabel*>().first();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));

    QSignalSpy clicks(popup, &BrumoNotification::sgNotificationClicked);
    popup->findChild<QPushButton*>()->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(clicks.count(), 0);

    app->showNotification(QStringLiteral("Again"), QStringLiteral("More text"));
    EXPECT_EQ(app->notificationPopup(), popup);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(TrayObject, UnnamedDisplaysAreNumberedAndTheWorkerIsStoppedBeforeItGoes)
{
    HMBellunTrayApp* app = start();
    const int used = int(app->displayList().size()) - 1; // Xvfb's display has a name
    EXPECT_EQ(used, 0);
    EXPECT_EQ(app->displayNameOrDefault(QStringLiteral("Named")), QStringLiteral("Named"));
    EXPECT_EQ(app->displayNameOrDefault(QString()), QStringLiteral("DISPLAY1"));
    EXPECT_EQ(app->displayNameOrDefault(QString()), QStringLiteral("DISPLAY2"));

    // A worker busy until asked to stop.
    std::atomic<bool> finished{false};
    std::unique_ptr<QThread> worker(QThread::create([&finished] {
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(5);
        finished = true;
    }));
    QThread* running = worker.get();
    worker->start();
    app->setWorkerThread(std::move(worker));
    EXPECT_TRUE(running->isRunning());
    tray.reset();
    EXPECT_TRUE(finished);
}

TEST_F(TrayObject, AFolderWarningFromTheWorkerIsShownOnTheGuiThread)
{
    // The product folder cannot be made: a plain file where "Calvora" belongs.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile blocker(home.filePath(QStringLiteral("Calvora")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    installLoggerWarningBox();

    std::unique_ptr<QThread> worker(
        QThread::create([] { Logger::getLogger(QStringLiteral("WorkerFirst.txt"))->info(QStringLiteral("x")); }));
    worker->start();
    ASSERT_TRUE(worker->wait(kWaitMs));
    QString shownText;
    bool onGuiThread = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->text();
        onGuiThread = box->thread() == QThread::currentThread() && QThread::currentThread() == qApp->thread();
        box->accept();
    });
    EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return !shownText.isEmpty(); }, kWaitSeconds));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("HuemaroBellun Failed to create logger at ")))
        << shownText.toStdString();
    Logger::setFolderWarning(nullptr);
    qputenv("XDG_DATA_HOME", dataHome);
}

} // namespace
