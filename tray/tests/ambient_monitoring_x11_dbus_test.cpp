// Ambient-light monitoring of a variant with the computer's light sensor
// (the test program's file name carries that product's key), fed by a sensor
// service in the test on the private system bus, over the simulated display
// whose profile a profiling run made: the submenu, a significant change of
// light rebuilding the profile at once or after the balloon's click, and a
// sensor that goes away during a run.
#include "AmbientRebuildChecks.h"
#include "Source/BrumoPreferencesModel.h"
#include "Source/BrumoTrayApp.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "device/CAmbientLightAwareSensorManagerEvents.h"
#include "Common/DisplayCreatorThread.h"
#include "FakeSensorProxy.h"
#include "ProfileFixtures.h"
#include "ProfileRecordLayout.h"
#include "QtBalloon.h"
#include "VireonUtils/UniStrings.h"
#include "huemaro_test/EventuallyQt.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

// Xlib's macros clash with Qt names: after Qt.
#include "TrayHost.h"

namespace {

using namespace AmbientRebuildChecks;

constexpr double kWaitSeconds = 120; // only a bound for a hung test
// Display name of the simulated display; it selects the record's settings group and appears in the
// submenu and log texts checked below.
const QString kDisplayName = QStringLiteral("Luveno L24");

// The generic tray with the sensor service as its light source.
class SensorTray : public BrumoTrayApp {
public:
    using BrumoTrayApp::BrumoTrayApp;
    // Exposes the tray's rebuild worker so that the tests can wait until it has stopped running.
    DisplayCreatorThread* worker() const { return rebuildWorker; }

protected:
    // The light source becomes the sensor-manager events object, so the readings come from the
    // FakeSensorProxy that each test publishes on the private system bus.
    std::unique_ptr<IAmbientLightAwareSensorManagerEvents> createAmbientSource() override
    {
        return std::make_unique<CAmbientLightAwareSensorManagerEvents>();
    }
};

// Properties the fake sensor publishes when it appears: an ambient-light sensor reporting the
// given level in lux.
QVariantMap sensorValues(double lux)
{
    return {{QStringLiteral("HasAmbientLight"), true},
            {QStringLiteral("LightLevelUnit"), QStringLiteral("lux")},
            {QStringLiteral("LightLevel"), lux}};
}

// Menu entries as text, with "--" for each separator, so that one list of strings can describe the
// whole submenu's layout.
QStringList entryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// Reads one value of this display's record in the settings scope set in SetUpTestSuite; empty when
// the key is absent.
QString recordValue(const char* key)
{
    QSettings settings;
    settings.beginGroup(ProfileRecord::displayGroupPath(kDisplayName));
    return settings.value(QLatin1String(key)).toString();
}

// The profile's "MeasuredAmbient" metadata, which the tests below expect to equal the run's
// average lux after a rebuild; empty when the profile cannot be loaded.
QString measuredAmbient(const QString& path)
{
    DisplayProfile profile(Logger::getLogger(QLatin1String(kProfileLoggerFileName)));
    if (!profile.load(path))
        return QString();
    profile.loadMetaData();
    return profile.metaData().value(QStringLiteral("MeasuredAmbient"));
}

class AmbientMonitoring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before any Qt or tray object exists, so the in-process code measures the same
        // simulated display as the profiling peer.
        qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
        static int argc = 1;
        static char name[] = "ambient monitoring test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // kept to the end, as Qt's own statics need
        QApplication::setQuitOnLastWindowClosed(false);
        // The scope that the tray object chooses for this product.
        QCoreApplication::setOrganizationName(QStringLiteral("Calvora"));
        QCoreApplication::setApplicationName(QStringLiteral("Tinvaro"));
        // Null when trayer did not come up; each test then stops at SetUp's first assertion.
        trayHost = TrayHost::start().release();
        // One profiling run serves the whole suite. Each test edits its own copy, so the file the
        // run made is only read.
        calibrationProfile = new QString(profilingRun());
    }
    static void TearDownTestSuite()
    {
        if (trayHost) {
            trayHost->kill();
            trayHost->waitForFinished();
        }
        delete trayHost;
        delete calibrationProfile;
    }

    void SetUp() override
    {
        ASSERT_TRUE(trayHost) << "trayer did not start";
        ASSERT_FALSE(calibrationProfile->isEmpty());
        // Empties the whole organisation and application scope, so no record or preference from an
        // earlier test reaches this one.
        QSettings().clear();
        log = std::make_unique<BrumoTrayLogger>(QStringLiteral("AmbientMonitoringTest.txt"));
        helper = std::make_unique<BrumoTrayAppHelper>(log.get());
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("fake-sensor-proxy")));
        ASSERT_TRUE(serviceBus->isConnected()) << "needs the private system bus";
        sensor = std::make_unique<FakeSensorProxy>(*serviceBus);

        // The calibration program's profile as if built with CIECAM02, made
        // for 100 lux by the helper itself.
        profile = ColorDirectory::instance().path() + QStringLiteral("Luveno L24_Ambient.icm");
        // Each replacement takes effect only where the document holds exactly the original text
        // (Ambient -1, UseCIECAM02 0); anything else keeps its value in the copy.
        ASSERT_TRUE(ProfileFixtures::withDocument(*calibrationProfile, profile, [](std::string& text) {
            ProfileFixtures::replace(text, "Name=\"Ambient\" Value=\"-1\"", "Name=\"Ambient\" Value=\"100\"");
            ProfileFixtures::replace(text, "Name=\"UseCIECAM02\" Value=\"0\"", "Name=\"UseCIECAM02\" Value=\"1\"");
        }));
        QString errorText;
        ASSERT_TRUE(DisplayProfileUtil::installAndActivateDisplayProfile(profile, kDisplay, errorText))
            << errorText.toStdString();
        // The metadata check right after confirms that 100 was written, the level every test
        // starts from.
        ASSERT_TRUE(helper->updateProfileWithAmbient(100, kDisplay));
        ASSERT_EQ(measuredAmbient(profile), QStringLiteral("100"));

        // A current record, two samples a run.
        QSettings settings;
        // A sampling run ends after two readings and acts on their average; 110 and 115 give 112.5
        // in the first test.
        settings.setValue(QStringLiteral("NumberOfSamplesForAmbientMonitoring"), 2);
        settings.beginGroup(ProfileRecord::displayGroupPath(kDisplayName));
        settings.setValue(QLatin1String(ProfileRecord::kDisplayConnected), ProfileRecord::flagText(true));
        // A creation date of yesterday lets each test tell whether a rebuild stamped a newer one.
        settings.setValue(QLatin1String(ProfileRecord::kProfileCreatedDate), yesterday);
        settings.setValue(QLatin1String(ProfileRecord::kReminder), 28);
    }
    void TearDown() override
    {
        // The tray goes first because it holds raw pointers to the helper and the log, and because
        // it should be gone before the sensor leaves the bus.
        tray.reset();
        if (sensor)
            sensor->leave();
        sensor.reset();
        helper.reset();
        log.reset();
    }

    SensorTray* start(int monitoringMode)
    {
        QSettings settings;
        settings.beginGroup(ProfileRecord::displayGroupPath(kDisplayName));
        // Written and synced before the tray is made, so that init() reads this mode.
        settings.setValue(QLatin1String(ProfileRecord::kAmbientMonitoringMode), monitoringMode);
        settings.sync();
        // The sensor appears at 100 lux, the profile's starting level, before the tray looks for
        // it.
        EXPECT_TRUE(sensor->appear(sensorValues(100.0)));
        tray = std::make_unique<SensorTray>(helper.get(), log.get());
        tray->init();
        // Claimed, and the level and unit read that follow the claim: a change
        // fed before then could reach the tray ahead of its unit.
        int levels = 0;
        // Counts readings only for this wait. The connection is dropped once the sensor is claimed
        // and at least one level has arrived.
        const QMetaObject::Connection counting =
            QObject::connect(tray->ambientLightSource(), &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived,
                             [&levels] { ++levels; });
        EXPECT_TRUE(huemaro_test::eventuallyQt([&] { return tray->ambientLightSource()->hasSensors() && levels > 0; },
                                               kWaitSeconds));
        QObject::disconnect(counting);
        return tray.get();
    }

    // Lux values from the sensor, each taken in before the next.
    void feed(std::initializer_list<double> values)
    {
        // One value at a time, each with a fresh counter, so that a reading of an earlier value
        // cannot end the wait for a later one and the model receives the values in order.
        for (double lux : values) {
            int seen = 0;
            QMetaObject::Connection counting =
                QObject::connect(tray->ambientLightSource(),
                                 &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived, [&seen] { ++seen; });
            // Only LightLevel changes; the unit published by sensorValues stays as it was.
            sensor->change({{QStringLiteral("LightLevel"), lux}});
            EXPECT_TRUE(huemaro_test::eventuallyQt([&seen] { return seen > 0; }, kWaitSeconds));
            QObject::disconnect(counting);
        }
    }

    // Waits until the worker has rebuilt the profile and the tray has taken the end in.
    bool rebuilt(const QString& lux)
    {
        // All three must hold: the metadata shows the expected level, no model is still
        // rebuilding, and the worker thread has finished. The checks that follow then see the
        // final state.
        return huemaro_test::eventuallyQt(
            [&] {
                return measuredAmbient(profile) == lux && tray->rebuildingModelCount() == 0
                       && !tray->worker()->isRunning();
            },
            kWaitSeconds);
    }

    QString logText() const { return QString::fromUtf8(ProfileFixtures::bytesOf(log->filePath())); }

    static QProcess* trayHost;
    static QString* calibrationProfile;
    // Computed once per test object, so that SetUp and the checks compare the same text.
    const QString yesterday = ProfileRecord::dateText(QDateTime::currentDateTime().addDays(-1));
    QString profile;
    std::unique_ptr<BrumoTrayLogger> log;
    std::unique_ptr<BrumoTrayAppHelper> helper;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<FakeSensorProxy> sensor;
    std::unique_ptr<SensorTray> tray;
};

QProcess* AmbientMonitoring::trayHost = nullptr;
QString* AmbientMonitoring::calibrationProfile = nullptr;

TEST_F(AmbientMonitoring, TheSubmenuStandsBeforeTheReminderAndASignificantChangeRebuildsTheProfile)
{
    SensorTray* app = start(1); // automatic correction
    EXPECT_EQ(app->productId(), 6);
    const QList<QAction*> top = app->trayMenu()->actions();
    // The ambient submenu must sit directly before the reminder submenu in the top menu.
    const int ambientAt = top.indexOf(app->ambientMenu()->menuAction());
    ASSERT_GE(ambientAt, 0);
    EXPECT_EQ(top.value(ambientAt + 1), app->reminderMenu()->menuAction());
    EXPECT_EQ(app->ambientMenu()->title(), QStringLiteral("Ambient Monitoring"));
    // The second entry shows the record's creation date, converted from ISO text to Qt's text
    // format.
    const QString updated = QStringLiteral("Profile last updated at %1")
                                .arg(QDateTime::fromString(yesterday, Qt::ISODate).toString(Qt::TextDate));
    EXPECT_EQ(entryTexts(app->ambientMenu()),
              QStringList({"Ambient Monitoring Enabled for " + kDisplayName, updated, "--", "--",
                           "Measure Ambient and Rebuild Profile", "HuemaroBellun Device Ready"}));
    EXPECT_TRUE(app->ambientRebuildEntry()->isEnabled());
    // Building the same submenu again leaves its entries in place.
    const QList<QAction*> shown = app->ambientMenu()->actions();
    app->rebuildAmbientSettings();
    EXPECT_EQ(app->ambientMenu()->actions(), shown);

    // While the worker rebuilds, the entry says so and cannot be picked.
    QStringList whileRebuilding;
    QObject receiver;
    // BlockingQueuedConnection holds the worker in its emit until the lambda has run on this
    // thread. The entry is therefore read just as the rebuild starts, not after it has ended.
    QObject::connect(
        app->worker(), &DisplayCreatorThread::sgUpdatedProfileWithAmbientStarted, &receiver,
        [&] {
            whileRebuilding << app->ambientRebuildEntry()->text()
                            << QString::number(app->ambientRebuildEntry()->isEnabled());
        },
        Qt::BlockingQueuedConnection);

    // A change within the significant difference rebuilds nothing.
    BrumoPreferencesModel* model = app->preferenceModels().value(0);
    ASSERT_NE(model, nullptr);
    // Starting a sampling run by hand also starts the tray's ambient timer; the end of the run
    // stops both.
    model->onMeasureAmbientLightOnTimer();
    EXPECT_TRUE(model->isMeasuring());
    EXPECT_TRUE(app->isAmbientTimerActive());
    // 110 and 115 average 112.5, which is not taken as significant against 100, so no worker
    // starts and the date stays.
    feed({110.0, 115.0});
    EXPECT_FALSE(model->isMeasuring());
    EXPECT_FALSE(app->isAmbientTimerActive());
    EXPECT_EQ(model->averageLux(), 112.5);
    EXPECT_FALSE(app->worker()->isRunning());
    EXPECT_EQ(recordValue(ProfileRecord::kProfileCreatedDate), yesterday);

    // One second before now, so that a stored creation time in whole seconds still compares as not
    // earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    model->onMeasureAmbientLightOnTimer();
    feed({400.0, 402.0});
    // 400 and 402 average 401, so the rebuilt profile must report 401. On a timeout the log is
    // printed.
    ASSERT_TRUE(rebuilt(QStringLiteral("401"))) << logText().toStdString();
    EXPECT_EQ(whileRebuilding, QStringList({"Profile update in progress", "0"}));
    EXPECT_GE(QDateTime::fromString(recordValue(ProfileRecord::kProfileCreatedDate), Qt::ISODate), before);
    EXPECT_EQ(app->ambientRebuildEntry()->text(), QStringLiteral("Measure Ambient and Rebuild Profile"));
    EXPECT_TRUE(app->ambientRebuildEntry()->isEnabled());
    // The rebuild keeps the same file active rather than activating another.
    EXPECT_EQ(activeProfile(), profile);
}

TEST_F(AmbientMonitoring, NotifyOnlyShowsTheBalloonWhoseClickRebuildsForTheLevelMeasured)
{
    SensorTray* app = start(2); // notify only
    app->onInitialCheck();
    EXPECT_EQ(app->status(), BrumoTrayApp::kStatusCurrent);
    BrumoPreferencesModel* model = app->preferenceModels().value(0);
    ASSERT_NE(model, nullptr);
    model->onMeasureAmbientLightOnTimer();
    // 300 and 310 average 305, which does count as significant. In this mode, however, only the
    // balloon follows, and the profile keeps 100.
    feed({300.0, 310.0});
    EXPECT_FALSE(app->worker()->isRunning());
    EXPECT_EQ(measuredAmbient(profile), QStringLiteral("100"));
    EXPECT_TRUE(app->ambientMessageWasShown());
    // Qt's own balloon carries the message when no notification service takes it; the test waits
    // until it is shown.
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return visibleBalloon() != nullptr; }, kWaitSeconds));
    EXPECT_TRUE(balloonText(visibleBalloon())
                    .contains(QStringLiteral("Huemaro Bellun has detected a change in your ambient lighting. Click "
                                             "this message to update your profile now.")))
        << balloonText(visibleBalloon()).toStdString();

    // The click samples once more and rebuilds every display for that level.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Emitting the signal by hand stands for the user's click on the balloon.
    emit app->trayIcon()->messageClicked();
    EXPECT_TRUE(model->isMeasuring());
    EXPECT_EQ(app->ambientRebuildEntry()->text(), QStringLiteral("Profile update in progress"));
    EXPECT_FALSE(app->ambientRebuildEntry()->isEnabled());
    // 250 and 260 average 255. The rebuild uses the level sampled after the click, not the 305
    // that raised the balloon.
    feed({250.0, 260.0});
    ASSERT_TRUE(rebuilt(QStringLiteral("255"))) << logText().toStdString();
    EXPECT_GE(QDateTime::fromString(recordValue(ProfileRecord::kProfileCreatedDate), Qt::ISODate), before);
    EXPECT_EQ(app->ambientRebuildEntry()->text(), QStringLiteral("Measure Ambient and Rebuild Profile"));
    EXPECT_TRUE(app->ambientRebuildEntry()->isEnabled());
}

TEST_F(AmbientMonitoring, ASensorThatGoesAwayCancelsTheRunWithALogLine)
{
    SensorTray* app = start(1);
    BrumoPreferencesModel* model = app->preferenceModels().value(0);
    ASSERT_NE(model, nullptr);
    model->onMeasureAmbientLightOnTimer();
    // Only one of the two samples arrives, so the run is still open when the sensor leaves.
    feed({400.0});
    EXPECT_TRUE(model->isMeasuring());
    sensor->leave();
    ASSERT_TRUE(huemaro_test::eventuallyQt([model] { return !model->isMeasuring(); }, kWaitSeconds));
    EXPECT_FALSE(app->isAmbientTimerActive());
    EXPECT_TRUE(logText().contains(
        QStringLiteral("The ambient-light sensor went away during a sampling run for %1; the run is cancelled.")
            .arg(kDisplayName)))
        << logText().toStdString();
    EXPECT_FALSE(app->worker()->isRunning());
    // Cancelling the run leaves both the profile and its record as they were.
    EXPECT_EQ(measuredAmbient(profile), QStringLiteral("100"));
    EXPECT_EQ(recordValue(ProfileRecord::kProfileCreatedDate), yesterday);
}

} // namespace
