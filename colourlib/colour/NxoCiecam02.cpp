/*
 * Implements the CIECAM02 appearance model: XYZ goes through the CAT02 cone matrix, per-channel
 * adaptation gains, a bend near zero, the HPE cone space and a nonlinear compression, which gives
 * lightness J, colourfulness M and hue angle h. setViewingConditions derives every cached factor
 * (gains, FL, n, Nbb, z, the white's achromatic response Aw), and forward, inverse and the grey
 * helpers all read those factors, so it must run before them. The constructor calls it with D50
 * defaults. inverse solves the opponent equations for a and b and replays the steps in reverse
 * order; the free functions expose the matrices, the compression and hue quadrature.
 */
#include "colour/NxoCiecam02.h"

#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoMatrix3.h"

#include <algorithm>
#include <cmath>

namespace {

// Floor for divisors, used by guarded and nxoAtLeastTiny.
constexpr double tiny = 1e-17;
constexpr double degreesToRadians = 3.141592653589793 / 180.0;
// 50000 / 13 / 4: with (cos(h + 2) + 3.8) it gives 50000/13 x the
// eccentricity factor.
constexpr double eccentricityScale = 961.5384615384615;
// Compressed responses approach 400 (plus the 0.1 offset) for infinite
// input; the inverse expansion keeps just below it to stay finite.
constexpr double largestExpandable = 400.0 * (1.0 - 1e-12);

// The row-major CAT02 matrix, with its inverse precomputed as a literal table.
constexpr double cat02[9] = {0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.003, 0.0136, 0.9834};
constexpr double cat02Inverse[9] = {1.0961238208355142,   -0.27886900021828726, 0.18274517938277307,
                                    0.4543690419753592,   0.4735331543074117,   0.07209780371722913,
                                    -0.00962760873842935, -0.00569803121611342, 1.0153256399545427};
// Maps CAT02 responses to HPE responses; cat02FromHpe is the reverse map.
constexpr double hpeFromCat02[9] = {0.7409681357753225,   0.2180279443657378,   0.04100391985893977,
                                    0.28535329168588014,  0.6242015741188157,   0.0904451341953042,
                                    -0.00962760873842935, -0.00569803121611342, 1.0153256399545427};
constexpr double cat02FromHpe[9] = {1.559182181353633,   -0.544740019696659,  -0.01444216165697418,
                                    -0.71434036294386,   1.8503179172393618,  -0.1359775542955017,
                                    0.01077571753975356, 0.00521864638284654, 0.9840056360774};

// One of the model's directions, returning its result by value.
NxoTriple tripleOf(const NxoCiecam02& model, void (NxoCiecam02::*step)(const double*, double*) const, const double* in)
{
    // Calls the member function through its pointer, so the four value-returning wrappers share
    // one body.
    NxoTriple out;
    (model.*step)(in, out.data());
    return out;
}

// Adapted responses below 20 follow a line through (20, 20) with slope
// 0.9625, so that black lands at 0.75 instead of 0; never below 0.25.
double bend(double x)
{
    // Values at or above 20 pass through unchanged. For example, 10 becomes 10.375 and 0 becomes
    // 0.75.
    if (x >= 20.0)
        return x;
    // Inputs below about -0.52 hit the 0.25 floor, so unbend cannot recover them.
    return std::max(x * 19.25 / 20.0 + 0.75, 0.25);
}

// Reverses the line below 20: 0.75 returns to 0.
double unbend(double x)
{
    return x < 20.0 ? (x - 0.75) * 20.0 / 19.25 : x;
}

// A divisor kept at least 1e-17 in magnitude, with its sign.
double guarded(double x)
{
    // Zero becomes +1e-17, and small negatives become -1e-17.
    return std::fabs(x) < tiny ? (x < 0.0 ? -tiny : tiny) : x;
}

// Inverse of the compression for one value u = R'a - 0.1.
double expand(double u, double hundredOverFL)
{
    // The cap keeps 400 - magnitude positive, so the division stays finite.
    const double magnitude = std::min(std::fabs(u), largestExpandable);
    // Solves t / (t + 27.13) = m / 400 for t = 27.13 m / (400 - m), then undoes the 0.42 power and
    // the FL / 100 scale.
    const double value = hundredOverFL * std::pow(27.13 * magnitude / (400.0 - magnitude), 1.0 / 0.42);
    return u < 0.0 ? -value : value;
}

// One unique hue: angle h, eccentricity e and quadrature H.
struct UniqueHue {
    double h, e, H;
};
// The last entry is the first hue plus 360 with the same eccentricity, which closes the circle at
// H = 400.
constexpr UniqueHue uniqueHues[5] = {
    {20.14, 0.8, 0.0}, {90.0, 0.7, 100.0}, {164.25, 1.0, 200.0}, {237.53, 1.2, 300.0}, {380.14, 0.8, 400.0}};

// The unique hue that starts the segment holding value, by hue angle (h) or
// by quadrature (H); values past the fourth fall in the last segment.
int segmentOf(double value, double UniqueHue::*field)
{
    // For example, h = 100 is not at or below 90 but is at or below 164.25, so it returns segment
    // 1.
    for (int s = 1; s <= 3; ++s)
        if (value <= uniqueHues[s].*field)
            return s - 1;
    // Values past the fourth unique hue, up to the closing entry, fall in segment 3.
    return 3;
}

} // namespace

NxoCiecam02::NxoCiecam02()
{
    // Default adaptation luminance 31.83, the D50 white, background 20, and a sixth value that is
    // stored as spare. With completeAdaptation set, D is 1.
    const double viewing[6] = {31.83, nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2], 20.0, 141.7};
    const double surround[3] = {0.69, 1.0, 1.0};
    setViewingConditions(viewing, surround, true);
}

// Always returns nxoNoErr; the inputs are not checked.
NxoErr NxoCiecam02::setViewingConditions(const double* viewing, const double* surround, bool completeAdaptation)
{
    La = viewing[0];
    Xw = viewing[1];
    Yw = viewing[2];
    Zw = viewing[3];
    Yb = viewing[4];
    spare = viewing[5];
    c = surround[0];
    Nc = surround[1];
    F = surround[2];

    const double white[3] = {Xw, Yw, Zw};
    double rgbW[3];
    // The white's CAT02 responses, used for the gains below.
    nxoMat3Apply(cat02, white, rgbW);
    Rw = rgbW[0];
    Gw = rgbW[1];
    Bw = rgbW[2];

    // D falls as La drops and is scaled by F; with completeAdaptation it is 1, so the gains are
    // exactly Yw / Rw and so on.
    D = completeAdaptation ? 1.0 : F * (1.0 - (1.0 / 3.6) * std::exp((-La - 42.0) / 92.0));
    // nxoAtLeastTiny raises any response below 1e-17, negatives included, to 1e-17, so the gain is
    // always finite.
    DR = D * Yw / nxoAtLeastTiny(Rw) + 1.0 - D;
    DG = D * Yw / nxoAtLeastTiny(Gw) + 1.0 - D;
    DB = D * Yw / nxoAtLeastTiny(Bw) + 1.0 - D;
    inverseDR = 1.0 / DR;
    inverseDG = 1.0 / DG;
    inverseDB = 1.0 / DB;

    // The adapted white, which has HPE responses Rpw, Gpw and Bpw.
    Rwc = Rw * DR;
    Gwc = Gw * DG;
    Bwc = Bw * DB;
    const double adaptedWhite[3] = {Rwc, Gwc, Bwc};
    double hpeWhite[3];
    nxoMat3Apply(hpeFromCat02, adaptedWhite, hpeWhite);
    Rpw = hpeWhite[0];
    Gpw = hpeWhite[1];
    Bpw = hpeWhite[2];

    // For La = 31.83, k is about 0.00624, k4 is almost 0, and FL is about 0.1 x cbrt(159.15), or
    // about 0.542.
    k = 1.0 / (5.0 * La + 1.0);
    const double k4 = k * k * k * k;
    FL = 0.2 * k4 * (5.0 * La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * La);
    // With Yb = 20 and Yw = 100, n is 0.2, Nbb is about 1.0, and z is about 1.93.
    n = Yb / Yw;
    Nbb = Ncb = 0.725 * std::pow(1.0 / n, 0.2);
    z = 1.48 + std::sqrt(n);

    double compressedWhite[3];
    // The white is compressed without bend, unlike the colours in compressedResponses.
    nxoCiecam02Compress(hpeWhite, FL, compressedWhite);
    Rpaw = compressedWhite[0];
    Gpaw = compressedWhite[1];
    Bpaw = compressedWhite[2];
    // Aw is the white's achromatic response, the reference that J divides by.
    Aw = (2.0 * Rpaw + Gpaw + 0.05 * Bpaw - 0.305) * Nbb;

    chromaFactor = std::pow(1.64 - std::pow(0.29, n), 0.73);
    inverseCz = 1.0 / (c * z);
    hundredOverFL = 100.0 / FL;
    FL4 = std::pow(FL, 0.25);
    inverseFL4 = 1.0 / FL4;
    // Both scales are 1, so the scaled variants currently behave like the plain ones.
    inputScale = 1.0;
    outputScale = 1.0 / inputScale;
    return nxoNoErr;
}

void NxoCiecam02::compressedResponses(const double* xyz, double* rgbA) const
{
    double rgb[3];
    // Order: CAT02, then gain, then bend, then HPE, then compression. xyzFromCompressed reverses
    // each step in the opposite order.
    nxoMat3Apply(cat02, xyz, rgb);
    rgb[0] = bend(rgb[0] * DR);
    rgb[1] = bend(rgb[1] * DG);
    rgb[2] = bend(rgb[2] * DB);
    nxoMat3Apply(hpeFromCat02, rgb, rgb);
    nxoCiecam02Compress(rgb, FL, rgbA);
}

void NxoCiecam02::forward(const double* xyz, double* jmh) const
{
    double rgbA[3];
    compressedResponses(xyz, rgbA);
    // a and b are the opponent red-green and yellow-blue signals.
    const double a = rgbA[0] - 12.0 * rgbA[1] / 11.0 + rgbA[2] / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    // Hue in degrees; atan2 gives -180 to 180, which is shifted to 0 to 360.
    double h = std::atan2(b, a) / degreesToRadians;
    if (h < 0.0)
        h += 360.0;
    const double A = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2] - 0.305) * Nbb;
    // A negative achromatic ratio is clamped to 0, so J is never negative or NaN.
    const double J = 100.0 * std::pow(std::max(A / nxoAtLeastTiny(Aw), 0.0), c * z);
    // The divisor is kept at 1e-17 or more, so black does not divide by zero.
    const double t = eccentricityScale * Ncb * Nc * (std::cos(h * degreesToRadians + 2.0) + 3.8)
                     * std::sqrt(a * a + b * b) / nxoAtLeastTiny(rgbA[0] + rgbA[1] + 1.05 * rgbA[2]);
    const double C = std::pow(t, 0.9) * std::sqrt(J / 100.0) * chromaFactor;
    jmh[0] = J;
    // Stores M = C x FL^0.25, colourfulness rather than chroma; inverse divides it out again.
    jmh[1] = C * FL4;
    jmh[2] = h;
}

void NxoCiecam02::xyzFromCompressed(const double* rgbA, double* xyz) const
{
    double rgb[3];
    // The 0.1 offset that compression added is taken off before expanding.
    for (int i = 0; i < 3; ++i)
        rgb[i] = expand(rgbA[i] - 0.1, hundredOverFL);
    nxoMat3Apply(cat02FromHpe, rgb, rgb);
    // unbend comes before the gain removal because bend was applied after the gain.
    rgb[0] = unbend(rgb[0]) * inverseDR;
    rgb[1] = unbend(rgb[1]) * inverseDG;
    rgb[2] = unbend(rgb[2]) * inverseDB;
    nxoMat3Apply(cat02Inverse, rgb, xyz);
}

void NxoCiecam02::inverse(const double* jmh, double* xyz) const
{
    // J is floored at 0.01, so zero or negative lightness inverts as a very dark colour.
    const double J = jmh[0] > 0.01 ? jmh[0] : 0.01;
    // Converts the colourfulness M back to chroma C.
    const double C = jmh[1] * inverseFL4;
    const double hRadians = jmh[2] * degreesToRadians;
    // p2 comes from J through Aw and Nbb; it is the achromatic part of the responses.
    const double p2 = std::pow(J / 100.0, inverseCz) * Aw / Nbb + 0.305;
    double p1 = 0.0;
    // p1 is left at 0 when J or C is not positive.
    if (J > tiny && C > tiny) {
        const double t = std::pow(C / (std::sqrt(J / 100.0) * chromaFactor), 1.0 / 0.9);
        p1 = eccentricityScale * Ncb * Nc * (std::cos(hRadians + 2.0) + 3.8) / t;
    }
    double a = 0.0;
    double b = 0.0;
    // C at or below 1e-17 is achromatic, and a = b = 0.
    if (C > tiny) {
        const double sinH = std::sin(hRadians);
        const double cosH = std::cos(hRadians);
        // Divides by whichever of sin h or cos h is larger in magnitude, so the ratio stays
        // bounded near 0, 90, 180 and 270 degrees.
        if (std::fabs(sinH) >= std::fabs(cosH)) {
            b = p2 * 3.05 * 460.0 / 1403.0
                / guarded(p1 / sinH + 3.05 * 220.0 / 1403.0 * cosH / sinH - 27.0 / 1403.0 + 1.05 * 6300.0 / 1403.0);
            a = b * cosH / sinH;
        } else {
            a = p2 * 3.05 * 460.0 / 1403.0
                / guarded(p1 / cosH + 3.05 * 220.0 / 1403.0 + (1.05 * 6300.0 / 1403.0 - 27.0 / 1403.0) * sinH / cosH);
            b = a * sinH / cosH;
        }
    }
    // Rebuilds the three compressed responses as a linear combination of p2, a and b.
    const double rgbA[3] = {
        460.0 / 1403.0 * p2 + 451.0 / 1403.0 * a + 288.0 / 1403.0 * b,
        460.0 / 1403.0 * p2 - 891.0 / 1403.0 * a - 261.0 / 1403.0 * b,
        460.0 / 1403.0 * p2 - 220.0 / 1403.0 * a - 6300.0 / 1403.0 * b,
    };
    xyzFromCompressed(rgbA, xyz);
}

void NxoCiecam02::forwardScaled(const double* xyz, double* jmh) const
{
    // The input is scaled before the model, and inverseScaled scales its output afterwards.
    const double scaled[3] = {xyz[0] * inputScale, xyz[1] * inputScale, xyz[2] * inputScale};
    forward(scaled, jmh);
}

void NxoCiecam02::inverseScaled(const double* jmh, double* xyz) const
{
    inverse(jmh, xyz);
    for (int i = 0; i < 3; ++i)
        xyz[i] *= outputScale;
}

// These wrappers return the three outputs by value and share the same conversion steps.
NxoTriple NxoCiecam02::forwardValue(const double* xyz) const
{
    return tripleOf(*this, &NxoCiecam02::forward, xyz);
}

NxoTriple NxoCiecam02::inverseValue(const double* jmh) const
{
    return tripleOf(*this, &NxoCiecam02::inverse, jmh);
}

NxoTriple NxoCiecam02::forwardScaledValue(const double* xyz) const
{
    return tripleOf(*this, &NxoCiecam02::forwardScaled, xyz);
}

NxoTriple NxoCiecam02::inverseScaledValue(const double* jmh) const
{
    return tripleOf(*this, &NxoCiecam02::inverseScaled, jmh);
}

double NxoCiecam02::greyLightness(double x) const
{
    // A neutral with equal X, Y and Z, which is not scaled to the adopted white.
    const double xyz[3] = {x, x, x};
    double rgbA[3];
    compressedResponses(xyz, rgbA);
    const double A = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2] - 0.305) * Nbb;
    return 100.0 * std::pow(std::max(A / nxoAtLeastTiny(Aw), 0.0), c * z);
}

double NxoCiecam02::greyLightnessScaled(double x) const
{
    return greyLightness(x * inputScale);
}

double NxoCiecam02::greyLuminance(double j) const
{
    const double J = j > 0.01 ? j : 0.01;
    // With a = b = 0, all three compressed responses equal 460/1403 x p2.
    const double u = (std::pow(J / 100.0, inverseCz) * Aw / Nbb + 0.305) * 460.0 / 1403.0;
    const double rgbA[3] = {u, u, u};
    double xyz[3];
    xyzFromCompressed(rgbA, xyz);
    // A negative Y from the inversion is reported as 0.
    return xyz[1] > 0.0 ? xyz[1] : 0.0;
}

double NxoCiecam02::greyLuminanceScaled(double j) const
{
    return greyLuminance(j) * outputScale;
}

double nxoHueQuadrature(double h)
{
    // Hues at or below 20.14 move up by 360, so they fall in the last segment, which runs from
    // 237.53 to 380.14.
    const double hp = h <= uniqueHues[0].h ? h + 360.0 : h;
    const int i = segmentOf(hp, &UniqueHue::h);
    const UniqueHue& lo = uniqueHues[i];
    const UniqueHue& hi = uniqueHues[i + 1];
    // Each distance is weighted by 1/e. For h = 100: near = 10 / 0.7 = 14.29, far = 64.25 / 1.0 =
    // 64.25, and H = 100 + 100 x 14.29 / 78.54, about 118.2.
    const double near = (hp - lo.h) / lo.e;
    const double far = (hi.h - hp) / hi.e;
    return lo.H + 100.0 * near / (near + far);
}

double nxoHueFromQuadrature(double H)
{
    const int i = segmentOf(H, &UniqueHue::H);
    const UniqueHue& lo = uniqueHues[i];
    const UniqueHue& hi = uniqueHues[i + 1];
    const double d = H - lo.H;
    // Solves the quadrature equation of nxoHueQuadrature for h within the segment; H = 118.2
    // returns about 100. Results in the last segment can be above 360.
    return (d * (hi.e * lo.h - lo.e * hi.h) - 100.0 * lo.h * hi.e) / (d * (hi.e - lo.e) - 100.0 * hi.e);
}

void nxoCiecam02Compress(const double* in, double FL, double* out)
{
    for (int i = 0; i < 3; ++i) {
        double magnitude;
        double sign;
        // Compresses the magnitude and restores the sign afterwards; zero counts as positive.
        nxoSignSplit(in[i], &magnitude, &sign);
        const double t = std::pow(FL * magnitude / 100.0, 0.42);
        // Zero input gives 0.1. A negative input gives the negative of the whole positive result,
        // offset included.
        out[i] = (400.0 * t / (t + 27.13) + 0.1) * sign;
    }
}

void nxoCiecam02VonKries(const double* in, double Yw, double Rw, double Gw, double Bw, double D, double* out)
{
    const double white[3] = {Rw, Gw, Bw};
    // The same gain formula as setViewingConditions, without the tiny floor on the white.
    for (int i = 0; i < 3; ++i)
        out[i] = (D * Yw / white[i] + 1.0 - D) * in[i];
}

void nxoCat02FromXYZ(const double* in, double* out)
{
    nxoMat3Apply(cat02, in, out);
}

void nxoXYZFromCat02(const double* in, double* out)
{
    nxoMat3Apply(cat02Inverse, in, out);
}

void nxoHpeFromCat02(const double* in, double* out)
{
    nxoMat3Apply(hpeFromCat02, in, out);
}

void nxoCat02FromHpe(const double* in, double* out)
{
    nxoMat3Apply(cat02FromHpe, in, out);
}

double nxoAtLeastTiny(double x)
{
    // Unlike guarded, any value below 1e-17, negatives included, becomes +1e-17.
    return x < tiny ? tiny : x;
}

void nxoSignSplit(double x, double* magnitude, double* sign)
{
    *magnitude = std::fabs(x);
    *sign = x < 0.0 ? -1.0 : 1.0;
}
