/*
 * Computes the simplified CIECAM97s forward (XYZ to J, C, h) and inverse as free functions that
 * take every viewing parameter, plus two wrappers that work from and to any colorimetric
 * signature. Each forward or inverse call rebuilds the white's side of the model (WhiteSide) from
 * its own arguments, so no state is shared between calls. The forward runs the stimulus through
 * the Bradford-type matrix, the von Kries gains, the Hunt-Pointer-Estevez matrix and the
 * compression. The inverse retraces that chain with nxoCiecam97sExpand and the inverse matrices.
 * The wrappers validate with checkInput, map the viewing record through nxoViewingToCiecam97s and
 * go through XYZ with the colorimetric hub.
 */
#include "colour/NxoCiecam97s.h"

#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoMatrix3.h"

#include <algorithm>
#include <cmath>

const double nxoCiecam97sBradford[9] = {0.8562, 0.3372, -0.1934, -0.836, 1.8327, 0.0033, 0.0357, -0.0469, 1.0112};
const double nxoCiecam97sBradfordInverse[9] = {0.9874,   -0.17683,  0.18943,  0.45044, 0.46493,
                                               0.084632, -0.013968, 0.027807, 0.98616};
const double nxoCiecam97sHpeFromBradford[9] = {0.69624, 0.24923,   0.054539, 0.30548, 0.59213,
                                               0.10239, -0.013968, 0.027807, 0.98616};
const double nxoCiecam97sBradfordFromHpe[9] = {1.7606,   -0.74008, -0.020529, -0.91708, 2.0826,
                                               -0.16551, 0.050796, -0.069205, 1.0184};

namespace {

constexpr double pi = 3.141592653589793;

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A single NaN or infinite component zeroes the whole triple, not just that component.
NxoTriple finiteOrZero(const NxoTriple& t)
{
    return allFinite({t[0], t[1], t[2]}) ? t : NxoTriple{0.0, 0.0, 0.0};
}

// What the forward and the inverse share: the white's side of the model.
struct WhiteSide {
    double rgbW[3];
    double D;
    double FL;
    double n;
    double Nbb;
    double z;
    double Aw;

    WhiteSide(double La, double Xw, double Yw, double Zw, double Yb, double F)
    {
        const double white[3] = {Xw, Yw, Zw};
        nxoMat3Apply(nxoCiecam97sBradford, white, rgbW);
        // Degree of adaptation: at La = 0 the denominator is 1 and D = 0; at La = 31.83 it is
        // about 1 + 4.75 + 3.38 = 9.13, so D is about 0.89 F.
        D = F - F / (1.0 + 2.0 * std::pow(La, 0.25) + La * La / 300.0);
        double adapted[3], hpe[3], compressed[3];
        // The white is adapted by its own response, so each channel becomes 100 D + (1 - D) W_i;
        // with D = 1 every channel is 100.
        nxoCiecam97sGains(rgbW, rgbW, D, adapted);
        nxoMat3Apply(nxoCiecam97sHpeFromBradford, adapted, hpe);
        const double k = 1.0 / (5.0 * La + 1.0);
        const double k4 = k * k * k * k;
        // At La = 0, k = 1 and both terms vanish, so FL = 0.
        FL = 0.2 * k4 * (5.0 * La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * La);
        // Example: Yb = 20 and Yw = 100 give n = 0.2, Nbb = 0.725 x 5^0.2, about 1.0, and z = 1 +
        // sqrt(0.2), about 1.447.
        n = Yb / Yw;
        Nbb = 0.725 * std::pow(1.0 / n, 0.2);
        z = 1.0 + std::sqrt(n);
        nxoCiecam97sCompress(hpe, FL, compressed);
        // Each compressed channel is 1 at zero input and 2 + 1 + 0.05 = 3.05, so subtracting 3.05
        // makes a zero stimulus give an achromatic response of 0.
        Aw = (2.0 * compressed[0] + compressed[1] + 0.05 * compressed[2] - 3.05) * Nbb;
    }
};

// Yw and Yb must be positive because n divides by Yw and Nbb raises 1/n to a power; La may be 0
// but not negative, since it is raised to 0.25.
bool usableViewing(double La, double Yw, double Yb)
{
    return La >= 0.0 && Yw > 0.0 && Yb > 0.0;
}

} // namespace

double nxoSignOf(double x)
{
    // Zero counts as positive, so a zero response compresses to exactly 1.
    return x < 0.0 ? -1.0 : 1.0;
}

void nxoCiecam97sGains(const double* in, const double* whiteResponse, double D, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = (100.0 / whiteResponse[i] * D + 1.0 - D) * in[i];
}

void nxoCiecam97sCompress(const double* in, double FL, double* out)
{
    for (int i = 0; i < 3; ++i) {
        // The power is taken of |in| so the fractional exponent never sees a negative base; the
        // sign is put back afterwards, which makes the output run from about -39 up through 1 at
        // zero to about 41.
        const double t = std::pow(FL * std::fabs(in[i]) / 100.0, 0.73);
        out[i] = nxoSignOf(in[i]) * 40.0 * t / (t + 2.0) + 1.0;
    }
}

double nxoCiecam97sExpand(double u, double FL)
{
    // Inverts the compression by solving u = 40 t / (t + 2) + 1 for t = 2(u - 1) / (41 - u),
    // mirrored below 1; u = 1 gives 0, and u at 41 or -39 diverges, which the callers' finite
    // check turns into zeros.
    if (u - 1.0 < 0.0)
        return -100.0 / FL * std::pow((2.0 - 2.0 * u) / (u + 39.0), 1.0 / 0.73);
    return 100.0 / FL * std::pow((2.0 * u - 2.0) / (41.0 - u), 1.0 / 0.73);
}

double nxoCiecam97sEccentricity(double h)
{
    // The pieces meet at 0.8, 0.7, 1.0 and 1.2, and the last piece reaches 0.8565 at 360, matching
    // h = 0 so the curve is continuous across the wrap.
    if (h <= 20.14)
        return 0.8565 - 0.0565 * h / 20.14;
    if (h <= 90.0)
        return 0.8 - 0.1 * (h - 20.14) / 69.86;
    if (h <= 164.25)
        return 0.7 + 0.3 * (h - 90.0) / 74.25;
    if (h <= 237.53)
        return 1.0 + 0.2 * (h - 164.25) / 73.28;
    return 1.2 - 0.3435 * (h - 237.53) / 122.47;
}

NxoTriple nxoCiecam97sForward(double X, double Y, double Z, double La, double Xw, double Yw, double Zw, double Yb,
                              double c, double Nc, double F)
{
    if (!allFinite({X, Y, Z, La, Xw, Yw, Zw, Yb, c, Nc, F}) || !usableViewing(La, Yw, Yb))
        return {0.0, 0.0, 0.0};
    const WhiteSide w(La, Xw, Yw, Zw, Yb, F);
    const double xyz[3] = {X, Y, Z};
    double rgb[3], adapted[3], hpe[3], compressed[3];
    nxoMat3Apply(nxoCiecam97sBradford, xyz, rgb);
    nxoCiecam97sGains(rgb, w.rgbW, w.D, adapted);
    nxoMat3Apply(nxoCiecam97sHpeFromBradford, adapted, hpe);
    nxoCiecam97sCompress(hpe, w.FL, compressed);
    // Equal compressed channels give a = b = 0, because 1 - 12/11 + 1/11 and 1 + 1 - 2 are both 0,
    // so a neutral gets h = 0 from atan2.
    const double a = compressed[0] - 12.0 * compressed[1] / 11.0 + compressed[2] / 11.0;
    const double b = (compressed[0] + compressed[1] - 2.0 * compressed[2]) / 9.0;
    double h = std::atan2(b, a) * 180.0 / pi;
    // atan2 yields -180..180 degrees; the eccentricity table expects 0..360.
    if (h < 0.0)
        h += 360.0;
    const double e = nxoCiecam97sEccentricity(h);
    const double A = (2.0 * compressed[0] + compressed[1] + 0.05 * compressed[2] - 3.05) * w.Nbb;
    // Darker than black has no lightness to raise to a power.
    const double J = 100.0 * std::pow(std::max(A / w.Aw, 0.0), c * w.z);
    const double denominator = compressed[0] + compressed[1] + 1.05 * compressed[2];
    // A zero denominator would divide by zero, so that case is given no saturation.
    const double s = denominator == 0.0
                         ? 0.0
                         : w.Nbb * 50.0 * 100.0 * e * (10.0 / 13.0) * Nc * std::sqrt(a * a + b * b) / denominator;
    const double C = 0.7487 * std::pow(std::fabs(s), 0.973) * std::pow(J / 100.0, 0.945 * w.n)
                     * std::pow(1.64 - std::pow(0.29, w.n), 1.41);
    return finiteOrZero({J, C, h});
}

NxoTriple nxoCiecam97sInverse(double J, double C, double h, double La, double Xw, double Yw, double Zw, double Yb,
                              double c, double Nc, double F)
{
    if (!allFinite({J, C, h, La, Xw, Yw, Zw, Yb, c, Nc, F}) || !usableViewing(La, Yw, Yb))
        return {0.0, 0.0, 0.0};
    const WhiteSide w(La, Xw, Yw, Zw, Yb, F);
    // Negative lightness is treated as black so the root below has a nonnegative base.
    J = std::max(J, 0.0);
    const double e = nxoCiecam97sEccentricity(h);
    const double A = std::pow(J / 100.0, 1.0 / (c * w.z)) * w.Aw;
    // The same factor the forward multiplies into C, so dividing C by it recovers the saturation.
    const double chromaScale = 0.7487 * std::pow(J / 100.0, 0.945 * w.n) * std::pow(1.64 - std::pow(0.29, w.n), 1.41);
    // Without lightness or chroma the colour is neutral.
    const double s = J > 0.0 && C > 0.0 ? std::pow(C / chromaScale, 1.0 / 0.973) : 0.0;
    const double q = A / w.Nbb + 3.05;
    // The tangent alone cannot tell opposite hues apart; a is made negative for hues past 90 up to
    // 270, and b = a tan h then lands in the right quadrant.
    const double sign = h > 90.0 && h <= 270.0 ? -1.0 : 1.0;
    const double tanH = std::tan(h * pi / 180.0);
    const double a = s == 0.0 ? 0.0
                              : q * s
                                    / (s * (4.695652173913044 * tanH + 0.4782608695652174)
                                       + w.Nbb * sign * std::sqrt(tanH * tanH + 1.0) * 50000.0 * e * Nc / 13.0);
    const double b = a * tanH;
    // Solves the forward's definitions of A (through q), a and b for the three compressed
    // responses; with a = b = 0 each equals q / 3.05, since 2 + 1 + 0.05 = 3.05.
    const double compressed[3] = {q * 20.0 / 61.0 + 451.0 / 1403.0 * a + 288.0 / 1403.0 * b,
                                  q * 20.0 / 61.0 - 891.0 / 1403.0 * a - 261.0 / 1403.0 * b,
                                  q * 20.0 / 61.0 - 220.0 / 1403.0 * a - 6300.0 / 1403.0 * b};
    double hpe[3], adapted[3], rgb[3];
    for (int i = 0; i < 3; ++i)
        hpe[i] = nxoCiecam97sExpand(compressed[i], w.FL);
    nxoMat3Apply(nxoCiecam97sBradfordFromHpe, hpe, adapted);
    for (int i = 0; i < 3; ++i)
        rgb[i] = adapted[i] / (100.0 / w.rgbW[i] * w.D + 1.0 - w.D);
    double xyz[3];
    nxoMat3Apply(nxoCiecam97sBradfordInverse, rgb, xyz);
    return finiteOrZero({xyz[0], xyz[1], xyz[2]});
}

void nxoViewingToCiecam97s(const NxoViewingConditions* conditions, const double* white, double* parameters,
                           double* surround)
{
    parameters[0] = conditions->luminance;
    parameters[1] = white[0];
    parameters[2] = white[1];
    parameters[3] = white[2];
    parameters[4] = conditions->background;
    // Any surround other than average and dark gets the third parameter set.
    switch (conditions->surround) {
    case nxoSurroundAverage:
        surround[0] = 0.69;
        surround[1] = 1.0;
        surround[2] = 1.0;
        break;
    case nxoSurroundDark:
        surround[0] = 0.525;
        surround[1] = 0.8;
        surround[2] = 0.9;
        break;
    default:
        surround[0] = 0.59;
        surround[1] = 0.95;
        surround[2] = 0.9;
        break;
    }
}

namespace {

// 20701 for a white the model cannot adapt to, 20003 for other unusable
// input; 0 when the model can run.
NxoErr checkInput(const NxoViewingConditions* conditions, const double* white, const double* values)
{
    // Checks run in this order, so a null pointer wins over a bad white and a bad white wins over
    // bad values.
    if (!conditions || !white || !values)
        return nxoErrBadArgument;
    if (!(white[1] > 0.0) || !allFinite({white[0], white[1], white[2]}))
        return nxoErrAdaptation;
    if (!allFinite({values[0], values[1], values[2], conditions->luminance, conditions->background})
        || !usableViewing(conditions->luminance, white[1], conditions->background))
        return nxoErrBadArgument;
    return nxoNoErr;
}

} // namespace

NxoErr nxoAppearance97FromSignature(NxoSignature signature, const double* white, const double* values,
                                    const NxoViewingConditions* conditions, double* jch)
{
    if (!jch)
        return nxoErrBadArgument;
    const NxoErr err = checkInput(conditions, white, values);
    if (err) {
        // On any rejected input the output is zeroed as well as reported.
        std::fill_n(jch, 3, 0.0);
        return err;
    }
    double parameters[5], surround[3];
    nxoViewingToCiecam97s(conditions, white, parameters, surround);
    double xyz[3];
    nxoConvertColorimetric(signature, values, nxoSigXYZ, xyz);
    // For white class 1 signatures the XYZ is rescaled from the D50 white to the given white
    // before the model sees it.
    if (nxoSignatureWhiteClass(signature) == 1)
        nxoScaleByWhites(nxoWhiteD50, xyz, white, xyz);
    // Overflow on the way to XYZ is reported as a bad argument.
    if (!allFinite({xyz[0], xyz[1], xyz[2]})) {
        std::fill_n(jch, 3, 0.0);
        return nxoErrBadArgument;
    }
    // A non-finite model result comes back as (0, 0, 0) with nxoNoErr, because the forward zeroes
    // it itself.
    const NxoTriple result = nxoCiecam97sForward(xyz[0], xyz[1], xyz[2], parameters[0], parameters[1], parameters[2],
                                                 parameters[3], parameters[4], surround[0], surround[1], surround[2]);
    std::copy(result.begin(), result.end(), jch);
    return nxoNoErr;
}

NxoErr nxoAppearance97ToSignature(double J, double C, double h, const NxoViewingConditions* conditions,
                                  NxoSignature signature, const double* white, double* out)
{
    if (!out)
        return nxoErrBadArgument;
    const double jch[3] = {J, C, h};
    // J, C and h are checked as the values, so a NaN hue is rejected here.
    const NxoErr err = checkInput(conditions, white, jch);
    if (err) {
        std::fill_n(out, 3, 0.0);
        return err;
    }
    double parameters[5], surround[3];
    nxoViewingToCiecam97s(conditions, white, parameters, surround);
    const NxoTriple result = nxoCiecam97sInverse(J, C, h, parameters[0], parameters[1], parameters[2], parameters[3],
                                                 parameters[4], surround[0], surround[1], surround[2]);
    double xyz[3] = {result[0], result[1], result[2]};
    if (nxoSignatureWhiteClass(signature) == 1)
        nxoScaleByWhites(white, xyz, nxoWhiteD50, xyz);
    nxoConvertColorimetric(nxoSigXYZ, xyz, signature, out);
    if (!allFinite({out[0], out[1], out[2]})) {
        std::fill_n(out, 3, 0.0);
        return nxoErrBadArgument;
    }
    return nxoNoErr;
}
