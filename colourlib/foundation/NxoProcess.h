// Starting other programs without a shell (posix_spawn).
#pragma once

#include "foundation/NxoResult.h"

// Opens a document or address with the desktop's handler (xdg-open) and
// waits for the opener: 0, 20003 for a null or empty path, -errno when the
// opener cannot be started, or the opener's exit code (1..4 per xdg-open).
NxoErr nxoOpenDocument(const char* path);

// Runs a command line (program and arguments split as NxoCommandLine.h
// says; the program is looked up in PATH) and waits without time limit.
// Returns the exit code (128 + signal for a program killed by a signal);
// 21524 when it cannot be started; 20003 for a null line or one longer than
// 2047 bytes (cutting it would run a different command).
int nxoRunAndWait(const char* commandLine);
