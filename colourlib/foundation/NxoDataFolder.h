// The colour library's own data folder, for files it makes for itself:
// $XDG_DATA_HOME/Calvora/ColourLibrary/ (by default under
// ~/.local/share), made when missing.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

// The folder with a trailing "/" into buffer. 20003 for a null buffer or
// when it does not fit, 20002 when no home folder is known, the code of
// the failed mkdir (21205 access denied, else 21201) when it cannot be made.
NxoErr nxoLibraryDataFolder(char* buffer, std::size_t size);
