// A short label for a profile file in lists: its file name and its data
// colour space, as in "Press.icc (CMYK)".
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>
#include <string>

// text = the path's file name + " (" + the data colour space's four
// characters + ")", colourSpace = that signature. Both are "???" and -1
// until the profile has been read: a profile that cannot be opened leaves
// them so and returns the open's code; 20003 for a null argument or a path
// too long for a file specification.
NxoErr nxoProfileLabel(const char* path, std::string* text, std::int32_t* colourSpace);
