/*
 * Decides, from the environment and the command line, whether the toolkit will depend on an X
 * display alone. When it will, the display is opened early, so a missing one is reported on stderr
 * instead of aborting inside the toolkit. The opened connection is held until release.
 */
#include "DisplayAvailability.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <X11/Xlib.h>
#include <cstdio>

namespace DisplayAvailability {

namespace {

// A platform list is "name[:options]" entries separated by ';', tried in
// order; only a list of X11 entries alone needs the X display.
bool onlyX11(const QByteArray& platforms)
{
    // For example, "wayland;xcb" is false because its first entry is "wayland", while "xcb:opt" is
    // true. An empty list splits into one empty entry and is false.
    const QList<QByteArray> entries = platforms.split(';');
    for (const QByteArray& entry : entries)
        if (entry.split(':').constFirst() != "xcb")
            return false;
    return true;
}

QByteArray argumentName(const char* argument)
{
    // The toolkit takes "--name" for "-name".
    const QByteArray name(argument);
    return name.startsWith("--") ? name.mid(1) : name;
}

} // namespace

std::optional<QByteArray> requiredXDisplay(int argc, const char* const* argv)
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        platforms = qgetenv("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    QByteArray display;
    // The bound i + 1 < argc makes sure every option consumed has a value after it. A later
    // occurrence overrides an earlier one.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray name = argumentName(argv[i]);
        if (name == "-platform")
            platforms = argv[++i];
        else if (name == "-display")
            display = argv[++i];
    }
    if (!onlyX11(platforms))
        return std::nullopt;
    return display;
}

DisplayCheck::DisplayCheck(int argc, const char* const* argv)
{
    const std::optional<QByteArray> name = requiredXDisplay(argc, argv);
    if (!name)
        return;
    // An empty name passes null, which makes Xlib fall back to the DISPLAY variable.
    connection = XOpenDisplay(name->isEmpty() ? nullptr : name->constData());
    if (connection)
        return;
    isMissing = true;
    const QByteArray shown = name->isEmpty() ? qgetenv("DISPLAY") : *name;
    const QByteArray reason = shown.isEmpty() ? QByteArray("no display is available (DISPLAY is not set)")
                                              : "no display is available (cannot open the X display \"" + shown + "\")";
    // With argc of zero the program prefix is empty, and the line starts with ": ".
    const QByteArray program = argc > 0 ? QFileInfo(QFile::decodeName(argv[0])).fileName().toLocal8Bit() : QByteArray();
    std::fprintf(stderr, "%s: %s\n", program.constData(), reason.constData());
}

DisplayCheck::~DisplayCheck()
{
    release();
}

void DisplayCheck::release()
{
    if (connection)
        XCloseDisplay(connection);
    connection = nullptr;
}

} // namespace DisplayAvailability
