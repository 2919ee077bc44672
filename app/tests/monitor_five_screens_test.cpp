// Five screens: the program opens windows on the first four only.
#include "MonitorModelPrivate.h"
#include "QmlTypeRegistration.h"
#include "SharedNames.h"
#include "TestSupport.h"
#include "monitor_screens_test.h"

#include <QApplication>
#include <QQuickWidget>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(MonitorFiveScreens, FourWindowsAtMost)
{
    MonitorScreens::prepareFiles();
    TestSupport::application<QApplication>();
    QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    registerQmlTypes();
    ASSERT_EQ(QGuiApplication::screens().size(), 5);

    MonitorModelPrivate* state = MonitorModelPrivate::instance();
    state->createViews();
    EXPECT_EQ(state->numMonitors(), 4);
    ASSERT_EQ(state->windows().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(state->windows()[i]->windowHandle()->screen(), QGuiApplication::screens()[i]);
        EXPECT_EQ(state->views()[i]->source().fileName(),
                  i == 0 ? QStringLiteral("main.qml") : QStringLiteral("main%1.qml").arg(i));
        EXPECT_EQ(state->views()[i]->status(), QQuickWidget::Ready);
        EXPECT_EQ(state->modelsAt(i).size(), 1) << i;
    }
    int windowsShown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windowsShown += widget->isVisible() ? 1 : 0;
    EXPECT_EQ(windowsShown, 4);
}

} // namespace

int main(int argc, char** argv)
{
    return MonitorScreens::runUnderScreens(
        argc, argv,
        "-screen 0 800x600x24 -screen 1 800x600x24 -screen 2 640x480x24 -screen 3 640x480x24 "
        "-screen 4 640x480x24");
}
