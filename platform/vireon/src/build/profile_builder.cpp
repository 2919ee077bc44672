#include "build/profile_builder.h"

#include "vireon/vireon_color.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vireon::build {
namespace {

bool isWhite(const Patch& p)
{
    return p.rgb == Vec3{255, 255, 255};
}

Vec3 meanWhite(const std::vector<Patch>& patches)
{
    Vec3 sum{};
    int n = 0;
    for (const Patch& p : patches) {
        if (isWhite(p)) {
            sum = sum + p.xyz;
            ++n;
        }
    }
    return (1.0 / std::max(n, 1)) * sum;
}

// Ramps: patches whose channels stand in one fixed ratio (single channels,
// greys, secondaries), keyed by which channels are on.
int rampKey(const Vec3& rgb)
{
    const bool r = rgb[0] > 0, g = rgb[1] > 0, b = rgb[2] > 0;
    const double level = std::max({rgb[0], rgb[1], rgb[2]});
    for (int c = 0; c < 3; ++c) {
        if (rgb[c] > 0 && rgb[c] != level)
            return -1;
    }
    return r + 2 * g + 4 * b;
}

constexpr double kOutlierFloor = 8.0;   // CIEDE2000 a sound reading never strays by
constexpr double kOutlierFactor = 15.0; // ... nor this many times the typical residual

} // namespace

int checkPatches(const std::vector<Patch>& patches)
{
    for (const Patch& p : patches) {
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(p.xyz[c]) || p.xyz[c] < 0.0)
                return CV_ERR_BAD_READING;
            if (!std::isfinite(p.rgb[c]) || p.rgb[c] < 0.0 || p.rgb[c] > 255.0)
                return CV_ERR_PATCH_KIND;
        }
    }
    if (std::none_of(patches.begin(), patches.end(), isWhite))
        return CV_ERR_NO_WHITE;
    const double whiteY = meanWhite(patches)[1];
    if (!(whiteY > 0.0))
        return CV_ERR_BAD_READING;

    std::map<int, std::map<double, std::pair<double, int>>> ramps; // key -> level -> (sum Y, n)
    for (const Patch& p : patches) {
        const int key = rampKey(p.rgb);
        if (key < 0)
            continue;
        auto& slot = ramps[key][std::max({p.rgb[0], p.rgb[1], p.rgb[2]})];
        slot.first += p.xyz[1];
        ++slot.second;
    }
    const auto blackIt = ramps.find(0);
    for (auto& [key, levels] : ramps) {
        if (key == 0)
            continue;
        if (blackIt != ramps.end())
            levels.insert(*blackIt->second.begin());
        double previous = -1.0;
        for (const auto& [level, slot] : levels) {
            const double y = slot.first / slot.second;
            if (previous >= 0.0 && y < previous - (0.005 * whiteY + 0.03 * previous))
                return CV_ERR_NOT_MONOTONE;
            previous = std::max(previous, y);
        }
    }
    return CV_NO_ERROR;
}

int fitPatches(const std::vector<Patch>& patches, FitResult& fit)
{
    if (const int error = checkPatches(patches))
        return error;
    if (!fitDisplayModel(patches, meanWhite(patches), fit))
        return CV_ERR_FIT_FAILED;
    std::vector<double> sorted = fit.errors;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double typical = sorted[sorted.size() / 2];
    const double worst = *std::max_element(fit.errors.begin(), fit.errors.end());
    if (worst > std::max(kOutlierFloor, kOutlierFactor * typical))
        return CV_ERR_OUTLIER;
    return CV_NO_ERROR;
}

int buildFromPatches(const std::vector<Patch>& patches, const CalibrationTargets& targets, bool hitLuminance,
                     const Vec3& flare, BuildResult& result)
{
    if (const int error = fitPatches(patches, result.fit))
        return error;
    if (calibrate(result.fit.model, targets, result.calibration) != CalibrationError::None)
        return CV_ERR_TARGET_UNREACHABLE;
    if (hitLuminance && targets.luminance && *targets.luminance > result.calibration.maxLuminance * 1.001)
        return CV_ERR_TARGET_UNREACHABLE;
    result.content = describeCalibratedDisplay(result.fit.model, result.calibration, flare);
    return CV_NO_ERROR;
}

} // namespace vireon::build
