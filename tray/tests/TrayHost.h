// A notification area for tests under their own Xvfb: the "trayer" panel,
// started as a process of its own and ready once it owns the tray selection.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <memory>
#include <vector>

// Xlib's macros clash with Qt names: after Qt.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace TrayHost {

// Whether some program owns the notification area of screen 0.
inline bool isRunning()
{
    ::Display* display = XOpenDisplay(nullptr);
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

// The window of a program's tray icon (by the instance part of its class),
// when it sits inside the tray host rather than on the root window.
inline bool isIconEmbedded(const char* instanceName)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool embedded = false;
    // Depth-first over the window tree, remembering each window's parent.
    struct Node {
        Window window;
        Window parent;
    };
    std::vector<Node> pending = {{DefaultRootWindow(display), None}};
    while (!pending.empty() && !embedded) {
        const Node node = pending.back();
        pending.pop_back();
        XClassHint hint;
        if (XGetClassHint(display, node.window, &hint)) {
            if (hint.res_name && qstrcmp(hint.res_name, instanceName) == 0 && node.parent != None
                && node.parent != DefaultRootWindow(display))
                embedded = true;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, node.window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                pending.push_back({children[i], node.window});
            if (children)
                XFree(children);
        }
    }
    XCloseDisplay(display);
    return embedded;
}

} // namespace TrayHost
