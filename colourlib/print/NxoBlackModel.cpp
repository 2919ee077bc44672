/*
 * Converts CMYK and CMY percentages through one black model on fractions, provides its inverse
 * under ink maxima, and provides a tent weight over the grey axis. nxoReseparateCMYK goes forward
 * through nxoCMYKToCMY and back through nxoCMYToCMYKLimited with reduced maxima. nxoCMYToCMYK is
 * that inverse with 100 % maxima and no reduction. No state is shared between calls.
 */
#include "print/NxoBlackModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a fraction into a percentage clamped to 0..100; 1.2 becomes 100.
double percentLimited(double fraction)
{
    return std::clamp(100.0 * fraction, 0.0, 100.0);
}

// The black model on fractions: channel x with black k and grey g.
double printed(double x, double k, double g)
{
    // With x = k = g = 0.5: 0.5 + 0.8 * 0.5 * 0.5 - 0.2 * 0.5 * 0.5 = 0.65.
    return x + 0.8 * k * (1.0 - x) - 0.2 * g * (1.0 - k);
}

void applyReduction(double C, double M, double Y, const double* maxima, const NxoGreyReduction& reduction, double* out)
{
    if (reduction.strength != 0.0) {
        // Here f is at least 0.2 when strength is at most 0.8, since the tent weight is at most 1.
        // The f > 0 test stops a larger strength from flipping or zeroing the outputs.
        const double f = 1.0 - nxoGreyTentWeight(C, M, Y, reduction.peak) * reduction.strength;
        if (f > 0.0)
            for (int i = 0; i < 4; ++i)
                out[i] *= f;
    }
    const double total = maxima[0] + maxima[1] + maxima[2] + maxima[3];
    const double sum = out[0] + out[1] + out[2] + out[3];
    // Scales the outputs proportionally down to the sum of the maxima: with maxima summing to 300
    // and outputs summing to 360, each output is multiplied by 5/6.
    if (total < sum && sum > 0.0)
        for (int i = 0; i < 4; ++i)
            out[i] *= total / sum;
}

} // namespace

void nxoCMYKToCMY(double C, double M, double Y, double K, double* out)
{
    const double k = K / 100.0;
    const double g = std::min({C, M, Y}) / 100.0;
    const double channels[3] = {C / 100.0, M / 100.0, Y / 100.0};
    for (int i = 0; i < 3; ++i)
        out[i] = percentLimited(printed(channels[i], k, g));
}

void nxoCMYKToCMYAdditive(double C, double M, double Y, double K, double* out)
{
    // C = 40 and K = 50 give 0.5 * 40 + 50 = 70; the result is not clamped.
    const double keep = 1.0 - K / 100.0;
    const double channels[3] = {C, M, Y};
    for (int i = 0; i < 3; ++i)
        out[i] = keep * channels[i] + K;
}

void nxoCMYToCMYKLimited(double C, double M, double Y, double K, const double* maxima, double* out,
                         const NxoGreyReduction* reduction)
{
    const double black = std::min(std::max(K, 0.0), maxima[3]);
    // The black model applied to the darkest printable grey.
    const double s = (maxima[0] + maxima[1] + maxima[2]) / 300.0;
    // With all maxima at 100, s = 1 and darkest = 1, so heldBack is 0 and the function inverts
    // nxoCMYKToCMY exactly.
    const double darkest = printed(s, maxima[3] / 100.0, s);
    const double g = std::min({C, M, Y});
    const double heldBack = (1.0 - darkest) * g;
    const double c[3] = {(C - heldBack) / 100.0, (M - heldBack) / 100.0, (Y - heldBack) / 100.0};
    const double k = black / 100.0;
    // The grey component of the result, from the model applied to the
    // smallest channel.
    const double grey = (std::min({c[0], c[1], c[2]}) - 0.8 * k) / (1.0 - 0.8 * k - 0.2 + 0.2 * k);
    for (int i = 0; i < 3; ++i)
        out[i] = percentLimited((maxima[i] / 100.0 - s) * g / 100.0
                                + (c[i] - 0.8 * k + 0.2 * grey - 0.2 * grey * k) / (1.0 - 0.8 * k));
    out[3] = black;
    if (reduction && reduction->enabled)
        applyReduction(C, M, Y, maxima, *reduction, out);
}

NxoErr nxoCMYToCMYK(double C, double M, double Y, double K, double* out)
{
    const double maxima[4] = {100.0, 100.0, 100.0, 100.0};
    nxoCMYToCMYKLimited(C, M, Y, K, maxima, out, nullptr);
    return nxoNoErr;
}

double nxoGreyTentWeight(double C, double M, double Y, double peak)
{
    double b = peak / 100.0;
    // A peak of 0 stands for 90 %, and the result is then limited to 0.5..0.95.
    if (b == 0.0)
        b = 0.9;
    b = std::clamp(b, 0.5, 0.95);
    double product = 1.0;
    for (double value : {C, M, Y}) {
        const double d = value / 100.0;
        // Not below 0: rounding at full ink would make the root NaN.
        product *= std::max(0.0, d < b ? d / b : 1.0 - (d - b) / (1.0 - b));
    }
    // Three tents of 0.5 give 0.125^(1/6), about 0.707.
    return std::pow(product, 1.0 / 6.0);
}

void nxoReseparateCMYK(double C, double M, double Y, double K, double blackMax, double cmyBudget, double totalLimit,
                       double* out)
{
    // cmyBudget 240, totalLimit 300 and blackMax 80 give min(240, 220) = 220, which is 73.33 per
    // channel.
    const double budget = std::max(0.0, std::min(cmyBudget, totalLimit - blackMax));
    const double maxima[4] = {budget / 3.0, budget / 3.0, budget / 3.0, blackMax};
    double cmy[3];
    nxoCMYKToCMY(C, M, Y, K, cmy);
    // Rescales black to the new maximum: K = 50 with blackMax 80 becomes 40. The inverse then
    // limits black to 0..blackMax.
    nxoCMYToCMYKLimited(cmy[0], cmy[1], cmy[2], K * blackMax / 100.0, maxima, out, nullptr);
}
