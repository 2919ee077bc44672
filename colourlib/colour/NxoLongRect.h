// A rectangle on the virtual screen in 32-bit coordinates, right and bottom
// exclusive.
#pragma once

#include <cstdint>

struct NxoLongRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
