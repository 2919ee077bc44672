// Patch sets the benchmark feeds to the engine's build directly, as another
// tool would have chosen them: device values 0..255 per patch.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace profile_accuracy {

using Rgb = std::array<int, 3>;

// A uniform grid of `levels` per channel (white and black among them).
std::vector<Rgb> uniformGrid(int levels);

// `count` colours spread over the cube: white and black, then each next colour
// the one of a random pool farthest from those chosen so far.
std::vector<Rgb> spaceFilling(int count, unsigned seed);

// Ramps of red, green, blue and grey (`steps` levels each above black), white and
// black, then random colours up to `count`.
std::vector<Rgb> rampsAndRandom(int count, int steps, unsigned seed);

} // namespace profile_accuracy
