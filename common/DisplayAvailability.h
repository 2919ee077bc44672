// Whether the windowing system a program is about to use can be reached,
// asked before its application object is made: without a display the toolkit
// would abort the program instead of saying why.
#pragma once

#include <QByteArray>

#include <optional>

struct _XDisplay;

namespace DisplayAvailability {

// The X display that the program's arguments and environment leave the
// toolkit to rely on: the name given with "-display" (empty: the DISPLAY
// variable's), or nothing when some other platform is chosen or could serve
// (a "-platform" argument or QT_QPA_PLATFORM naming one, a Wayland session).
std::optional<QByteArray> requiredXDisplay(int argc, const char* const* argv);

// Opens the X display the program will use, if it needs one. Where it cannot,
// missing() is true and one line "<program>: <reason>" is on stderr.
//
// The check's connection stays open until release(), to be called once the
// toolkit holds its own: an X server resets when its last client leaves (a
// server started by xinit or xvfb-run), and a connection made during that
// reset fails, which the toolkit answers by aborting the program.
class DisplayCheck {
public:
    DisplayCheck(int argc, const char* const* argv);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    bool missing() const { return isMissing; }
    void release();

private:
    _XDisplay* connection = nullptr;
    bool isMissing = false;
};

} // namespace DisplayAvailability
