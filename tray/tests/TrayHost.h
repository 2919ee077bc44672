// A notification area for tests under their own Xvfb: the "trayer" panel,
// started as a process of its own and ready once it owns the tray selection.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Xlib's macros clash with Qt names: after Qt.
#include "X11Screen.h"

namespace TrayHost {

using X11Screen::openDisplay;
using X11Screen::screenPixel;

// Whether some program owns the notification area of screen 0.
inline bool isRunning()
{
    ::Display* display = openDisplay();
    if (!display)
        return false;
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    const bool owned = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

// Starts trayer and waits (bounded, generously) until it owns the selection;
// null when it did not come up.
inline std::unique_ptr<QProcess> start()
{
    auto host = std::make_unique<QProcess>();
    host->start(QStringLiteral("trayer"), {QStringLiteral("--expand"), QStringLiteral("false"),
                                           QStringLiteral("--widthtype"), QStringLiteral("request")});
    if (!host->waitForStarted())
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    while (!isRunning()) {
        if (clock.hasExpired(30000) || host->state() != QProcess::Running)
            return nullptr;
        QThread::msleep(50);
    }
    return host;
}

// A window of a program (by the instance part of its class) and where it sits.
struct ProgramWindow {
    Window id = 0;
    bool embedded = false; // inside another program's window, not on the root
    int x = 0;             // on the screen
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
};

// Every mapped window of that program, in the order of the window tree.
inline std::vector<ProgramWindow> programWindows(const char* instanceName)
{
    std::vector<ProgramWindow> found;
    ::Display* display = openDisplay();
    if (!display)
        return found;
    const Window rootWindow = DefaultRootWindow(display);
    std::vector<std::pair<Window, Window>> pending = {{rootWindow, None}}; // window, parent
    while (!pending.empty()) {
        const auto [window, parent] = pending.back();
        pending.pop_back();
        XClassHint hint;
        if (XGetClassHint(display, window, &hint)) {
            XWindowAttributes attributes;
            if (hint.res_name && qstrcmp(hint.res_name, instanceName) == 0
                && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
                ProgramWindow program;
                program.id = window;
                program.embedded = parent != rootWindow;
                Window child = 0;
                XTranslateCoordinates(display, window, rootWindow, 0, 0, &program.x, &program.y, &child);
                program.width = unsigned(attributes.width);
                program.height = unsigned(attributes.height);
                found.push_back(program);
            }
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &up, &children, &count)) {
            for (unsigned int i = count; i > 0; --i)
                pending.push_back({children[i - 1], window});
            if (children)
                XFree(children);
        }
    }
    XCloseDisplay(display);
    return found;
}

// The program's tray icon, when the tray host has taken it in.
inline std::optional<ProgramWindow> embeddedIcon(const char* instanceName)
{
    for (const ProgramWindow& window : programWindows(instanceName))
        if (window.embedded)
            return window;
    return std::nullopt;
}

inline bool isIconEmbedded(const char* instanceName)
{
    return embeddedIcon(instanceName).has_value();
}

// Which of the tray's colours the middle of its icon shows.
enum class IconColour {
    Unknown,
    Black,
    Green,
    Red
};

inline IconColour iconColour(const char* instanceName)
{
    const std::optional<ProgramWindow> icon = embeddedIcon(instanceName);
    if (!icon)
        return IconColour::Unknown;
    const long pixel = screenPixel(icon->x + int(icon->width / 2), icon->y + int(icon->height / 2));
    if (pixel < 0)
        return IconColour::Unknown;
    const int red = int((pixel >> 16) & 0xFF);
    const int green = int((pixel >> 8) & 0xFF);
    const int blue = int(pixel & 0xFF);
    if (green > red + 60 && green > blue + 60)
        return IconColour::Green;
    if (red > green + 60 && red > blue + 60)
        return IconColour::Red;
    if (red < 80 && green < 80 && blue < 80)
        return IconColour::Black;
    return IconColour::Unknown;
}

} // namespace TrayHost
