// Whether the programs have a display to run on: which platform choices need
// the X display, both programs started without one, and the check's hold on
// a server that resets when its last client leaves.
#include "DisplayAvailability.h"

#include "huemaro_test/Eventually.h"
#include "huemaro_test/PrivateXServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets or (with a null value) removes a variable for the scope, then puts the
// old state back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name(name)
        , wasSet(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    const char* name;
    bool wasSet;
    QByteArray old;
};

TEST(DisplayAvailability, OnlyAChoiceOfX11AloneNeedsTheXDisplay)
{
    const std::optional<QByteArray> displayVariable = QByteArray();
    const struct {
        const char* platform;
        const char* session;
        std::vector<const char*> arguments;
        std::optional<QByteArray> expected;
    } cases[] = {
        {nullptr, nullptr, {}, displayVariable},
        {"xcb", nullptr, {}, displayVariable},
        {"xcb:nograb", nullptr, {}, displayVariable},
        {nullptr, "x11", {}, displayVariable},
        {"xcb", "wayland", {}, displayVariable},
        {"offscreen", nullptr, {}, std::nullopt},
        {"xcb;offscreen", nullptr, {}, std::nullopt},
        {nullptr, "wayland", {}, std::nullopt},
        {"xcb", nullptr, {"-platform", "offscreen"}, std::nullopt},
        {"offscreen", nullptr, {"--platform", "xcb"}, displayVariable},
        {nullptr, nullptr, {"-display", ":5"}, QByteArray(":5")},
        {nullptr, nullptr, {"file.icc", "-platform"}, displayVariable},
    };
    for (const auto& c : cases) {
        const ScopedVariable platform("QT_QPA_PLATFORM", c.platform);
        const ScopedVariable session("XDG_SESSION_TYPE", c.session);
        std::vector<const char*> argv{"program"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(DisplayAvailability::requiredXDisplay(int(argv.size()), argv.data()), c.expected)
            << (c.platform ? c.platform : "-") << ' ' << (c.session ? c.session : "-") << ' ' << c.arguments.size();
    }
}

// Both programs, without an X display to open: exit code 1, one line that
// says why, and nothing written (no log, no instance lock).
TEST(DisplayAvailability, ProgramsWithoutADisplaySaySoAndEnd)
{
    const struct {
        const char* platform;
        const char* display;
        QByteArray reason;
    } cases[] = {
        {nullptr, nullptr, "no display is available (DISPLAY is not set)"},
        {"xcb", "", "no display is available (DISPLAY is not set)"},
        // A display number that no server serves: Xvfb -displayfd counts up
        // from 0, and the servers the tests start themselves stay below 6000.
        {nullptr, ":65000", "no display is available (cannot open the X display \":65000\")"},
    };
    for (const QString& program : {QStringLiteral("Huemaro Bellun"), QStringLiteral("Huemaro Bellun Tray")}) {
        for (const auto& c : cases) {
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
                environment.remove(QLatin1String(name));
            if (c.platform)
                environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.platform));
            if (c.display)
                environment.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
            for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
                ASSERT_TRUE(QDir(home.path()).mkdir(QLatin1String(name)));
                environment.insert(QLatin1String(name), home.filePath(QLatin1String(name)));
            }
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(HUEMARO_BINARY_DIR "/bin/") + program, QStringList());
            ASSERT_TRUE(process.waitForFinished(120000)) << program.toStdString();
            const std::string what = program.toStdString() + " " + (c.display ? c.display : "-");
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what;
            EXPECT_EQ(process.exitCode(), 1) << what;
            EXPECT_EQ(process.readAllStandardError(), program.toUtf8() + ": " + c.reason + "\n") << what;
            for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
                EXPECT_TRUE(QDir(home.filePath(QLatin1String(name))).isEmpty()) << what << ' ' << name;
        }
    }
}

// A connection to the server; one made while the server resets can fail, so
// it is tried again for a while.
Display* connectTo(const std::string& name)
{
    Display* display = nullptr;
    huemaro_test::eventually([&] { return (display = XOpenDisplay(name.c_str())) != nullptr; }, 60);
    return display;
}

constexpr char kMark[] = "HUEMARO_TEST_MARK";

// A client that comes and goes, leaving a property on the root window: the
// server's reset, when it was the last client, takes the mark away.
void leaveMark(const std::string& name)
{
    Display* display = connectTo(name);
    ASSERT_NE(display, nullptr);
    const unsigned char value = 1;
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, kMark, False), XA_CARDINAL, 8,
                    PropModeReplace, &value, 1);
    XSync(display, False);
    XCloseDisplay(display);
}

bool markStands(const std::string& name)
{
    Display* display = connectTo(name);
    if (!display)
        return false;
    const Atom mark = XInternAtom(display, kMark, True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    const bool stands = mark != None
                        && XGetWindowProperty(display, DefaultRootWindow(display), mark, 0, 1, False, XA_CARDINAL,
                                              &type, &format, &count, &after, &value)
                               == Success
                        && count == 1;
    if (value)
        XFree(value);
    XCloseDisplay(display);
    return stands;
}

// An X server that resets whenever its last client leaves, as xinit's and
// xvfb-run's do: between the check and the toolkit's own connection the
// check's connection keeps it from resetting under the toolkit.
TEST(DisplayAvailability, TheCheckHoldsAResettingServerUntilReleased)
{
    const huemaro_test::PrivateXServer server({"-screen", "0", "64x64x24"});
    const std::string& name = server.name();
    ASSERT_FALSE(name.empty());

    const std::vector<const char*> argv{"program", "-platform", "xcb", "-display", name.c_str()};
    DisplayAvailability::DisplayCheck check(int(argv.size()), argv.data());
    ASSERT_FALSE(check.missing());
    leaveMark(name);
    // Clients come and go, each of them the last but for the check.
    for (int client = 0; client < 20; ++client)
        ASSERT_TRUE(markStands(name)) << "the server reset while the check held it, at client " << client;

    // Without the hold the server resets: what the hold is for.
    check.release();
    EXPECT_TRUE(huemaro_test::eventually([&] { return !markStands(name); }, 60));
}

} // namespace
