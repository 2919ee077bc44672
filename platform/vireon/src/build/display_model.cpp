/*
 * Evaluates the display model forward and inverts it. The forward path runs effectiveDrive, then
 * linear, then xyzOfLinear, then the optional residual correction, which sees both the original
 * drive and the modelled XYZ. driveFor inverts that path: exactly for an additive model, otherwise
 * by Gauss-Newton.
 */
#include "build/display_model.h"

#include <algorithm>
#include <cmath>

namespace vireon::build {

Vec3 DisplayModel::xyzOfLinear(const Vec3& linear) const
{
    // Light products add XYZ in proportion to each pair's light; e.g. red 0.5 and green 0.4 add
    // 0.2 times products[0].
    Vec3 out = black + primaries * linear;
    if (lightProducts)
        for (int p = 0; p < 3; ++p)
            out = out + (linear[kProductPairs[p][0]] * linear[kProductPairs[p][1]]) * products[p];
    return out;
}

Vec3 DisplayModel::xyz(const Vec3& drive) const
{
    const Vec3 out = xyzOfLinear(linear(drive));
    return correction ? correction->apply(drive, out) : out;
}

Vec3 DisplayModel::linear(const Vec3& drive) const
{
    const Vec3 d = effectiveDrive(drive);
    return {curves[0](d[0]), curves[1](d[1]), curves[2](d[2])};
}

Vec3 DisplayModel::effectiveDrive(const Vec3& drive) const
{
    if (!interacting)
        return drive;
    // Shares of the other channels are added before the cut, so a channel at drive 0 can still
    // light up; results outside 0..1 are clamped.
    Vec3 d = drive + crosstalk * drive;
    for (double& v : d)
        v = std::clamp(v, 0.0, 1.0);
    return d;
}

bool DisplayModel::driveFor(const Vec3& xyz, Vec3& drive) const
{
    const auto inv = colour::inverse(primaries);
    if (!inv)
        return false;
    // First guess ignores interaction: solve the primaries for each channel's light, clamp it to
    // 0..1 and invert each curve. For an additive model this is the answer.
    const Vec3 l = *inv * (xyz - black);
    for (int c = 0; c < 3; ++c)
        drive[c] = curves[c].inverse(std::clamp(l[c], 0.0, 1.0));
    if (additive())
        return true;
    // Undo the interaction: Gauss-Newton on the drive, kept inside 0..1, on the
    // model without its cut at full drive (which would leave no slope to follow);
    // callers check the answer on the real model.
    auto unclipped = [this](const Vec3& d) {
        Vec3 e = interacting ? d + crosstalk * d : d;
        Vec3 light;
        for (int c = 0; c < 3; ++c) {
            const double x = std::max(e[c], 0.0);
            // Past full drive the curve continues straight with the slope of its last 1e-4, so the
            // solver still sees a gradient there.
            light[c] = x <= 1.0 ? curves[c](x) : 1.0 + (x - 1.0) * (1.0 - curves[c](1.0 - 1e-4)) / 1e-4;
        }
        return correction ? correction->apply(d, xyzOfLinear(light)) : xyzOfLinear(light);
    };
    for (int iteration = 0; iteration < 30; ++iteration) {
        const Vec3 residual = xyz - unclipped(drive);
        Mat3 jacobian{};
        for (int c = 0; c < 3; ++c) {
            Vec3 shifted = drive;
            // Probe downward above half drive so the shifted drive stays inside 0..1.
            const double h = drive[c] > 0.5 ? -1e-6 : 1e-6;
            shifted[c] += h;
            const Vec3 column = (1.0 / h) * (unclipped(shifted) - unclipped(drive));
            for (int r = 0; r < 3; ++r)
                jacobian[r][c] = column[r];
        }
        const auto jInv = colour::inverse(jacobian);
        if (!jInv)
            break;
        const Vec3 step = *jInv * residual;
        for (int c = 0; c < 3; ++c)
            drive[c] = std::clamp(drive[c] + step[c], 0.0, 1.0);
        if (std::fabs(step[0]) + std::fabs(step[1]) + std::fabs(step[2]) < 1e-12)
            break;
    }
    // Returns true also after 30 iterations or a singular Jacobian; drive then holds the last
    // clamped estimate.
    return true;
}

} // namespace vireon::build
