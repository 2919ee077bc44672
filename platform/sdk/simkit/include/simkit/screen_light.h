// The light a simulated display sends to an instrument lying on it: the
// pixels at the centre of its rectangle, read from the X server ($DISPLAY),
// through the display's ramp on the virtual card and its model. The panel
// reaches each colour the screen shows in its response time, counted from
// the server's drawing; a reading integrates from the moment it is asked for.
#pragma once

#include "sim/display_model.h"
#include "simkit/screen_watch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace simkit {

// X, Y, Z in cd/m² with the model's measurement noise, at the moment of the
// call. displayed, when given, stands for the pixels (a test without an X
// server) and has been shown for ever. Nothing without a simulation, for a
// display it does not have, or when the screen cannot be read.
std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed);
// The mean light over integrationSeconds from the call on (at most 2 s; it
// returns after that time), with the caller's noise generator, which the
// caller keeps to one thread at a time.
std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed, std::mt19937_64& random,
                                            double integrationSeconds);

} // namespace simkit
