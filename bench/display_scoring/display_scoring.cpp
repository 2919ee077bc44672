/*
 * Scores one display from two callbacks, the XYZ the display shows and the Lab a profile predicts
 * for the same drive levels. It works in three passes over one fixed colour set: the white against
 * a D65 scaled to the display's own white, greys for balance and gamma, then CIEDE2000 between
 * prediction and truth. truth is called repeatedly for the same levels, so it should return the
 * same XYZ each time.
 */
#include "display_scoring.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bench {

using huemaro::verify::deltaE2000;
using huemaro::verify::labRelativeTo;

DisplayScore scoreDisplay(const std::function<Vec3(int, int, int)>& truth,
                          const std::function<Vec3(int, int, int)>& predictedLab)
{
    constexpr double kD65x = 0.3127, kD65y = 0.3290;
    DisplayScore s;
    const Vec3 white = truth(255, 255, 255);
    const Vec3 black = truth(0, 0, 0);
    // D65 from its chromaticity at the display white's luminance: X = x/y·Y, Z = (1−x−y)/y·Y, so
    // only the white's colour is scored, not its brightness.
    const Vec3 d65{kD65x / kD65y * white[1], white[1], (1 - kD65x - kD65y) / kD65y * white[1]};
    s.whiteError = deltaE2000(labRelativeTo(white, d65), {100, 0, 0});

    std::vector<std::array<int, 3>> colours;
    std::mt19937 random(20261210);
    std::uniform_int_distribution<int> level(0, 255);
    for (int i = 0; i < 300; ++i)
        colours.push_back({level(random), level(random), level(random)});
    int gammaCount = 0;
    for (int k = 0; k <= 32; ++k) {
        // k = 16 gives 127.5, which rounds to 128; k = 32 gives 255.
        const int v = std::min(255, static_cast<int>(std::lround(255.0 * k / 32.0)));
        colours.push_back({v, v, v});
        const Vec3 grey = truth(v, v, v);
        const Vec3 greyLab = labRelativeTo(grey, white);
        // Greys darker than L* 20 are left out of balance.
        if (greyLab[0] >= 20.0)
            s.greyBalance = std::max(s.greyBalance, std::hypot(greyLab[1], greyLab[2]));
        const double x = v / 255.0;
        if (x >= 0.1 && x <= 0.9) {
            // Gamma from the black-corrected luminance and the drive: a grey at x = 0.5 with
            // normalised luminance 0.218 gives log 0.218 / log 0.5 ≈ 2.2.
            const double g = std::log((grey[1] - black[1]) / (white[1] - black[1])) / std::log(x);
            s.gamma += g;
            s.gammaWorst = std::max(s.gammaWorst, std::fabs(g - kTargetGamma));
            ++gammaCount;
        }
    }
    // k from 4 to 28 passes the 0.1 to 0.9 test, so this divides by 25.
    s.gamma /= gammaCount;

    std::vector<double> errors;
    for (const auto& c : colours)
        errors.push_back(deltaE2000(predictedLab(c[0], c[1], c[2]), labRelativeTo(truth(c[0], c[1], c[2]), white)));
    std::sort(errors.begin(), errors.end());
    for (double e : errors)
        s.mean += e / errors.size();
    // There are 333 errors, so the index is 0.95·332 = 315.4, truncated to 315.
    s.p95 = errors[static_cast<std::size_t>(0.95 * (errors.size() - 1))];
    s.max = errors.back();
    return s;
}

} // namespace bench
