/*
 * Converts colour values between device signatures (RGB, CMY, CMYK, HSV, HLS, grey, density,
 * N-colour) and colorimetric ones. nxoConvertColor first folds an N-colour source into a working
 * space. It then steps down through CMYK, CMY and RGB, returning as soon as the target is reached,
 * and otherwise moves on to XYZ or Lab for the colorimetric hub. toDeviceTarget climbs back up
 * from XYZ or RGB to device targets. RGB and XYZ are linked by the display matrices with the
 * display gamma and the D50 white, and the hue models go through 0..1 helpers wrapped in percent
 * forms; every step works in place in the output's value array.
 */
#include "colour/NxoColorConversion.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoDensity.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "print/NxoBlackModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Rows of the matrices; nxoXYZToRGBGammas applies them to white-relative XYZ, and nxoRGBToXYZGamma
// multiplies each row's result by the white.
const double nxoDisplayRGBToXYZ[9] = {0.40130692, 0.33720568, 0.2614874,  0.2073,    0.6805,
                                      0.1122,     0.01515519, 0.10160039, 0.88324442};
const double nxoDisplayXYZToRGB[9] = {3.3075625,  -1.5216449, -0.7859176, -1.0175204, 1.96602792,
                                      0.05149245, 0.06029331, -0.2000447, 1.13975141};

namespace {

// 100 / 255, so RGB 255 becomes 0 percent ink; nxoCMYToRGB's factor 2.55 is its reciprocal.
constexpr double percentPer255 = 0.39215686274509803;
// The number of value slots that padding an N-colour target may fill.
constexpr int slotCount = 16;

const double* const W = nxoWhiteD50;

// Ink b printed over ink a: their coverages multiply as transmittances.
void fold(double* values, int into, int ink)
{
    // Example: 50 percent over 50 percent gives 100 - 50 x 0.5 = 75 percent.
    values[into] = 100.0 - (100.0 - values[into]) * 0.01 * (100.0 - values[ink]);
}

// Colour-space family of the working space of a device source.
NxoSignature workingSpace(NxoSignature from, double* v)
{
    const int count = nxoChannelCount(from);
    // Only N-colour and multichannel sources are folded; any other source is its own working space
    // and keeps its values.
    const bool nColor = nxoIsNColorSignature(from) || nxoIsMultiChannelSignature(from);
    if (!nColor)
        return from;
    switch (count) {
    case 3:
        return nxoSigCMY;
    case 4:
        return nxoSigCMYK;
    case 5:
    case 6:
    case 7:
        // Channel 4 is folded into channels 1 and 2, channel 5 into 0 and 2, and channel 6 into 0
        // and 1, so only the first four values carry on as CMYK.
        fold(v, 1, 4);
        fold(v, 2, 4);
        if (count >= 6) {
            fold(v, 0, 5);
            fold(v, 2, 5);
        }
        if (count == 7) {
            fold(v, 0, 6);
            fold(v, 1, 6);
        }
        return nxoSigCMYK;
    default: {
        // 2 and 8 or more channels: the mean as a grey.
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += v[i];
        v[0] = sum / count;
        return nxoSigGray;
    }
    }
}

// An RGB sample on 0..1 with what both hue models derive from it.
struct UnitRGB {
    double r, g, b, max, min, delta;
};

UnitRGB unitRGB(const double* rgb)
{
    // Channel values are expected on 0..255.
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    return {r, g, b, max, min, max - min};
}

// Only called when delta is nonzero; the callers test saturation or max != min first. Example:
// (255, 0, 255) has red as max, giving (0 - 1) / 1 x 60 = -60, wrapped to 300.
double hueOf(const UnitRGB& c)
{
    double hue;
    if (c.r == c.max)
        hue = (c.g - c.b) / c.delta;
    else if (c.g == c.max)
        hue = 2.0 + (c.b - c.r) / c.delta;
    else
        hue = 4.0 + (c.r - c.g) / c.delta;
    hue *= 60.0;
    return hue < 0.0 ? hue + 360.0 : hue;
}

// The percent forms of HSV and HLS: hue in degrees as in the unit forms, the
// other two channels 0..100 instead of 0..1.
using HueModelStep = NxoErr (*)(const double*, double*);

NxoErr toPercentForm(HueModelStep unitForm, const double* rgb, double* out)
{
    // Returns nxoNoErr whatever the unit form returns.
    unitForm(rgb, out);
    out[1] *= 100.0;
    out[2] *= 100.0;
    return nxoNoErr;
}

NxoErr fromPercentForm(HueModelStep unitForm, const double* percent, double* out)
{
    const double unit[3] = {percent[0], percent[1] * 0.01, percent[2] * 0.01};
    return unitForm(unit, out);
}

double hlsValue(double m1, double m2, double h)
{
    // Only one turn is added or removed, which is enough for the callers' H + 120 and H - 120 with
    // H on 0..360. The ramp rises over 0..60, holds m2 up to 180, falls over 180..240 and is m1
    // after that.
    if (h < 0.0)
        h += 360.0;
    else if (h >= 360.0)
        h -= 360.0;
    if (h < 60.0)
        return m1 + (m2 - m1) * h / 60.0;
    if (h < 180.0)
        return m2;
    if (h < 240.0)
        return m1 + (m2 - m1) * (240.0 - h) / 60.0;
    return m1;
}

bool isCMYFamily(NxoSignature s)
{
    // The targets toDeviceTarget can reach from RGB without going through XYZ.
    return s == nxoSigCMY || s == nxoSigCMYK || s == nxoSigHSV || s == nxoSigHLS;
}

// Steps from XYZ (or RGB, when startAtRGB) to a device target in out.
NxoErr toDeviceTarget(NxoSignature to, double* v, bool startAtRGB)
{
    if (!startAtRGB) {
        // Density is made straight from XYZ, bypassing RGB.
        if (to == nxoSigDensity) {
            const double xyz[3] = {v[0], v[1], v[2]};
            return nxoColorToDensity(nxoSigXYZ, xyz, nullptr, v);
        }
        nxoXYZToRGB(v[0], v[1], v[2], W[0], W[1], W[2], nxoDisplayXYZToRGB, nxoDisplayGamma, v);
    }
    if (to == nxoSigHSV)
        return nxoRGBToHSV(v, v);
    if (to == nxoSigHLS)
        return nxoRGBToHLS(v, v);
    if (to == nxoSigRGB)
        return nxoNoErr;
    nxoRGBToCMY(v[0], v[1], v[2], v);
    if (to == nxoSigCMY)
        return nxoNoErr;
    // K is the smallest of C, M and Y; how that K is taken out of the other three is up to
    // nxoCMYToCMYK.
    nxoCMYToCMYK(v[0], v[1], v[2], std::min({v[0], v[1], v[2]}), v);
    if (to == nxoSigCMYK)
        return nxoNoErr;
    // Reached only by an unhandled target, with v already holding CMYK values.
    return nxoErrUnknownSignature;
}

} // namespace

NxoErr nxoConvertColor(NxoSignature from, NxoColorValues values, NxoSignature to, NxoColorValues* out)
{
    if (!out)
        return nxoErrBadArgument;
    *out = values;
    double* v = out->v;
    // The copy above makes equal signatures a no-op that returns the input values.
    if (from == to)
        return nxoNoErr;

    if (nxoIsNColorSignature(to) || nxoIsMultiChannelSignature(to)) {
        // N-colour and multichannel targets are not converted: the source's channels pass through
        // and the ones after them, up to the slot limit, are zeroed. Example: CMYK to six channels
        // zeroes v[4] and v[5].
        const int upTo = std::min<int>(nxoChannelCount(to), slotCount);
        for (int i = nxoChannelCount(from); i < upTo; ++i)
            v[i] = 0.0;
        return nxoNoErr;
    }
    if (nxoIsColorimetricSignature(from) && nxoIsColorimetricSignature(to))
        return nxoConvertColorimetric(from, v, to, v);

    NxoSignature w = workingSpace(from, v);
    // A CMYK working space comes from a CMYK source or from an N-colour one with 4 to 7 channels.
    if (w == nxoSigCMYK) {
        nxoCMYKToCMY(v[0], v[1], v[2], v[3], v);
        w = nxoSigCMY;
        if (to == w)
            return nxoNoErr;
    }
    if (w == nxoSigCMY) {
        nxoCMYToRGB(v[0], v[1], v[2], v);
        w = nxoSigRGB;
        if (to == w)
            return nxoNoErr;
    }
    if (w == nxoSigHSV || w == nxoSigHLS) {
        if (w == nxoSigHSV)
            nxoHSVToRGB(v, v);
        else
            nxoHLSToRGB(v, v);
        w = nxoSigRGB;
        if (to == w)
            return nxoNoErr;
    }
    if (w == nxoSigRGB) {
        // CMY, CMYK, HSV and HLS targets are reached from RGB directly, so the path through XYZ is
        // skipped.
        if (isCMYFamily(to))
            return toDeviceTarget(to, v, true);
        nxoRGBToXYZ(nxoDisplayRGBToXYZ, nxoDisplayGamma, v[0], v[1], v[2], v, W[0], W[1], W[2]);
        w = nxoSigXYZ;
    }
    if (w == nxoSigGray) {
        // Grey is read as ink, so grey 30 becomes L* 70 with a* = b* = 0.
        v[0] = 100.0 - v[0];
        v[1] = 0.0;
        v[2] = 0.0;
        w = nxoSigLab;
    } else if (w == nxoSigLabK) {
        w = nxoSigLab;
    } else if (w == nxoSigDensity) {
        const NxoErr err = nxoDensityToColor(v[0], v[1], v[2], v[3], nxoSigLab, v);
        if (err != nxoNoErr)
            return err;
        w = nxoSigLab;
    }

    if (nxoIsColorimetricSignature(to))
        return nxoConvertColorimetric(w, v, to, v);
    if (to == nxoSigLabK || to == nxoSigGray) {
        const NxoErr err = nxoConvertColorimetric(w, v, nxoSigLab, v);
        // The Lab result is turned back into grey ink; a LabK target takes K from a CMYK source's
        // K or a grey source's value, and 0 otherwise. The hub's error is returned only after
        // this.
        if (to == nxoSigGray) {
            v[0] = 100.0 - v[0];
        } else if (from == nxoSigCMYK) {
            v[3] = values.v[3];
        } else if (from == nxoSigGray) {
            v[3] = values.v[0];
        } else {
            v[3] = 0.0;
        }
        return err;
    }
    const NxoErr err = nxoConvertColorimetric(w, v, nxoSigXYZ, v);
    if (err != nxoNoErr)
        return err;
    return toDeviceTarget(to, v, false);
}

void nxoXYZToRGB(double X, double Y, double Z, double Xw, double Yw, double Zw, const double* matrix, double gamma,
                 double* out)
{
    const double gammas[3] = {gamma, gamma, gamma};
    nxoXYZToRGBGammas(X, Y, Z, Xw, Yw, Zw, matrix, gammas, out);
}

void nxoXYZToRGBGammas(double X, double Y, double Z, double Xw, double Yw, double Zw, const double* matrix,
                       const double* gammas, double* out)
{
    const double xyz[3] = {X, Y, Z};
    const double white[3] = {Xw, Yw, Zw};
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = white[i] == 0.0 ? nxoInfinity : xyz[i] / white[i];
    for (int i = 0; i < 3; ++i) {
        double c = matrix[3 * i] * v[0] + matrix[3 * i + 1] * v[1] + matrix[3 * i + 2] * v[2];
        // Only positive values are raised to 1/gamma, because a negative base would give NaN; with
        // no gammas the output stays linear. The result is on 0..255 and is not clamped.
        if (gammas && c > 0.0)
            c = std::pow(c, 1.0 / gammas[i]);
        out[i] = 255.0 * c;
    }
}

void nxoRGBToXYZ(const double* matrix, double gamma, double R, double G, double B, double* out, double Xw, double Yw,
                 double Zw)
{
    const double gammas[3] = {gamma, gamma, gamma};
    nxoRGBToXYZGamma(matrix, gammas, R, G, B, out, Xw, Yw, Zw);
}

void nxoRGBToXYZGamma(const double* matrix, const double* gamma, double R, double G, double B, double* out, double Xw,
                      double Yw, double Zw)
{
    double v[3] = {R / 255.0, G / 255.0, B / 255.0};
    // All three channels use the first gamma; the wrapper above passes three equal ones.
    if (gamma)
        for (double& c : v)
            if (c > 0.0)
                c = std::pow(c, gamma[0]);
    const double white[3] = {Xw, Yw, Zw};
    for (int i = 0; i < 3; ++i)
        out[i] = (matrix[3 * i] * v[0] + matrix[3 * i + 1] * v[1] + matrix[3 * i + 2] * v[2]) * white[i];
}

NxoErr nxoRGBToHSV01(const double* rgb, double* out)
{
    const UnitRGB c = unitRGB(rgb);
    // Black has saturation 0, and any grey gets hue 0 because hueOf is skipped when s is 0.
    const double s = c.max == 0.0 ? 0.0 : c.delta / c.max;
    out[0] = s != 0.0 ? hueOf(c) : 0.0;
    out[1] = s;
    out[2] = c.max;
    return nxoNoErr;
}

NxoErr nxoHSV01ToRGB(const double* hsv, double* out)
{
    const double H = hsv[0], S = hsv[1], V = hsv[2];
    double r, g, b;
    if (S == 0.0) {
        r = g = b = V;
    } else {
        // Example: H = 90 gives h = 1.5, sector 1 and f = 0.5, so r = V(1 - S/2), g = V, b = V(1 -
        // S). Hues outside 0..360 fall to the default sector's formulas.
        const double h = (H == 360.0 ? 0.0 : H) / 60.0;
        const int i = int(h);
        const double f = h - i;
        const double p = V * (1.0 - S);
        const double q = V * (1.0 - S * f);
        const double t = V * (1.0 - S * (1.0 - f));
        switch (i) {
        case 0:
            r = V, g = t, b = p;
            break;
        case 1:
            r = q, g = V, b = p;
            break;
        case 2:
            r = p, g = V, b = t;
            break;
        case 3:
            r = p, g = q, b = V;
            break;
        case 4:
            r = t, g = p, b = V;
            break;
        default:
            r = V, g = p, b = q;
            break;
        }
    }
    out[0] = 255.0 * r;
    out[1] = 255.0 * g;
    out[2] = 255.0 * b;
    return nxoNoErr;
}

NxoErr nxoRGBToHLS01(const double* rgb, double* out)
{
    const UnitRGB c = unitRGB(rgb);
    const double L = (c.max + c.min) / 2.0;
    double S = 0.0;
    double H = 0.0;
    if (c.max != c.min) {
        // Example: (255, 0, 0) has L = 0.5, S = 1 / (1 + 0) = 1 and hue 0.
        S = L <= 0.5 ? c.delta / (c.max + c.min) : c.delta / (2.0 - c.max - c.min);
        H = hueOf(c);
    }
    out[0] = H;
    out[1] = L;
    out[2] = S;
    return nxoNoErr;
}

NxoErr nxoHLS01ToRGB(const double* hls, double* out)
{
    const double H = hls[0], L = hls[1], S = hls[2];
    // m2 and m1 are the largest and smallest channel values of the colour, and hlsValue ramps
    // between them.
    const double m2 = L <= 0.5 ? L * (1.0 + S) : L + S - L * S;
    const double m1 = 2.0 * L - m2;
    double r, g, b;
    if (S == 0.0) {
        r = g = b = L;
    } else {
        r = hlsValue(m1, m2, H + 120.0);
        g = hlsValue(m1, m2, H);
        b = hlsValue(m1, m2, H - 120.0);
    }
    out[0] = 255.0 * r;
    out[1] = 255.0 * g;
    out[2] = 255.0 * b;
    return nxoNoErr;
}

NxoErr nxoRGBToHSV(const double* rgb, double* out)
{
    return toPercentForm(nxoRGBToHSV01, rgb, out);
}

NxoErr nxoHSVToRGB(const double* hsv, double* out)
{
    return fromPercentForm(nxoHSV01ToRGB, hsv, out);
}

NxoErr nxoRGBToHLS(const double* rgb, double* out)
{
    return toPercentForm(nxoRGBToHLS01, rgb, out);
}

NxoErr nxoHLSToRGB(const double* hls, double* out)
{
    return fromPercentForm(nxoHLS01ToRGB, hls, out);
}

void nxoRGBToCMY(double R, double G, double B, double* out)
{
    out[0] = 100.0 - percentPer255 * R;
    out[1] = 100.0 - percentPer255 * G;
    out[2] = 100.0 - percentPer255 * B;
}

void nxoCMYToRGB(double C, double M, double Y, double* out)
{
    out[0] = 255.0 - 2.55 * C;
    out[1] = 255.0 - 2.55 * M;
    out[2] = 255.0 - 2.55 * Y;
}

NxoErr nxoWhiteColor(NxoSignature signature, NxoColorValues* out)
{
    // Every slot starts at 0, which is what CMY, CMYK and every other signature not set below
    // return.
    std::fill(std::begin(out->v), std::end(out->v), 0.0);
    if (nxoIsColorimetricSignature(signature)) {
        const double white[3] = {100.0, 0.0, 0.0};
        nxoConvertColorimetric(nxoSigLab, white, signature, out->v);
    } else if (signature == nxoSigRGB) {
        out->v[0] = out->v[1] = out->v[2] = 255.0;
    }
    return nxoNoErr;
}
