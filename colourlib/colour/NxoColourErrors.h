// Result codes of the colour-science layer (the foundation's are in
// foundation/NxoResult.h).
#pragma once

#include "foundation/NxoResult.h"

constexpr NxoErr nxoErrDataConversion = 20203;   // a sample of a spectra file could not be read or converted
constexpr NxoErr nxoErrAdaptation = 20701;       // a white with Y = 0 or zero cone responses cannot be adapted
constexpr NxoErr nxoErrColorArgument = 20703;    // null spectrum, or a light too dark to normalise
constexpr NxoErr nxoErrUnknownSignature = 20704; // a colour space that cannot be reached from here
