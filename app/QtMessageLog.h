#pragma once

inline namespace HuemaroApp {

// Sends Qt's debug, info and warning messages (our own and Qt's, QML errors
// included) into the program's log as well as to the standard error stream.
// A message that carries its source position becomes an error line when it
// is a warning or worse; the others become info lines.
void installQtMessageLog();

} // namespace HuemaroApp
