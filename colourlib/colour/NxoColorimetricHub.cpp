/*
 * Converts three-channel colours between the colorimetric signatures, all relative to the white
 * nxoWhiteD50 held in W, and publishes the formulas it uses. nxoConvertColorimetric handles XYZ to
 * Lab and back directly and passes every other pair to convertThroughXYZ. That function takes a
 * direct shortcut between a Cartesian space and its polar form, and otherwise runs toXYZ on the
 * source and then fromXYZ towards the target, both in the same buffer. The CIELAB helpers are
 * inline internals behind thin public wrappers, and the cone-matrix inverses are computed at
 * compile time from the forward matrices. Only the first three channels are ever read or written.
 */
#include "colour/NxoColorimetricHub.h"

#include "colour/NxoCiecam02.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoMatrix3.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using Matrix = std::array<double, 9>;

constexpr double degreesToRadians = 0.017453292519943295;
constexpr double radiansToDegrees = 57.29577951308232;
constexpr double labEpsilon = 0.008856;
constexpr double labKappa = nxoLabKappa;
constexpr double sixteenOver116 = nxoLabSixteenOver116;
constexpr double sixOver29 = nxoLabSixOver29;
constexpr double inverseKappa = nxoLabInverseKappa;
// With this divisor nxoLogCompress(1) = log1p(12) / ln13 = 1, so the white maps to 100 in
// nxoXYZToNxox.
constexpr double ln13 = 2.564949357;

const double* const W = nxoWhiteD50;

// Cube root of a positive finite value: a first guess from the exponent bits
// (within a few per cent), then three Halley steps, each tripling the
// correct digits; within 1e-15 of std::cbrt and about three times faster,
// which the CIELAB inner loops of the profile code feel.
double cubeRoot(double t)
{
    // Infinity and NaN fail this test and go to std::cbrt. labF calls this function only for t
    // above labEpsilon, so it never receives zero or a negative value.
    if (!(t < std::numeric_limits<double>::max()))
        return std::cbrt(t);
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    for (int step = 0; step < 3; ++step) {
        const double x3 = x * x * x;
        // Halley's iteration for x^3 = t: when x3 equals t the factor is (3t)/(3t) = 1, so an
        // exact root stays unchanged.
        x *= (x3 + 2.0 * t) / (2.0 * x3 + t);
    }
    return x;
}

// The exact inverse of a 3 x 3 matrix by cofactors. The cone spaces keep
// their forward matrices; the inverses printed beside them in the colour
// literature are these rounded to four to six places, too coarse for round
// trips to hold.
constexpr Matrix inverted(const Matrix& m)
{
    const double c0 = m[4] * m[8] - m[5] * m[7];
    const double c1 = m[5] * m[6] - m[3] * m[8];
    const double c2 = m[3] * m[7] - m[4] * m[6];
    // Expansion along the first row; the cofactors c0, c1 and c2 are reused as the first column of
    // the inverse.
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    return {c0 / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
            c1 / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            c2 / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// The CIELAB pieces as internal functions: the library is built as
// position-independent code, where calls to its public functions cannot be
// inlined, and the hub's hottest pairs are made of these.
inline double labF(double t)
{
    // Above the threshold the cube root is used: t = 0.125 gives 0.5, and labOfF turns that into L
    // = 116 x 0.5 - 16 = 42. Below the threshold the linear segment is used.
    return t > labEpsilon ? cubeRoot(t) : labKappa * t + sixteenOver116;
}

inline double labFInverse(double u)
{
    return u >= sixOver29 ? u * u * u : (u - sixteenOver116) * inverseKappa;
}

inline void labOfF(double fx, double fy, double fz, double* out)
{
    const double L = 116.0 * fy - 16.0;
    // The linear segment can make L slightly negative for tiny or negative Y, so L is clamped at
    // 0. The a and b channels are not clamped.
    out[0] = L < 0.0 ? 0.0 : L;
    out[1] = 500.0 * (fx - fy);
    out[2] = 200.0 * (fy - fz);
}

inline void xyzToLab(double X, double Y, double Z, double* out, double Xw, double Yw, double Zw)
{
    labOfF(labF(X / Xw), labF(Y / Yw), labF(Z / Zw), out);
}

inline void labToXYZ(double L, double a, double b, double* out, double Xw, double Yw, double Zw)
{
    // A product with the reciprocal instead of a division: at most one unit
    // in the last place apart, and the division's latency bounds the loop.
    const double fy = (L + 16.0) * (1.0 / 116.0);
    out[0] = Xw * labFInverse(fy + 0.002 * a);
    // L = 100 gives fy = 1, and Y equals Yw exactly.
    out[1] = Yw * labFInverse(fy);
    out[2] = Zw * labFInverse(fy - 0.005 * b);
}

// Hunt-Pointer-Estevez.
constexpr Matrix lmsh = {0.3897, 0.689, -0.0787, -0.2298, 1.1834, 0.0464, 0.0, 0.0, 1.0};
constexpr Matrix lmshInverse = inverted(lmsh);
// The library's second cone matrix.
constexpr Matrix lmsj = {0.0, 1.0, 0.0, -0.46, 1.359, 0.101, 0.0, 0.0, 1.0};
constexpr Matrix lmsjInverse = inverted(lmsj);

// out = W x (M (xyz / W)); a zero white channel gives 3.4e38 as in the
// vector kernels.
void coneTransform(const Matrix& m, const double* in, double* out)
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = W[i] == 0.0 ? nxoInfinity : in[i] / W[i];
    nxoMat3Apply(m.data(), v, v);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] * W[i];
}

// Source to XYZ in place; false for a source the hub does not handle.
bool toXYZ(NxoSignature from, double* v)
{
    switch (from) {
    case nxoSigXYZ:
        return true;
    // LCh and LChu convert their polar pair to a and b in place and then fall through to the
    // Cartesian case.
    case nxoSigLCh:
        nxoPolarToCartesian(v[1], v[2], &v[1], &v[2]);
        [[fallthrough]];
    case nxoSigLab:
        labToXYZ(v[0], v[1], v[2], v, W[0], W[1], W[2]);
        return true;
    case nxoSigLChu:
        nxoPolarToCartesian(v[1], v[2], &v[1], &v[2]);
        [[fallthrough]];
    case nxoSigLuv:
        nxoLuvToXYZ(v[0], v[1], v[2], v, W[0], W[1], W[2]);
        return true;
    case nxoSigJab2:
        nxoJabToJMh(v[0], v[1], v[2], v);
        [[fallthrough]];
    case nxoSigJMh2:
        nxoJMh2ToXYZ(v, v);
        return true;
    case nxoSigYxy:
        nxoYxyToXYZ(v[0], v[1], v[2], &v[0], &v[1], &v[2]);
        return true;
    case nxoSigLMSh:
        nxoLMShToXYZ(v, v);
        return true;
    case nxoSigLMSj:
        nxoLMSjToXYZ(v, v);
        return true;
    // LChm and Labm have no case here; they appear only as targets in fromXYZ, so converting from
    // them gives nxoErrUnknownSignature.
    case nxoSigNxo:
        nxoNxoToXYZ(v, v, W);
        return true;
    case nxoSigNxox:
        nxoNxoxToXYZ(v, v, W);
        return true;
    case nxoSigRGB2:
        nxoRGB2ToXYZ(v, v);
        return true;
    case nxoSigCie1:
        nxoCie1ToXYZ(v, v);
        return true;
    default:
        return false;
    }
}

// XYZ to the target in place; false for a target the hub does not handle.
bool fromXYZ(NxoSignature to, double* v)
{
    switch (to) {
    case nxoSigXYZ:
        return true;
    case nxoSigLab:
    case nxoSigLCh:
    case nxoSigLChm:
    case nxoSigLabm:
        // The four Lab-based targets share one chain, and each stops at its own step: Lab, then
        // polar LCh, then LChm, and Labm turns the LChm pair back to Cartesian.
        xyzToLab(v[0], v[1], v[2], v, W[0], W[1], W[2]);
        if (to == nxoSigLab)
            return true;
        nxoCartesianToPolar(v[1], v[2], &v[1], &v[2]);
        if (to == nxoSigLCh)
            return true;
        nxoLChToLChm(v[0], v[1], v[2], v);
        if (to == nxoSigLabm)
            nxoPolarToCartesian(v[1], v[2], &v[1], &v[2]);
        return true;
    case nxoSigLuv:
    case nxoSigLChu:
        nxoXYZToLuv(v[0], v[1], v[2], v, W[0], W[1], W[2]);
        if (to == nxoSigLChu)
            nxoCartesianToPolar(v[1], v[2], &v[1], &v[2]);
        return true;
    case nxoSigJMh2:
    case nxoSigJab2:
        nxoXYZToJMh2(v, v);
        if (to == nxoSigJab2)
            nxoJMhToJab(v[0], v[1], v[2], v);
        return true;
    case nxoSigYxy:
        nxoXYZToYxy(v[0], v[1], v[2], &v[0], &v[1], &v[2]);
        return true;
    case nxoSigLMSh:
        nxoXYZToLMSh(v, v);
        return true;
    case nxoSigLMSj:
        nxoXYZToLMSj(v, v);
        return true;
    case nxoSigNxo:
        nxoXYZToNxo(v, v, W);
        return true;
    case nxoSigNxox:
        nxoXYZToNxox(v, v, W);
        return true;
    case nxoSigRGB2:
        nxoXYZToRGB2(v, v);
        return true;
    case nxoSigCie1:
        nxoXYZToCie1(v, v);
        return true;
    default:
        return false;
    }
}

// Every pair through XYZ, apart from the shortcuts. Kept out of line so that
// the hot pairs in nxoConvertColorimetric do not pay for its set-up.
[[gnu::noinline]] NxoErr convertThroughXYZ(NxoSignature from, const double* values, NxoSignature to, double* out)
{
    // Copying the input before writing out lets out overlap values.
    const double copy[3] = {values[0], values[1], values[2]};
    out[0] = copy[0];
    out[1] = copy[1];
    out[2] = copy[2];
    // The same signature returns the values unchanged, even for a signature the hub does not
    // otherwise know.
    if (from == to)
        return nxoNoErr;

    // These pairs share their base space and differ only in the polar form, so they skip the round
    // trip through XYZ and its rounding.
    if ((from == nxoSigLab && to == nxoSigLCh) || (from == nxoSigLuv && to == nxoSigLChu)) {
        nxoCartesianToPolar(out[1], out[2], &out[1], &out[2]);
        return nxoNoErr;
    }
    if ((from == nxoSigLCh && to == nxoSigLab) || (from == nxoSigLChu && to == nxoSigLuv)) {
        nxoPolarToCartesian(out[1], out[2], &out[1], &out[2]);
        return nxoNoErr;
    }
    if (from == nxoSigJab2 && to == nxoSigJMh2) {
        nxoJabToJMh(out[0], out[1], out[2], out);
        return nxoNoErr;
    }
    if (from == nxoSigJMh2 && to == nxoSigJab2) {
        nxoJMhToJab(out[0], out[1], out[2], out);
        return nxoNoErr;
    }

    // On failure out may already hold the source converted to XYZ.
    if (!toXYZ(from, out))
        return nxoErrUnknownSignature;
    if (!fromXYZ(to, out))
        return nxoErrUnknownSignature;
    return nxoNoErr;
}

} // namespace

NxoErr nxoConvertColorimetric(NxoSignature from, const double* values, NxoSignature to, double* out)
{
    // The pairs of the profile code's inner loops, without the general route.
    if (from == nxoSigXYZ && to == nxoSigLab) {
        xyzToLab(values[0], values[1], values[2], out, W[0], W[1], W[2]);
        return nxoNoErr;
    }
    if (from == nxoSigLab && to == nxoSigXYZ) {
        labToXYZ(values[0], values[1], values[2], out, W[0], W[1], W[2]);
        return nxoNoErr;
    }
    return convertThroughXYZ(from, values, to, out);
}

double nxoLabF(double t)
{
    return labF(t);
}

void nxoLabOfF(double fx, double fy, double fz, double* out)
{
    labOfF(fx, fy, fz, out);
}

double nxoLabFInverse(double u)
{
    return labFInverse(u);
}

void nxoXYZToLab(double X, double Y, double Z, double* out, double Xw, double Yw, double Zw)
{
    xyzToLab(X, Y, Z, out, Xw, Yw, Zw);
}

void nxoLabToXYZ(double L, double a, double b, double* out, double Xw, double Yw, double Zw)
{
    labToXYZ(L, a, b, out, Xw, Yw, Zw);
}

double nxoYToL(double Y)
{
    const double L = 116.0 * nxoLabF(Y / 100.0) - 16.0;
    // Y runs from 0 to 100 here, so Y = 100 gives labF(1) = 1 and L = 100.
    return L < 0.0 ? 0.0 : L;
}

double nxoLToY(double L)
{
    return 100.0 * nxoLabFInverse((L + 16.0) / 116.0);
}

void nxoXYZToLuv(double X, double Y, double Z, double* out, double Xw, double Yw, double Zw)
{
    const double whiteD = Xw + 15.0 * Yw + 3.0 * Zw;
    const double uw = 4.0 * Xw / whiteD;
    const double vw = 9.0 * Yw / whiteD;
    double L = 116.0 * nxoLabF(Y / Yw) - 16.0;
    if (L < 0.0)
        L = 0.0;
    const double D = X + 15.0 * Y + 3.0 * Z;
    out[0] = L;
    // For a near-black D the chromaticity is undefined, so u and v are set to 0 rather than
    // divided by almost nothing.
    if (D > 0.001) {
        out[1] = 13.0 * L * (4.0 * X / D - uw);
        out[2] = 13.0 * L * (9.0 * Y / D - vw);
    } else {
        out[1] = 0.0;
        out[2] = 0.0;
    }
}

void nxoLuvToXYZ(double L, double u, double v, double* out, double Xw, double Yw, double Zw)
{
    const double whiteD = Xw + 15.0 * Yw + 3.0 * Zw;
    const double uw = 4.0 * Xw / whiteD;
    const double vw = 9.0 * Yw / whiteD;
    const double Y = Yw * nxoLabFInverse((L + 16.0) / 116.0);
    double X = 0.0;
    double D = 0.0;
    // A chromaticity with v' at or below 0 has no XYZ; it is taken as black's.
    const double vPrime = L < 0.1 ? 0.0 : v / (13.0 * L) + vw;
    if (vPrime > 0.0) {
        D = 9.0 * Y / vPrime;
        X = D / 4.0 * (u / (13.0 * L) + uw);
    }
    const double Z = (D - X - 15.0 * Y) / 3.0;
    out[0] = X;
    out[1] = Y;
    // Z is clamped at zero; X and Y are not.
    out[2] = Z < 0.0 ? 0.0 : Z;
}

void nxoXYZToYxy(double X, double Y, double Z, double* outY, double* outx, double* outy)
{
    const double s = X + Y + Z;
    double x;
    double y;
    // Below a sum of 0.01 the chromaticity of W is used, so black keeps the white's x and y
    // instead of dividing by zero.
    if (s >= 0.01) {
        x = X / s;
        y = Y / s;
    } else {
        const double whiteSum = W[0] + W[1] + W[2];
        x = W[0] / whiteSum;
        y = W[1] / whiteSum;
    }
    *outY = Y;
    *outx = x;
    *outy = y;
}

void nxoYxyToXYZ(double Y, double x, double y, double* outX, double* outY, double* outZ)
{
    // With y clamped to at least 0.01 and X and Z capped at 200, Y = 50, x = 0.3 and y = 0.005
    // give X = 50 x 0.3 / 0.01 = 1500, which is returned as 200.
    const double yLimited = y > 0.01 ? y : 0.01;
    const double X = Y * x / yLimited;
    const double Z = Y * (1.0 - x - yLimited) / yLimited;
    *outX = X > 200.0 ? 200.0 : X;
    *outY = Y;
    *outZ = Z > 200.0 ? 200.0 : Z;
}

void nxoCartesianToPolar(double a, double b, double* outChroma, double* outHue)
{
    const double chroma = std::sqrt(a * a + b * b);
    double hue = std::atan2(b, a) * radiansToDegrees;
    // atan2 gives values in -180..180 degrees, so this moves the hue into 0..360: a = 0 and b = -1
    // give -90, then 270.
    if (hue < 0.0)
        hue += 360.0;
    // Either output pointer may be null when only one of the two results is wanted.
    if (outChroma)
        *outChroma = chroma;
    if (outHue)
        *outHue = hue;
}

void nxoPolarToCartesian(double chroma, double hue, double* outA, double* outB)
{
    const double r = hue * degreesToRadians;
    const double a = chroma * std::cos(r);
    const double b = chroma * std::sin(r);
    *outA = a;
    *outB = b;
}

void nxoJabToJMh(double J, double a, double b, double* out)
{
    double M;
    double h;
    nxoCartesianToPolar(a, b, &M, &h);
    // With signed zeros atan2 can give 180 (a = -0, b = 0), so a colour without chroma is given
    // hue 0 explicitly.
    if (a == 0.0 && b == 0.0)
        h = 0.0;
    out[0] = J;
    out[1] = M;
    out[2] = h;
}

void nxoJMhToJab(double J, double M, double h, double* out)
{
    double a;
    double b;
    nxoPolarToCartesian(M, h, &a, &b);
    out[0] = J;
    out[1] = a;
    out[2] = b;
}

double nxoLogCompress(double t)
{
    // Positive values are compressed logarithmically, with 1 mapped to 1, and non-positive values
    // are scaled linearly by 10. nxoLogExpand inverts both branches.
    return t > 0.0 ? std::log1p(12.0 * t) / ln13 : 10.0 * t;
}

double nxoLogExpand(double t)
{
    return t > 0.0 ? std::expm1(t * ln13) / 12.0 : 0.1 * t;
}

void nxoXYZToNxo(const double* xyz, double* out, const double* white)
{
    // Negative inputs are clamped to zero before the square root, so after a round trip through
    // nxoNxoToXYZ they come back as 0.
    const double g = std::sqrt(std::fmax(xyz[1], 0.0) / white[1]);
    const double gx = std::sqrt(std::fmax(xyz[0], 0.0) / white[0]);
    const double gz = std::sqrt(std::fmax(xyz[2], 0.0) / white[2]);
    out[0] = 100.0 * g;
    out[1] = 500.0 * (gx - g);
    out[2] = 200.0 * (g - gz);
}

void nxoNxoToXYZ(const double* nxo, double* out, const double* white)
{
    const double g = nxo[0] / 100.0;
    // This undoes the forward combination; Y equal to the white gives g = 1 and a first channel of
    // 100.
    const double gx = g + nxo[1] / 500.0;
    const double gz = g - nxo[2] / 200.0;
    out[0] = white[0] * gx * gx;
    out[1] = white[1] * g * g;
    out[2] = white[2] * gz * gz;
}

void nxoXYZToNxox(const double* xyz, double* out, const double* white)
{
    for (int i = 0; i < 3; ++i)
        out[i] = 100.0 * nxoLogCompress(xyz[i] / white[i]);
}

void nxoNxoxToXYZ(const double* nxox, double* out, const double* white)
{
    for (int i = 0; i < 3; ++i)
        out[i] = white[i] * nxoLogExpand(nxox[i] * 0.01);
}

void nxoXYZToCie1(const double* xyz, double* out)
{
    const double fx = nxoLabF(xyz[0] / W[0]);
    const double fy = nxoLabF(xyz[1] / W[1]);
    const double fz = nxoLabF(xyz[2] / W[2]);
    out[0] = 100.0 * fy;
    out[1] = 666.58 * fx - 649.37 * fy - 17.21 * fz;
    out[2] = 255.0 * fy - 255.0 * fz;
}

void nxoCie1ToXYZ(const double* cie1, double* out)
{
    // The exact inverse of the forward combination; the rounded coefficients
    // 0.0015002, 0.0001012 and 0.0039216 are these to five figures.
    const double fy = 0.01 * cie1[0];
    // The forward form gives out2 = 255 (fy - fz) and out0 = 100 fy, so fz and then fx are solved
    // for in that order.
    const double fz = fy - cie1[2] / 255.0;
    const double fx = (cie1[1] + 649.37 * fy + 17.21 * fz) / 666.58;
    out[0] = W[0] * nxoLabFInverse(fx);
    out[1] = W[1] * nxoLabFInverse(fy);
    out[2] = W[2] * nxoLabFInverse(fz);
}

void nxoXYZToLMSh(const double* xyz, double* out)
{
    coneTransform(lmsh, xyz, out);
}

void nxoLMShToXYZ(const double* lms, double* out)
{
    coneTransform(lmshInverse, lms, out);
}

void nxoXYZToLMSj(const double* xyz, double* out)
{
    coneTransform(lmsj, xyz, out);
}

void nxoLMSjToXYZ(const double* lms, double* out)
{
    coneTransform(lmsjInverse, lms, out);
}

void nxoXYZToRGB2(const double* xyz, double* out)
{
    nxoCat02FromXYZ(xyz, out);
}

void nxoRGB2ToXYZ(const double* rgb, double* out)
{
    nxoXYZFromCat02(rgb, out);
}

void nxoXYZToJMh2(const double* xyz, double* out)
{
    nxoDefaultCiecam02().forwardScaled(xyz, out);
}

void nxoJMh2ToXYZ(const double* jmh, double* out)
{
    // The inverse can produce negative components and Y above the white; negative components are
    // set to 0 first.
    nxoDefaultCiecam02().inverseScaled(jmh, out);
    for (int i = 0; i < 3; ++i)
        if (out[i] < 0.0)
            out[i] = 0.0;
    if (out[1] > 100.0) {
        // Y above 100 scales all three channels by the same factor, which keeps their ratios: Y =
        // 125 gives a factor of 0.8.
        const double scale = 100.0 / out[1];
        for (int i = 0; i < 3; ++i)
            out[i] *= scale;
    }
}

void nxoLChToLChm(double L, double C, double h, double* out)
{
    static constexpr double s[4] = {0.13893, -0.0539, -0.04029, -0.01043};
    static constexpr double c[4] = {-0.09622, -0.06742, -0.02137, -0.00587};
    // Below L = 16 the lightness is linear; above it a logarithmic curve is used.
    const double lightness = L < 16.0 ? L / 0.511 : 24.407 * std::log(0.17 * L) + 0.43075 * L;
    // Negative chroma has no meaning here; it maps to 0 like the formula's
    // own negative results.
    double chroma = C > 0.0 ? 12.253 * std::log1p(0.1131 * C) + 0.181547 * C : 0.0;
    if (chroma < 0.0)
        chroma = 0.0;
    const double r = h * degreesToRadians;
    double hue = r + 0.17914;
    // The i = 0 term contributes only c[0], because sin 0 is 0 and cos 0 is 1; the other terms
    // vary with the hue.
    for (int i = 0; i < 4; ++i)
        hue += std::sin(i * r) * s[i] + std::cos(i * r) * c[i];
    out[0] = lightness;
    out[1] = chroma;
    out[2] = hue * radiansToDegrees;
}

const double* nxoScaleByWhites(const double* whiteFrom, const double* value, const double* whiteTo, double* out)
{
    // Each channel is scaled by the ratio of the two whites: X = 48 with whiteFrom 96 and whiteTo
    // 95 gives 47.5.
    for (int i = 0; i < 3; ++i)
        out[i] = value[i] * whiteTo[i] / whiteFrom[i];
    return whiteFrom;
}

NxoErr nxoAdaptByWhites(NxoSignature signature, const double* whiteFrom, const double* values, const double* whiteTo,
                        double* out)
{
    double xyz[3];
    // The values are adapted in XYZ and returned in the signature they came in; an error from
    // either conversion is passed on.
    NxoErr err = nxoConvertColorimetric(signature, values, nxoSigXYZ, xyz);
    if (err != nxoNoErr)
        return err;
    nxoScaleByWhites(whiteFrom, xyz, whiteTo, xyz);
    return nxoConvertColorimetric(nxoSigXYZ, xyz, signature, out);
}

NxoErr nxoMapBlackWhite(double* xyz, const double* fromBlack, const double* fromWhite, const double* toBlack,
                        const double* toWhite)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(fromWhite[i] - fromBlack[i]) > nxoFineZeroThreshold)
            xyz[i] = nxoLerp(fromBlack[i], toBlack[i], fromWhite[i], toWhite[i], xyz[i]);
    return nxoNoErr;
}

double nxoAppearanceGreyLightness(double value)
{
    return nxoGreyCiecam02().greyLightnessScaled(value);
}
