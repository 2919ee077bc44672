#include "build/calibration.h"

#include <algorithm>
#include <cmath>

namespace vireon::build {

namespace {

double baseResponse(const CalibrationTargets& targets, double v)
{
    switch (targets.tone) {
    case ToneTarget::SRGB:
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    case ToneTarget::LStar: {
        const double l = 100.0 * v;
        return l > 8.0 ? std::pow((l + 16.0) / 116.0, 3.0) : l / 903.2962962962963;
    }
    case ToneTarget::Gamma:
        break;
    }
    return std::pow(v, targets.gamma);
}

} // namespace

double toneResponse(const CalibrationTargets& targets, double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return std::pow(baseResponse(targets, v), targets.surroundPower);
}

namespace {

// With crosstalk the brightest white sits where a channel's mixed drive reaches
// full and stops adding light, a corner whose place the fit knows least well:
// unless a luminance is asked for, the white stays this much below it.
constexpr double kClipHeadroom = 0.98;

// Whether the display shows `xyz` (within a part in ten thousand of white) and with which drive.
bool reachable(const DisplayModel& model, const Vec3& xyz, double whiteY, Vec3& drive)
{
    if (!model.driveFor(xyz, drive))
        return false;
    const Vec3 error = model.xyz(drive) - xyz;
    return std::fabs(error[0]) + std::fabs(error[1]) + std::fabs(error[2]) < 1e-4 * whiteY;
}

} // namespace

CalibrationError calibrate(const DisplayModel& model, const CalibrationTargets& targets, Calibration& out)
{
    const Vec3 native = model.xyz({1.0, 1.0, 1.0});
    const auto xy = targets.whiteXy ? *targets.whiteXy : colour::chromaticity(native);
    const Vec3 direction = colour::xyToXyz(xy[0], xy[1], 1.0);

    // The brightest white of that chromaticity the display can show.
    Vec3 drive{};
    double lo = 0.3 * native[1], hi = 1.5 * native[1];
    if (!reachable(model, lo * direction, native[1], drive))
        return CalibrationError::Unsolvable; // the target white lies outside the primaries
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (reachable(model, mid * direction, native[1], drive))
            lo = mid;
        else
            hi = mid;
    }
    out.maxLuminance = lo;
    double y = lo;
    if (targets.luminance && *targets.luminance > 0.0)
        y = std::min(y, *targets.luminance);
    else if (model.interacting)
        y *= kClipHeadroom;
    if (y <= model.black[1])
        return CalibrationError::Unsolvable;
    out.white = y * direction;
    model.driveFor(out.white, out.whiteDrive);

    for (int i = 0; i < 256; ++i) {
        const double t = toneResponse(targets, i / 255.0);
        Vec3 grey{};
        model.driveFor(model.black + t * (out.white - model.black), grey);
        if (i == 255)
            grey = out.whiteDrive;
        for (int c = 0; c < 3; ++c)
            out.curves[c][i] = static_cast<std::uint16_t>(std::lround(std::clamp(grey[c], 0.0, 1.0) * 65535.0));
    }
    // Keep the curves non-decreasing whatever rounding did.
    for (auto& curve : out.curves)
        for (int i = 1; i < 256; ++i)
            curve[i] = std::max(curve[i], curve[i - 1]);
    return CalibrationError::None;
}

} // namespace vireon::build
