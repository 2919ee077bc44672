// The light a simulated display sends to an instrument lying on it: the
// pixels at the centre of its rectangle, read from the X server ($DISPLAY),
// through the display's ramp on the virtual card and its model.
#pragma once

#include "sim/display_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace simkit {

using Rgb = std::array<uint8_t, 3>;

// X, Y, Z in cd/m² with the model's measurement noise. displayed, when given,
// stands for the pixels (a test without an X server). Nothing without a
// simulation, for a display it does not have, or when the screen cannot be read.
std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed);
// The same with the caller's noise generator, which the caller keeps to one
// thread at a time.
std::optional<huemaro::sim::Xyz> lightUnder(int display, const std::optional<Rgb>& displayed, std::mt19937_64& random);

} // namespace simkit
