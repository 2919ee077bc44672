// The utilities' desktop services: the screen saver through the desktop's
// org.freedesktop.ScreenSaver on a private session bus, the composition
// switch of a desktop without a composition library, and the name of a
// program's tray program.
#include "Common/Utilities.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The desktop's screen saver service, as far as the tray uses it.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<quint32> inhibitions;
    QStringList applications;

public slots:
    quint32 Inhibit(const QString& application, const QString&)
    {
        applications.append(application);
        inhibitions.append(++next);
        return next;
    }
    void UnInhibit(quint32 cookie) { inhibitions.removeAll(cookie); }

private:
    quint32 next = 41;
};

class Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tray_desktop_test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("HuemaroBellun"));
    }
};

TEST_F(Desktop, TheScreenSaverIsInhibitedOnceAndGivenBack)
{
    // The service lives on a connection and a thread of its own, as another
    // program's would: the calls to it block this thread until it answers.
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    QThread serviceThread;
    FakeScreenSaver service;
    service.moveToThread(&serviceThread);
    serviceThread.start();
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    Utilities* const saver = utilitiesInstance();
    EXPECT_TRUE(saver->suspendScreenSaver());
    EXPECT_TRUE(saver->suspendScreenSaver()); // one inhibition, not two
    EXPECT_TRUE(saver->screenSaverSuspended());
    EXPECT_EQ(service.inhibitions, QList<quint32>({42}));
    EXPECT_EQ(service.applications, QStringList({"HuemaroBellun"}));
    saver->restoreScreenSaver();
    EXPECT_FALSE(saver->screenSaverSuspended());
    EXPECT_TRUE(service.inhibitions.isEmpty());
    saver->restoreScreenSaver(); // nothing left to give back
    EXPECT_TRUE(saver->suspendScreenSaver());
    EXPECT_EQ(service.inhibitions, QList<quint32>({43}));
    saver->restoreScreenSaver();
    EXPECT_TRUE(service.inhibitions.isEmpty());
    desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    desktop.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    serviceThread.quit();
    serviceThread.wait();

    // Without the service nothing is suspended.
    EXPECT_FALSE(saver->suspendScreenSaver());
    EXPECT_FALSE(saver->screenSaverSuspended());
    saver->restoreScreenSaver();
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

TEST_F(Desktop, WithoutACompositionLibraryNothingIsSwitched)
{
    EXPECT_FALSE(utilitiesInstance()->isCompositionEnabled());
    EXPECT_FALSE(utilitiesInstance()->rememberComposition());
    utilitiesInstance()->setComposition(true);
    EXPECT_FALSE(utilitiesInstance()->isCompositionEnabled());
    utilitiesInstance()->setComposition(false);
    utilitiesInstance()->restoreComposition();
    EXPECT_FALSE(utilitiesInstance()->isCompositionEnabled());
}

TEST_F(Desktop, TheTrayProgramOfAProgram)
{
    EXPECT_EQ(Utilities::trayProgramPathFor(QStringLiteral("/usr/bin/Huemaro Bellun")),
              QStringLiteral("/usr/bin/Huemaro Bellun Tray"));
    EXPECT_EQ(Utilities::trayProgramPathFor(QStringLiteral("/opt/x/HuemaroDisplay.exe")),
              QStringLiteral("/opt/x/HuemaroDisplayTray"));
    EXPECT_EQ(Utilities::trayProgramPathFor(QStringLiteral("/opt/x/VuProfiler.EXE")),
              QStringLiteral("/opt/x/VuProfilerTray"));
    // This test program has no tray program beside it: nothing runs or starts.
    EXPECT_EQ(utilitiesInstance()->countProcessesNamed(QStringLiteral("tray_desktop_dbus_testTray")), 0);
    EXPECT_FALSE(utilitiesInstance()->launchTrayIfNotRunning());
}

} // namespace

#include "desktop_dbus_test.moc"
