// The application object's power handling against a private system bus on
// which this test plays logind.
#include "FakeLogind.h"
#include "LogindNames.h"
#include "PowerAwareApplication.h"
#include "PowerEvent.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Records the power events that reach the application object.
class PowerEventRecorder : public QObject {
public:
    QList<int> kinds;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == PowerEvent::eventType())
            kinds << static_cast<PowerEvent*>(event)->kind;
        return false;
    }
};

class PowerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        app = TestSupport::application<PowerAwareApplication>();
        managerThread.start();
        manager.moveToThread(&managerThread);
        logind = new QDBusConnection(
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("fake-logind")));
        ASSERT_TRUE(logind->registerService(QLatin1String(Logind::kService)));
        ASSERT_TRUE(logind->registerObject(QLatin1String(Logind::kPath), &manager, QDBusConnection::ExportAllSlots));
        // Watched only now, as with a logind that has been running since boot:
        // the application's connection asks the name's owner as it starts to
        // watch. A watch made before would learn the owner from a bus signal
        // at some later moment, and logind's signals until then would be lost.
        app->watchPowerEvents();
    }
    static void TearDownTestSuite()
    {
        managerThread.quit();
        managerThread.wait();
    }
    void SetUp() override { app->installEventFilter(&recorder); }
    void TearDown() override { app->removeEventFilter(&recorder); }

    static void prepareForSleep(bool goingToSleep)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(Logind::kPath), QLatin1String(Logind::kManager),
                                                         QLatin1String(Logind::kPrepareForSleep));
        signal << goingToSleep;
        logind->send(signal);
    }

    static PowerAwareApplication* app;
    static QDBusConnection* logind;
    static FakeLogindManager manager;
    static QThread managerThread;
    PowerEventRecorder recorder;
};
PowerAwareApplication* PowerTest::app = nullptr;
QDBusConnection* PowerTest::logind = nullptr;
FakeLogindManager PowerTest::manager;
QThread PowerTest::managerThread;

TEST_F(PowerTest, ResumeFromSleepPostsOneResumedEvent)
{
    ASSERT_TRUE(app->isWatchingPowerEvents());
    prepareForSleep(true);
    prepareForSleep(false);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !recorder.kinds.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.kinds, QList<int>{PowerEvent::Resumed});
    EXPECT_TRUE(TestFiles::contents(TestFiles::programLogPath()).contains("]  INFO  Power event: Resumed\n"));
}

TEST_F(PowerTest, PowerSourceChangesPostOneEventEach)
{
    QTemporaryDir supplies;
    const QString mains = supplies.filePath(QStringLiteral("AC"));
    TestFiles::write(mains + QStringLiteral("/type"), "Mains\n");
    app->setPowerSupplyFolder(supplies.path());

    TestFiles::write(mains + QStringLiteral("/online"), "1\n");
    app->refreshPowerSource();
    EXPECT_TRUE(app->isAcPowered());
    app->onPowerStatusChange(); // no change: nothing

    TestFiles::write(mains + QStringLiteral("/online"), "0\n");
    app->onPowerStatusChange();
    app->onPowerStatusChange();
    EXPECT_FALSE(app->isAcPowered());

    TestFiles::write(mains + QStringLiteral("/online"), "1\n");
    app->onPowerStatusChange();
    EXPECT_TRUE(app->isAcPowered());

    app->setPowerSupplyFolder(supplies.filePath(QStringLiteral("missing")));
    app->onPowerStatusChange(); // unreadable: the flag stays
    EXPECT_TRUE(app->isAcPowered());

    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.kinds, (QList<int>{PowerEvent::OnBattery, PowerEvent::OnAcPower}));
}

TEST_F(PowerTest, KeepAwakeHoldsALogindInhibitor)
{
    app->disablePowerSaving();
    EXPECT_TRUE(app->isPowerSavingDisabled());
    EXPECT_EQ(manager.inhibitArguments,
              (QStringList{QStringLiteral("sleep:idle"), QStringLiteral("Huemaro Bellun"),
                           QStringLiteral("Measuring colour patches"), QStringLiteral("block")}));
    app->enablePowerSaving();
    EXPECT_FALSE(app->isPowerSavingDisabled());
}

TEST(PowerEventType, IsRegisteredOnce)
{
    const QEvent::Type type = PowerEvent::eventType();
    EXPECT_GE(int(type), int(QEvent::User));
    EXPECT_EQ(PowerEvent(PowerEvent::OnBattery).type(), type);
}

} // namespace
