// The tray's utilities service: the product identity that every variant
// switch keys on, and the measurement loggers' folder.
#pragma once

#include <QString>

inline namespace HuemaroTray {

namespace Utilities {

// The product id of this build, the same in every call.
inline int productId()
{
    return 11;
}

// The device type of this build, the same in every call.
inline int deviceType()
{
    return 7;
}

// "<data home>//Calvora//Huemaro////Logger//": only the last level is made,
// so this is empty when "Calvora" or "Huemaro" is missing. Computed afresh on
// every call.
QString logFolder();

// How many running processes have that program name, compared ignoring case
// and without a trailing ".exe": the base name of /proc/<pid>/exe, which
// unlike the command name is not cut short. A process whose program cannot be
// read counts as "<unknown>".
int countProcessesNamed(const QString& moduleName);

// Desktop composition cannot be switched here (there is no composition
// library to ask): it reports off, switching does nothing and returns at
// once, and the remembered state is off.
bool isCompositionEnabled();
void setComposition(bool on);
bool rememberComposition();
void restoreComposition();

// The tray program that belongs to a program: its file name without ".exe"
// followed by " Tray" ("Huemaro Bellun" gives "Huemaro Bellun Tray"), or by
// "Tray" for a name without blanks, in the same folder.
QString trayProgramPathFor(const QString& programPath);
// Starts the calling program's tray program, detached and without
// arguments, when no process of that name runs; true when it runs or started.
bool launchTrayIfNotRunning();

} // namespace Utilities

} // namespace HuemaroTray
