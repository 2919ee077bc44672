#include "print/NxoBlackModel.h"

#include <algorithm>

namespace {

double percentLimited(double fraction)
{
    return std::clamp(100.0 * fraction, 0.0, 100.0);
}

} // namespace

void nxoCMYKToCMY(double C, double M, double Y, double K, double* out)
{
    const double k = K / 100.0;
    const double g = std::min({C, M, Y}) / 100.0;
    const double channels[3] = {C / 100.0, M / 100.0, Y / 100.0};
    for (int i = 0; i < 3; ++i) {
        const double x = channels[i];
        out[i] = percentLimited(x + 0.8 * k * (1.0 - x) - 0.2 * g * (1.0 - k));
    }
}

NxoErr nxoCMYToCMYK(double C, double M, double Y, double K, double* out)
{
    // With all ink maxima at 100 % the darkest printable grey is 1, so no
    // share of the grey is held back (r = 0) and the inverse is exact.
    const double black = std::clamp(K, 0.0, 100.0);
    const double k = black / 100.0;
    const double c[3] = {C / 100.0, M / 100.0, Y / 100.0};
    const double smallest = std::min({c[0], c[1], c[2]});
    // The grey component of the result, from the model applied to the
    // smallest channel.
    const double grey = (smallest - 0.8 * k) / (1.0 - 0.8 * k - 0.2 + 0.2 * k);
    for (int i = 0; i < 3; ++i)
        out[i] = percentLimited((c[i] - 0.8 * k + 0.2 * grey - 0.2 * grey * k) / (1.0 - 0.8 * k));
    out[3] = black;
    return nxoNoErr;
}
