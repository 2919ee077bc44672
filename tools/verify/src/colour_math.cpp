#include "colour_math.h"

#include <lcms2.h>

namespace huemaro::verify {

Xy chromaticity(const Vec3& xyz)
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    return sum > 0.0 ? Xy{xyz[0] / sum, xyz[1] / sum} : Xy{};
}

Vec3 xyzFromChromaticity(const Xy& xy, double luminance)
{
    if (xy.y <= 0.0)
        return {};
    return {xy.x / xy.y * luminance, luminance, (1.0 - xy.x - xy.y) / xy.y * luminance};
}

Vec3 labRelativeTo(const Vec3& xyz, const Vec3& white)
{
    const cmsCIEXYZ w{white[0], white[1], white[2]}, v{xyz[0], xyz[1], xyz[2]};
    cmsCIELab lab;
    cmsXYZ2Lab(&w, &lab, &v);
    return {lab.L, lab.a, lab.b};
}

double deltaE2000(const Vec3& lab1, const Vec3& lab2)
{
    const cmsCIELab a{lab1[0], lab1[1], lab1[2]}, b{lab2[0], lab2[1], lab2[2]};
    return cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
}

} // namespace huemaro::verify
