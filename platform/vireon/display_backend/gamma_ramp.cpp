/*
 * Builds the identity gamma ramp and resamples one ramp channel to another length by linear
 * interpolation, so ramps of different sizes can be converted. Empty input or output gives zeros,
 * and a single value on either side is repeated.
 */
#include "vireon/display_backend.h"

#include <algorithm>
#include <cmath>

namespace vireon {

GammaRamp identityGammaRamp()
{
    GammaRamp ramp;
    for (auto& channel : ramp)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = static_cast<uint16_t>(i * 257);
    return ramp;
}

std::vector<uint16_t> resampleChannel(const uint16_t* values, size_t count, size_t targetCount)
{
    std::vector<uint16_t> out(targetCount, 0);
    if (count == 0 || targetCount == 0)
        return out;
    if (count == 1 || targetCount == 1) {
        std::fill(out.begin(), out.end(), values[0]);
        return out;
    }
    for (size_t i = 0; i < targetCount; ++i) {
        const double position =
            static_cast<double>(i) * static_cast<double>(count - 1) / static_cast<double>(targetCount - 1);
        // Clamping k to count - 2 keeps k + 1 in range at the last position. Resampling 3 values
        // to 5 gives positions 0, 0.5, 1, 1.5 and 2. Position 2 uses k = 1 and t = 1, returning
        // values[2].
        const size_t k = std::min(static_cast<size_t>(position), count - 2);
        const double t = position - static_cast<double>(k);
        const double v = values[k] + (static_cast<double>(values[k + 1]) - values[k]) * t;
        out[i] = static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 65535.0)));
    }
    return out;
}

} // namespace vireon
