#include "print/NxoCurveShapes.h"

#include "foundation/numerics/NxoInterpolate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double symmetricBase = 4.0;

double symmetric(double lo, double hi, double x, double (*curve)(double, double))
{
    const double d = nxoLerp(lo, -1.0, hi, 1.0, x);
    const double s = d > 0.0 ? 1.0 : d < 0.0 ? -1.0 : 0.0;
    const double g = s * curve(std::fabs(d), symmetricBase);
    return nxoLerp(-1.0, lo, 1.0, hi, g);
}

double clampBend(double b)
{
    return std::clamp(b, -nxoMaxBend, nxoMaxBend);
}

} // namespace

double nxoSymmetricLogCurve(double lo, double hi, double x)
{
    return symmetric(lo, hi, x, nxoLogCurve);
}

double nxoSymmetricExpCurve(double lo, double hi, double x)
{
    return symmetric(lo, hi, x, nxoExpCurve);
}

double nxoBendCurve(double t, double b)
{
    const double y = t + (t - t * t) * 4.0 * clampBend(b);
    return std::clamp(y, 0.0, 1.0);
}

double nxoBendCurveInverse(double y, double b)
{
    if (std::fabs(b) < 1.2e-6)
        return y;
    // c t^2 - (1 + c) t + y = 0. Of its two roots the one in 0..1 is
    // 2 y / ((1 + c) + sqrt((1 + c)^2 - 4 c y)) for bends of either sign;
    // the textbook form d - sqrt(d^2 - y / c) picks the other root when the
    // bend is negative.
    const double c = 4.0 * clampBend(b);
    const double discriminant = std::max((1.0 + c) * (1.0 + c) - 4.0 * c * y, 0.0);
    const double denominator = 1.0 + c + std::sqrt(discriminant);
    return denominator > 0.0 ? 2.0 * y / denominator : 0.0;
}
