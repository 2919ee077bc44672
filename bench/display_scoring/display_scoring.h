// The scoring the display benchmarks share, so that their numbers compare:
// the calibrated white against D65, the grey gamma against 2.2, the grey
// balance, and CIEDE2000 between what a profile predicts and what the display
// shows on a fixed held-out set (300 random colours and 33 greys).
#pragma once

#include "colour_math.h"

#include <array>
#include <functional>

namespace bench {

using Vec3 = huemaro::verify::Vec3;

constexpr double kTargetGamma = 2.2;

struct DisplayScore {
    double whiteError = 0;  // CIEDE2000 of the display's white from D65
    double gamma = 0;       // mean grey gamma between 10% and 90% drive
    double gammaWorst = 0;  // worst distance of one grey's gamma from the target
    double greyBalance = 0; // worst chroma of a grey above L* 20
    double mean = 0, p95 = 0, max = 0;
};

// truth(r, g, b): the XYZ the display shows, black included; predictedLab(r, g, b):
// the CIELAB the profile predicts, relative to the display's white.
DisplayScore scoreDisplay(const std::function<Vec3(int, int, int)>& truth,
                          const std::function<Vec3(int, int, int)>& predictedLab);

} // namespace bench
