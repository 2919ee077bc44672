// The colour library's view of the one display enumeration that the
// profile-building engine uses: the simulation's displays, or the connected
// XRandR outputs, in the engine's order and with the engine's names. The
// monitor functions and the gamma ramps of the library go through here.
#pragma once

#include "colour/NxoLongRect.h"
#include "foundation/NxoResult.h"

#include <cstdint>
#include <string>
#include <vector>

struct NxoDisplayEntry {
    std::string name;
    NxoLongRect rect;
    bool primary;
};

// The displays now, in engine order; empty without a simulation and without
// a reachable X display.
std::vector<NxoDisplayEntry> nxoEnumerateDisplays();

// Words per gamma ramp: 256 red, 256 green, 256 blue.
constexpr int nxoRampWordCount = 768;

// The display's current ramp. 0, or 21001 when the display does not exist or
// its ramp cannot be read.
NxoErr nxoReadDisplayRamp(int display, std::uint16_t* words);
// Sets the display's ramp. 0, or 21001 when the display does not exist or
// refuses the ramp.
NxoErr nxoWriteDisplayRamp(int display, const std::uint16_t* words);
