// The built program on a desktop with two displays: one full-screen window
// per screen, both displays listed from the engine with their records, and a
// window close that ends the program with 0.
#include "AppNames.h"
#include "TestSupport.h"
#include "monitor_screens_test.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSize>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct TopWindow {
    Window id = 0;
    QSize size;
};

// The program's shown top-level windows on one X screen.
QList<TopWindow> programWindows(Display* display, int screen)
{
    QList<TopWindow> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, RootWindow(display, screen), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && XFetchName(display, children[i], &name) && name) {
            if (QByteArray(name) == AppNames::kDisplayName)
                found.append({children[i], QSize(attributes.width, attributes.height)});
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager sends when the user closes a window.
void askToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

QString log()
{
    return QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()));
}

class MonitorProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::application<QCoreApplication>();
        MonitorScreens::prepareFiles();
        QFile::remove(TestFiles::programLogPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(HUEMARO_BINARY_DIR "/bin/Huemaro Bellun"), QStringList());
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(huemaro_test::eventuallyQt([] { return log().contains(QStringLiteral("Start-up done")); }, 60))
            << log().toStdString();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(ScreenCount(display), 2);
        huemaro_test::eventuallyQt([&] {
            first = programWindows(display, 0);
            second = programWindows(display, 1);
            return first.size() == 1 && second.size() == 1;
        });
        ASSERT_EQ(first.size(), 1);
        ASSERT_EQ(second.size(), 1);
    }

    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    void expectEndsWithZero()
    {
        ASSERT_TRUE(program.waitForFinished());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    Display* display = nullptr;
    QList<TopWindow> first;
    QList<TopWindow> second;
};

TEST_F(MonitorProgram, TwoDisplaysGetTwoWindowsAndAClosedWindowEndsTheProgram)
{
    EXPECT_EQ(first[0].size, QSize(1920, 1080));
    EXPECT_EQ(second[0].size, QSize(1680, 1050));

    EXPECT_TRUE(log().contains(QStringLiteral("Display Name: Luveno L24 -- Display Id: LVN2417")));
    EXPECT_TRUE(log().contains(QStringLiteral("Display Name: DISPLAY1 -- Display Id: ORV0522")));
    QSettings settings(TestFiles::settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Devices/Displays/Luveno L24/DisplayConnected")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(settings.value(QStringLiteral("Devices/Displays/DISPLAY1/DisplayConnected")).toString(),
              QStringLiteral("1"));

    askToClose(display, second[0].id);
    expectEndsWithZero();
}

TEST_F(MonitorProgram, TheKeyboardStartsARunAndQuits)
{
    // The user works in the program's window.
    XSetInputFocus(display, first[0].id, RevertToParent, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+n")}), 0);
    // A run starts, or is refused with its reason while no instrument has come up yet.
    EXPECT_TRUE(huemaro_test::eventuallyQt([] {
        return log().contains(QStringLiteral("New profile set: "))
               || log().contains(QStringLiteral("The run did not start: no instrument is attached"));
    })) << log().toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}), 0);
    expectEndsWithZero();
}

} // namespace

int main(int argc, char** argv)
{
    return MonitorScreens::runUnderTwoScreens(argc, argv);
}
