// The calibration program's main view in the test's own process, as its user
// works it: the simulated display, the simulated colorimeter in its plug-in
// process behind the device broker, and keys pressed in the view's window.
#pragma once

#include "DeviceModelFactory.h"
#include "Logger.h"
#include "MonitorModelPrivate.h"
#include "QmlTypeRegistration.h"
#include "QtMessageRoute.h"
#include "SharedNames.h"
#include "TestSupport.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>
#include <QWindow>

namespace MainViewDriver {

// Makes the application object and the instrument model as the program does.
inline void startApplication()
{
    qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    // As the program: the instrument in its plug-in process behind the broker,
    // which ends soon after this test.
    qputenv("CVDEVICE_TRANSPORT", "broker");
    qputenv("CVDEVICED_IDLE_TIMEOUT", "5");
    TestSupport::application<QApplication>();
    QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    static const QtMessageRoute qtMessages(appLog());
    DeviceModelFactory::instance();
    registerQmlTypes();
    DeviceModelFactory::instance()->setDevice("HuemaroDisplayLite");
}

// The application object, then the views.
inline void startViews()
{
    startApplication();
    MonitorModelPrivate::instance()->createViews();
}

inline QQuickWidget* mainView()
{
    MonitorModelPrivate* state = MonitorModelPrivate::instance();
    return state->views()[state->currentIndex()];
}

inline QQuickItem* item(const char* name)
{
    return mainView()->rootObject()->findChild<QQuickItem*>(QLatin1String(name));
}

inline QString text(const char* name)
{
    QQuickItem* found = item(name);
    return found ? found->property("text").toString() : QString();
}

// The measurement model's state: "waiting", "measuring" or "finished".
inline QString runState()
{
    return mainView()
        ->rootObject()
        ->findChild<QObject*>(QStringLiteral("measurementModel"))
        ->property("state")
        .toString();
}

inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = mainView()->window()->windowHandle();
    QTest::keyClick(window, Qt::Key(key), modifiers);
}

} // namespace MainViewDriver
