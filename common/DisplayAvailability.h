// Whether the windowing system a program is about to use can be reached,
// asked before its application object is made: without a display the toolkit
// would abort the program instead of saying why.
#pragma once

#include <QByteArray>

#include <optional>

namespace DisplayAvailability {

// The X display that the program's arguments and environment leave the
// toolkit to rely on: the name given with "-display" (empty: the DISPLAY
// variable's), or nothing when some other platform is chosen or could serve
// (a "-platform" argument or QT_QPA_PLATFORM naming one, a Wayland session).
std::optional<QByteArray> requiredXDisplay(int argc, const char* const* argv);

// True, with one line "<program>: <reason>" on stderr, when the program has
// no display to run on.
bool reportMissingDisplay(int argc, const char* const* argv);

} // namespace DisplayAvailability
