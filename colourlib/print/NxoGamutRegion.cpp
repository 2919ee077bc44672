/*
 * Decides whether a colour is physically plausible. The colour is converted to XYZ and clamped
 * into a box scaled from the white; its chromaticity, mixed with the white's, is tested against
 * the locus polygon, and the strict test checks the complement too. The clips bisect a factor
 * until the colour passes: one scales a and b and moves lightness towards an anchor, the other
 * uses the grey-axis compression. The compression blends lightness towards a midpoint, scales
 * chroma and, for Lab, turns hue by a table.
 */
#include "print/NxoGamutRegion.h"

#include "colour/NxoColorimetricHub.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoPlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double whiteX = 96.42;
constexpr double whiteY = 100.0;
constexpr double whiteZ = 82.49;
// whiteSum is whiteX + whiteY + whiteZ; whitex and whitey are whiteX and whiteY divided by it, the
// white's chromaticity.
constexpr double whiteSum = 278.91;
constexpr double whitex = 0.3457;
constexpr double whitey = 0.3585;
constexpr int halvings = 10;

// The spectral locus and the purple line as a clockwise polygon in (x, y),
// closed (the last vertex repeats the first).
constexpr int polygonSize = 23;
constexpr double polygon[polygonSize][2] = {
    {0.177215189873, 0.0},
    {0.14396039604, 0.029702970297},
    {0.124142312579, 0.057814485388},
    {0.091256204658, 0.132684230622},
    {0.045377197958, 0.294951786727},
    {0.0081680280047, 0.538423070512},
    {0.013870246085, 0.750186428039},
    {0.034, 0.8},
    {0.05, 0.82},
    {0.074339401057, 0.833822665884},
    {0.114, 0.825},
    {0.154716275591, 0.805833411237},
    {0.22961967265, 0.754329089903},
    {0.301579569967, 0.692366571568},
    {0.373101543868, 0.624450859797},
    {0.444062463582, 0.554713902809},
    {0.512472035794, 0.486577181208},
    {0.575151311365, 0.424232234925},
    {0.627036599764, 0.372491145218},
    {0.665781260376, 0.334019523209},
    {0.707956799647, 0.292043200353},
    {0.736842105263, 0.263157894737},
    {0.177215189873, 0.0},
};

// Hue (degrees) to the shift (degrees) the compression applies at full strength.
constexpr int hueShiftPoints = 8;
// Hues 0 and 360 both map to shift 0, so the table agrees across the wrap.
constexpr double shiftHues[hueShiftPoints] = {0, 40, 60, 80, 265, 295, 330, 360};
constexpr double shiftDegrees[hueShiftPoints] = {0, 0, -17, 0, 0, -45, 0, 0};

bool finite3(const double* c)
{
    return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
}

// Inside the polygon: on the right of (or on) every edge.
bool insidePolygon(const double* p)
{
    // The repeated closing vertex lets consecutive pairs cover every edge, 22 of them.
    for (int i = 1; i < polygonSize; ++i)
        if (nxoOrientation2D(polygon[i - 1], polygon[i], p) > 0)
            return false;
    return true;
}

} // namespace

int nxoInValidColourRegion(NxoSignature signature, const double* colour, double mix, bool strict)
{
    // Nothing to test is treated as inside, so callers do not clip.
    if (!colour || !nxoIsColorimetricSignature(signature))
        return 1;
    if (!finite3(colour))
        return 0;
    double xyz[3];
    if (nxoConvertColorimetric(signature, colour, nxoSigXYZ, xyz) != nxoNoErr)
        return 1;
    const double k = strict ? 1.0 : 1.5;
    const double clamped[3] = {std::clamp(xyz[0], 0.0, k * whiteX), std::clamp(xyz[1], 0.0, k * whiteY),
                               std::clamp(xyz[2], 0.0, k * whiteZ)};
    // The sum is floored at 0.01, so black, clamped to (0, 0, 0), gives p equal to mix times the
    // white's chromaticity instead of dividing by zero.
    const double sum = std::max(clamped[0] + clamped[1] + clamped[2], 0.01);
    // The chromaticity moves towards the white's by mix: at mix 1, p is exactly the white's
    // chromaticity.
    const double p[2] = {(1 - mix) * clamped[0] / sum + mix * whitex, (1 - mix) * clamped[1] / sum + mix * whitey};
    if (!insidePolygon(p))
        return 0;
    if (strict) {
        // The complement W - XYZ has its own chromaticity; its sum is floored the same way.
        const double rest = std::max(whiteSum - sum, 0.01);
        const double q[2] = {mix * whitex + (1 - mix) * (whiteX - clamped[0]) / rest,
                             mix * whitey + (1 - mix) * (whiteY - clamped[1]) / rest};
        if (!insidePolygon(q))
            return 0;
    }
    double labClamped[3], lab[3];
    // The clamped and unclamped colours are compared in Lab, so a colour the box clamp moves
    // noticeably fails even when its chromaticity passes.
    if (nxoConvertColorimetric(nxoSigXYZ, clamped, nxoSigLab, labClamped) != nxoNoErr
        || nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigLab, lab) != nxoNoErr)
        return 1;
    const double d0 = labClamped[0] - lab[0], d1 = labClamped[1] - lab[1], d2 = labClamped[2] - lab[2];
    return d0 * d0 + d1 * d1 + d2 * d2 <= 0.1 ? 1 : 0;
}

int nxoInValidColourRegionStrict(NxoSignature signature, const double* colour, double mix)
{
    return nxoInValidColourRegion(signature, colour, mix, true);
}

NxoErr nxoClipToGamutEx(NxoSignature signature, const double* in, double* out, double mix, bool strict,
                        bool moveLightness)
{
    if (!in || !out)
        return nxoNoErr;
    if (!finite3(in))
        return nxoErrBadArgument;
    double lab[3];
    if (NxoErr err = nxoConvertColorimetric(signature, in, nxoSigLab, lab))
        return err;
    // The original input is copied, not its Lab form, so an inside colour round-trips without
    // conversion error.
    if (nxoInValidColourRegion(nxoSigLab, lab, mix, strict)) {
        std::copy(in, in + 3, out);
        return nxoNoErr;
    }
    // Example: Lab (60, 20, -10) gives 0.7 x 60 + 10 + 0.6 + 0.3 = 52.9.
    const double anchor = 0.7 * lab[0] + 10 + 0.03 * lab[1] - 0.03 * lab[2];
    double lo = 0.0, hi = 1.0;
    double candidate[3] = {lab[0], 0.0, 0.0};
    for (int step = 0; step < halvings; ++step) {
        const double f = (lo + hi) / 2;
        // f 1 keeps the colour as it is; f 0 moves it to the anchor with a and b zero.
        candidate[0] = moveLightness ? f * lab[0] + (1 - f) * anchor : lab[0];
        candidate[1] = f * lab[1];
        candidate[2] = f * lab[2];
        if (nxoInValidColourRegion(nxoSigLab, candidate, mix, strict))
            lo = f;
        else
            hi = f;
    }
    // The tenth candidate is converted whether or not it passed.
    return nxoConvertColorimetric(nxoSigLab, candidate, signature, out);
}

NxoErr nxoClipToGamut(NxoSignature signature, const double* in, double* out, double mix)
{
    return nxoClipToGamutEx(signature, in, out, mix, true, true);
}

NxoErr nxoClipToGamutLoose(NxoSignature signature, const double* in, double* out, double mix)
{
    return nxoClipToGamutEx(signature, in, out, mix, false, true);
}

double nxoHueShift(double hue, double f)
{
    // Example: hue 60 at f 0.5 gives 60 + 0.5 x (-17) = 51.5.
    return hue + (1 - f) * nxoTableLookup(hueShiftPoints, shiftHues, shiftDegrees, hue);
}

NxoErr nxoCompressColourEx(NxoSignature signature, double L1, double L2, double s, const double* colour, double f,
                           double hueFactor, double* out)
{
    if (!colour || !out || !finite3(colour))
        return nxoErrBadArgument;
    // With s 0, x = f; with s 1 and f 0.5, x = 1 - 0.5^2.5, about 0.823, so lightness moves less
    // than chroma.
    const double x = 1 - std::pow(1 - f, 1.5 * s + 1);
    const double mid = (L1 + L2) / 2;
    if (signature != nxoSigLab) {
        // Copying first lets out alias colour.
        const double c[3] = {colour[0], colour[1], colour[2]};
        out[0] = x * c[0] + (1 - x) * mid;
        out[1] = c[1] * f;
        out[2] = c[2] * f;
        return nxoNoErr;
    }
    double lch[3];
    if (NxoErr err = nxoConvertColorimetric(nxoSigLab, colour, nxoSigLCh, lch))
        return err;
    lch[0] = x * lch[0] + (1 - x) * mid;
    lch[1] *= f;
    lch[2] = nxoHueShift(lch[2], hueFactor);
    return nxoConvertColorimetric(nxoSigLCh, lch, nxoSigLab, out);
}

NxoErr nxoCompressColour(NxoSignature signature, double L1, double L2, double s, const double* colour, double f,
                         double* out)
{
    // The hue shift follows the same factor as the chroma.
    return nxoCompressColourEx(signature, L1, L2, s, colour, f, f, out);
}

NxoErr nxoClipToLocusByCompression(NxoSignature signature, const double* in, double* out)
{
    if (!in || !out)
        return nxoErrBadArgument;
    if (!finite3(in))
        return nxoErrBadArgument;
    // Each bisection step compresses from this saved input, so out may alias in.
    const double original[3] = {in[0], in[1], in[2]};
    std::copy(original, original + 3, out);
    // With mix 1 both chromaticity tests see the white's chromaticity, leaving the box clamp to
    // decide.
    if (nxoInValidColourRegionStrict(signature, out, 1.0))
        return nxoNoErr;
    double lo = 0.0, hi = 1.0;
    for (int step = 0; step < halvings; ++step) {
        const double f = (lo + hi) / 2;
        // L1 0, L2 100 and s 0 give x = f towards lightness 50: L 90 at f 0.5 becomes 70.
        if (NxoErr err = nxoCompressColour(signature, 0, 100, 0, original, f, out))
            return err;
        if (nxoInValidColourRegionStrict(signature, out, 1.0))
            lo = f;
        else
            hi = f;
    }
    // out holds the tenth candidate, passed or not.
    return nxoNoErr;
}
