// The little colour arithmetic of a verification, on LittleCMS where it has it.
#pragma once

#include <array>

namespace huemaro::verify {

using Vec3 = std::array<double, 3>;

struct Xy {
    double x = 0.0;
    double y = 0.0;
};

Xy chromaticity(const Vec3& xyz);
Vec3 xyzFromChromaticity(const Xy& xy, double luminance);
// CIELAB of `xyz` relative to `white` (both on the same scale, e.g. cd/m²).
Vec3 labRelativeTo(const Vec3& xyz, const Vec3& white);
double deltaE2000(const Vec3& lab1, const Vec3& lab2);

} // namespace huemaro::verify
