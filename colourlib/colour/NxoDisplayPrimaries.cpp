/*
 * Adjusts a display's three primaries (XYZ on the 0..100 scale) and fits per-channel gammas from
 * single measured points. The primary helpers work in place on the caller's arrays. They clip each
 * component first, then rescale so the primaries add up to a white in one of three ways: component
 * by component, by solving for each primary's amount, or after an iterative chroma balance done in
 * LCh under D50. The gamma helpers fit a power curve through one point and evaluate it.
 * nxoDifferenceComponents splits a CIELAB difference into its lightness, chroma and hue parts.
 */
#include "colour/NxoDisplayPrimaries.h"

#include "colour/NxoColorConversion.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoMatrix.h"
#include "print/NxoGamutRegion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double gammaTolerance = 1.2e-6;
constexpr double steepestGamma = 4.0;

// Bounds each XYZ component to 0..200 before any scaling, so every later sum is of non-negative
// terms.
void clipPrimary(double* xyz)
{
    for (int k = 0; k < 3; ++k)
        xyz[k] = std::clamp(xyz[k], 0.0, 200.0);
}

// The hue difference of two angles folded to 0..180 degrees.
double hueDistance(double a, double b)
{
    // Example: a = 350 and b = 10 give d = 340, which folds to 20.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

void nxoScalePrimariesToWhite(const double* white, double* red, double* green, double* blue)
{
    clipPrimary(red);
    clipPrimary(green);
    clipPrimary(blue);
    for (int k = 0; k < 3; ++k) {
        const double sum = red[k] + green[k] + blue[k];
        // All three clipped components are 0 here, so there is nothing to scale; skipping also
        // avoids dividing by zero.
        if (sum <= 0)
            continue;
        const double factor = white[k] / sum;
        red[k] *= factor;
        green[k] *= factor;
        blue[k] *= factor;
    }
}

NxoErr nxoClampAndClipPrimaries(double* red, double* green, double* blue)
{
    // Null primaries are skipped; the first failure returns with the earlier primaries already
    // clamped and clipped.
    for (double* primary : {red, green, blue}) {
        if (!primary)
            continue;
        primary[0] = std::clamp(primary[0], 10.0, 70.0);
        primary[1] = std::clamp(primary[1], 5.0, 80.0);
        primary[2] = std::clamp(primary[2], 0.0, 80.0);
        if (NxoErr err = nxoClipToGamut(nxoSigXYZ, primary, primary, 0.0))
            return err;
    }
    return nxoNoErr;
}

NxoErr nxoScalePrimariesByAmounts(const double* white, double* red, double* green, double* blue)
{
    clipPrimary(red);
    clipPrimary(green);
    clipPrimary(blue);
    double m[9], inverse[9];
    // The columns of m are the primaries: m[3r + c] is component r of primary c.
    for (int r = 0; r < 3; ++r) {
        m[3 * r] = red[r];
        m[3 * r + 1] = green[r];
        m[3 * r + 2] = blue[r];
    }
    const NxoErr err = nxoMatInvert3(m, inverse);
    if (err != nxoNoErr)
        return err;
    double* primaries[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        // Row c of the inverse dotted with the white gives how much of primary c the white needs;
        // after scaling, red + green + blue equals the white.
        const double amount = inverse[3 * c] * white[0] + inverse[3 * c + 1] * white[1] + inverse[3 * c + 2] * white[2];
        for (int k = 0; k < 3; ++k)
            primaries[c][k] *= amount;
    }
    return nxoNoErr;
}

NxoErr nxoBalancePrimaries(const double* white, double* red, double* green, double* blue)
{
    double* primaries[3] = {red, green, blue};
    double sumY = 0;
    for (double* p : primaries) {
        // Each primary is moved from the white to D50, then the Ys are normalised to add up to
        // 100, so the LCh steps below work on a fixed scale; a total Y of 0 gives
        // nxoErrBadArgument.
        nxoScaleByWhites(white, p, nxoWhiteD50, p);
        clipPrimary(p);
        sumY += p[1];
    }
    if (sumY <= 0)
        return nxoErrBadArgument;
    for (double* p : primaries)
        for (int k = 0; k < 3; ++k)
            p[k] *= 100.0 / sumY;

    for (int round = 0; round < 100; ++round) {
        double lch[3][3], sum[3], sumLch[3];
        NxoErr err = nxoNoErr;
        for (int k = 0; k < 3; ++k)
            sum[k] = red[k] + green[k] + blue[k];
        for (int c = 0; c < 3 && err == nxoNoErr; ++c)
            err = nxoConvertColorimetric(nxoSigXYZ, primaries[c], nxoSigLCh, lch[c]);
        if (err == nxoNoErr)
            err = nxoConvertColorimetric(nxoSigXYZ, sum, nxoSigLCh, sumLch);
        if (err != nxoNoErr)
            return err;
        // The sum is neutral enough once its chroma is below 1; otherwise the loop ends after 100
        // rounds and the primaries are used as they stand, with no error.
        if (sumLch[1] < 1.0)
            break;
        double d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = hueDistance(lch[c][2], sumLch[2]);
        // Example: a sum chroma of 20 gives step 2, so the nearest primary loses 2 and the others
        // gain 1 each; below chroma 5 the step stays 0.5.
        const double step = std::max(0.1 * sumLch[1], 0.5);
        // The primary nearest the sum's hue gives chroma, the others take half.
        const int pulled = d[1] > d[0] && d[0] < d[2] ? 0 : d[1] < d[2] ? 1 : 2;
        for (int c = 0; c < 3; ++c)
            lch[c][1] += c == pulled ? -step : step / 2;
        for (int c = 0; c < 3 && err == nxoNoErr; ++c)
            err = nxoConvertColorimetric(nxoSigLCh, lch[c], nxoSigXYZ, primaries[c]);
        if (err != nxoNoErr)
            return err;
    }
    // Back from D50 to the white, then a per-component rescale so the three primaries add up to
    // the white exactly.
    for (double* p : primaries)
        nxoScaleByWhites(nxoWhiteD50, p, white, p);
    nxoScalePrimariesToWhite(white, red, green, blue);
    return nxoNoErr;
}

double nxoGammaFromPoint(double x0, double x1, double x, double y0, double y1, double y)
{
    // With x at x0 there is no span to fit, so the default is 2.2; with y at y0 the response never
    // rose, so the steepest gamma is used.
    if (x - x0 <= gammaTolerance)
        return 2.2;
    if (y - y0 <= gammaTolerance)
        return steepestGamma;
    // Gamma is the log of the normalised response over the log of the normalised input. Example: x
    // = 186 of 255 (0.729) and y = 0.5 give ln 0.5 / ln 0.729 ≈ 2.2. With x at x1 the denominator
    // is 0, and the non-finite result falls to 4.0.
    const double g = std::log((y - y0) / (y1 - y0)) / std::log((x - x0) / (x1 - x0));
    return std::isfinite(g) ? std::clamp(g, gammaTolerance, steepestGamma) : steepestGamma;
}

double nxoGammaCurvePoint(double x0, double x1, double gamma, double x)
{
    // Outside x0..x1 (within the tolerance) the curve is held at its ends. Example: a range of
    // 0..255, gamma 2.2 and x = 127.5 give 255 × 0.5^2.2 ≈ 55.5.
    if (x - x0 <= gammaTolerance)
        return x0;
    if (x - x1 >= gammaTolerance)
        return x1;
    return x0 + (x1 - x0) * std::pow((x - x0) / (x1 - x0), gamma);
}

void nxoGammasFromMidLevels(double r, double g, double b, double* gammaR, double* gammaG, double* gammaB)
{
    *gammaR = nxoGammaFromPoint(0, 255, r, 0, 1, 0.5);
    *gammaG = nxoGammaFromPoint(0, 255, g, 0, 1, 0.5);
    *gammaB = nxoGammaFromPoint(0, 255, b, 0, 1, 0.5);
}

void nxoGammasFromColour(double r, double g, double b, const double* xyz, double* gammaR, double* gammaG,
                         double* gammaB)
{
    double linear[3];
    // The measured XYZ becomes linear channel values through the display reference matrix under
    // D50; each value is then fitted against a 0..255 response range.
    nxoXYZToRGB(xyz[0], xyz[1], xyz[2], nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2], nxoDisplayXYZToRGB, 1.0,
                linear);
    *gammaR = nxoGammaFromPoint(0, 255, r, 0, 255, linear[0]);
    *gammaG = nxoGammaFromPoint(0, 255, g, 0, 255, linear[1]);
    *gammaB = nxoGammaFromPoint(0, 255, b, 0, 255, linear[2]);
}

NxoErr nxoDifferenceComponents(NxoSignature signature, const double* a, const double* b, double* total,
                               double* lightness, double* chroma, double* hue)
{
    // On a conversion failure the outputs are left unwritten.
    const double dE = nxoDifferenceIn(signature, a, b, nxoSigLab);
    double lchA[3], lchB[3];
    NxoErr err = nxoConvertColorimetric(signature, a, nxoSigLCh, lchA);
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(signature, b, nxoSigLCh, lchB);
    if (err != nxoNoErr)
        return err;
    const double dL = std::fabs(lchA[0] - lchB[0]);
    const double dC = std::fabs(lchA[1] - lchB[1]);
    if (total)
        *total = dE;
    if (lightness)
        *lightness = dL;
    if (chroma)
        *chroma = dC;
    // The hue part is what remains of dE after lightness and chroma: dE 5, dL 3 and dC 0 give 4.
    // fabs keeps the root real when dL and dC together exceed dE.
    if (hue)
        *hue = std::sqrt(std::fabs(dE * dE - dL * dL - dC * dC));
    return nxoNoErr;
}
