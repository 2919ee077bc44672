/*
 * Implements the RLAB and LLAB appearance models, forward (colour to appearance coordinates) and
 * inverse. Every entry point first runs check, which clears the output and validates the whites,
 * values and viewing conditions. It then converts through the colorimetric hub to XYZ rescaled to
 * the caller's white. RLAB takes its adaptation from nxoRlabAdaptation, while LLAB gathers its
 * parameters once per call in LlabSetup, shared by forward and inverse. finish zeroes any
 * non-finite result, so a failure never leaves partial output.
 */
#include "colour/NxoRlabLlab.h"

#include "colour/NxoCiecam97s.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoMatrix3.h"

#include <algorithm>
#include <cmath>

const double nxoRlabM[9] = {0.3897, 0.689, -0.0787, -0.2298, 1.1834, 0.0464, 0, 0, 1};
const double nxoRlabMInverse[9] = {1.9102, -1.1122, 0.2019, 0.3709, 0.6291, 0, 0, 0, 1};
const double nxoRlabR[9] = {1.957, -1.1883, 0.2314, 0.3612, 0.6388, 0, 0, 0, 1};
const double nxoRlabRInverse[9] = {0.3804, 0.7076, -0.088, -0.2151, 1.1653, 0.0498, 0, 0, 1};
const double nxoLlabBradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
const double nxoLlabBradfordInverse[9] = {0.9869, -0.147, 0.1599, 0.4323, 0.5184, 0.0493, -0.0085, 0.04, 0.9685};

namespace {

constexpr double fourOver29 = 4.0 / 29.0;
constexpr double linearLimit = 0.008856;

// A white must be finite with positive Y, because Y divides and normalises later.
bool usableWhite(const double* white)
{
    return nxoFinite3(white) && white[1] > 0.0;
}

// The shared checks of every entry point; out is cleared on failure.
NxoErr check(const NxoViewingConditions* conditions, const double* white, const double* values, double* out)
{
    // A null out cannot be cleared, so it returns before the fill; every other failure leaves out
    // as three zeros.
    if (!out)
        return nxoErrBadArgument;
    std::fill_n(out, 3, 0.0);
    if (!conditions || !white || !values)
        return nxoErrBadArgument;
    // Bad whites fail with nxoErrAdaptation, bad values and conditions with nxoErrBadArgument;
    // this order decides which code a call with several faults gets.
    if (!usableWhite(white) || !usableWhite(conditions->white))
        return nxoErrAdaptation;
    if (!nxoFinite3(values) || !std::isfinite(conditions->luminance) || !(conditions->luminance > 0.0)
        || !std::isfinite(conditions->background) || conditions->background < 0.0)
        return nxoErrBadArgument;
    return nxoNoErr;
}

// The values to XYZ under the given white.
void toXYZUnderWhite(NxoSignature signature, const double* values, const double* white, double* xyz)
{
    // The hub's XYZ is relative to D50; nxoScaleByWhites moves it to the given white, and
    // fromXYZUnderWhite reverses both steps.
    nxoConvertColorimetric(signature, values, nxoSigXYZ, xyz);
    nxoScaleByWhites(nxoWhiteD50, xyz, white, xyz);
}

void fromXYZUnderWhite(double* xyz, const double* white, NxoSignature signature, double* out)
{
    nxoScaleByWhites(white, xyz, nxoWhiteD50, xyz);
    nxoConvertColorimetric(nxoSigXYZ, xyz, signature, out);
}

// Clears out when a result is not finite; 20003 then.
NxoErr finish(double* out)
{
    if (nxoFinite3(out))
        return nxoNoErr;
    std::fill_n(out, 3, 0.0);
    return nxoErrBadArgument;
}

} // namespace

NxoErr nxoRlabAdaptation(const NxoViewingConditions* conditions, const double* white, double* sigma, double* factors)
{
    if (!conditions || !white || !sigma || !factors)
        return nxoErrBadArgument;
    // The cube root of the adapting luminance: 1000 gives 10.
    const double yn3 = std::cbrt(conditions->luminance);
    // D 1 adapts fully and D 0 (display) not at all; the surround sets the exponent sigma.
    const double D = conditions->medium == nxoMediumTransparency ? 0.5
                     : conditions->medium == nxoMediumDisplay    ? 0.0
                                                                 : 1.0;
    *sigma = conditions->surround == nxoSurroundAverage ? 1.0 / 2.3
             : conditions->surround == nxoSurroundDark  ? 1.0 / 3.5
                                                        : 1.0 / 2.9;
    double lms[3], lmsReference[3], ratio[3];
    nxoMat3Apply(nxoRlabM, white, lms);
    nxoMat3Apply(nxoRlabM, conditions->white, lmsReference);
    for (int i = 0; i < 3; ++i) {
        // A zero cone response in either white would divide by zero below.
        if (lms[i] == 0.0 || lmsReference[i] == 0.0)
            return nxoErrAdaptation;
        ratio[i] = lms[i] / lmsReference[i];
    }
    const double sum = ratio[0] + ratio[1] + ratio[2];
    if (sum == 0.0)
        return nxoErrAdaptation;
    for (int i = 0; i < 3; ++i) {
        // The l values add up to 3, so equal ratios give l = 1, p = 1 and a factor of 1 / lms
        // whatever D is.
        const double l = 3.0 * ratio[i] / sum;
        const double p = (1.0 + yn3 + l) / (1.0 + yn3 + 1.0 / l);
        // D = 1 gives 1 / lms, a full discount of the white; D = 0 keeps p / lms.
        factors[i] = (p + D * (1.0 - p)) / lms[i];
    }
    return nxoFinite3(factors) ? nxoNoErr : nxoErrAdaptation;
}

NxoErr nxoRlabForward(NxoSignature signature, const double* white, const double* values,
                      const NxoViewingConditions* conditions, double* lab)
{
    // check runs before the adaptation, so a bad call gets its code and a cleared output without
    // any arithmetic.
    NxoErr err = check(conditions, white, values, lab);
    double sigma, factors[3];
    if (!err)
        err = nxoRlabAdaptation(conditions, white, &sigma, factors);
    if (err)
        return err;
    double xyz[3], lms[3], reference[3];
    toXYZUnderWhite(signature, values, white, xyz);
    nxoMat3Apply(nxoRlabM, xyz, lms);
    for (int i = 0; i < 3; ++i)
        lms[i] *= factors[i];
    nxoMat3Apply(nxoRlabR, lms, reference);
    // Negative reference values have no power; they count as 0.
    for (double& v : reference)
        v = std::pow(std::max(v, 0.0), sigma);
    // Example: reference values (0.6, 0.5, 0.5) give L 50, a 43 and b 0; equal reference values
    // give a neutral colour.
    lab[0] = 100.0 * reference[1];
    lab[1] = 430.0 * (reference[0] - reference[1]);
    lab[2] = 170.0 * (reference[1] - reference[2]);
    return finish(lab);
}

NxoErr nxoRlabInverse(double L, double a, double b, const NxoViewingConditions* conditions, NxoSignature signature,
                      const double* white, double* out)
{
    const double lab[3] = {L, a, b};
    NxoErr err = check(conditions, white, lab, out);
    double sigma, factors[3];
    if (!err)
        err = nxoRlabAdaptation(conditions, white, &sigma, factors);
    if (err)
        return err;
    const double y = L / 100.0;
    // Undoes the forward's last three lines: L 50, a 43 and b 0 give (0.6, 0.5, 0.5), which the
    // power 1/sigma then lifts back.
    double reference[3] = {a / 430.0 + y, y, y - b / 170.0};
    for (double& v : reference)
        v = std::pow(std::max(v, 0.0), 1.0 / sigma);
    double lms[3], xyz[3];
    nxoMat3Apply(nxoRlabRInverse, reference, lms);
    // Dividing undoes the forward's multiplication by the adaptation factors, which
    // nxoRlabAdaptation returned finite.
    for (int i = 0; i < 3; ++i)
        lms[i] /= factors[i];
    nxoMat3Apply(nxoRlabMInverse, lms, xyz);
    fromXYZUnderWhite(xyz, white, signature, out);
    return finish(out);
}

// The defaults are D 1, FS 3 and FC 1. Dark transparencies get D 0.7 and FS 4, other
// transparencies FS 5 and FC 1.1, and displays D 0.7 and FS 3.5. FL is always 1. conditions must
// not be null; the callers pass it only after check.
void nxoLlabSurround(const NxoViewingConditions* conditions, double* D, double* FS, double* FL, double* FC)
{
    double d = 1.0, fs = 3.0, fc = 1.0;
    if (conditions->medium == nxoMediumTransparency && conditions->surround == nxoSurroundDark) {
        d = 0.7;
        fs = 4.0;
    } else if (conditions->medium == nxoMediumTransparency) {
        fs = 5.0;
        fc = 1.1;
    } else if (conditions->medium == nxoMediumDisplay) {
        d = 0.7;
        fs = 3.5;
    }
    *D = d;
    *FS = fs;
    *FL = 1.0;
    *FC = fc;
}

double nxoLlabLightnessFunction(double w, double e)
{
    // Non-positive input sits at the foot of the line, 4/29.
    if (w <= 0.0)
        return fourOver29;
    // Below linearLimit the function is a straight line from (0, 4/29) to (linearLimit,
    // linearLimit^e), so the two pieces meet there.
    if (w < linearLimit)
        return w * (std::pow(linearLimit, e) - fourOver29) / linearLimit + fourOver29;
    return std::pow(w, e);
}

namespace {

// The inverse of nxoLlabLightnessFunction.
double llabLightnessInverse(double f, double e)
{
    if (f > std::pow(linearLimit, e))
        return std::pow(f, 1.0 / e);
    // Values below 4/29 would map below 0, so they are floored there.
    return std::max((f - fourOver29) * linearLimit / (std::pow(linearLimit, e) - fourOver29), 0.0);
}

// What the forward and the inverse of LLAB share.
struct LlabSetup {
    double D, FS, FL, FC;
    double rgbW[3], rgbO[3];
    double beta;
    double z;
    double q;

    LlabSetup(const NxoViewingConditions* conditions, const double* white)
    {
        nxoLlabSurround(conditions, &D, &FS, &FL, &FC);
        // Both whites are normalised to Y = 1, so only their chromaticity enters the adaptation.
        const double w[3] = {white[0] / white[1], 1.0, white[2] / white[1]};
        const double* o = conditions->white;
        const double reference[3] = {o[0] / o[1], 1.0, o[2] / o[1]};
        nxoMat3Apply(nxoLlabBradford, w, rgbW);
        nxoMat3Apply(nxoLlabBradford, reference, rgbO);
        const double ratio = rgbW[2] / rgbO[2];
        // A negative ratio has no real power, so beta falls to 0.
        beta = ratio < 0.0 ? 0.0 : std::pow(ratio, 0.0834);
        // Example: background 20 gives z = 1 + √0.2 ≈ 1.447 with FL 1.
        z = 1.0 + FL * std::sqrt(conditions->background / 100.0);
        q = std::pow(fourOver29, FS / z);
    }
    // D 1 makes the gain rgbO / rgbW; D 0 makes it 1, with no adaptation.
    double redGain() const { return D * rgbO[0] / rgbW[0] + 1.0 - D; }
    double greenGain() const { return D * rgbO[1] / rgbW[1] + 1.0 - D; }
    double blueGain() const { return D * rgbO[2] / std::pow(rgbW[2], beta) + 1.0 - D; }
    // 25 / (29 (1 + q)^(z / FS) - 4): lightness 0 at Yr = 0 and 100 at Yr = 100.
    double lightnessScale() const { return 25.0 / (29.0 * std::pow(1.0 + q, z / FS) - 4.0); }
};

double chromaLightnessFactor(double L)
{
    // The factor is 0.7 at L 0 and at L 100 and peaks at 1.2 at L 50.
    return 0.7 + 0.02 * L - 0.0002 * L * L;
}

double chromaLuminanceFactor(double luminance)
{
    // check guarantees luminance > 0, so the log is defined. A luminance of 1 gives a factor of 1;
    // 100 gives 1 + 0.94 − 0.228 = 1.712.
    const double l = std::log10(luminance);
    return 1.0 + 0.47 * l - 0.057 * l * l;
}

} // namespace

NxoErr nxoLlabForward(NxoSignature signature, const double* white, const double* values,
                      const NxoViewingConditions* conditions, double* lch)
{
    const NxoErr err = check(conditions, white, values, lch);
    if (err)
        return err;
    const LlabSetup s(conditions, white);
    double xyz[3];
    toXYZUnderWhite(signature, values, white, xyz);
    const double Y = xyz[1];
    // A zero or negative Y divides by 1 instead; the gains multiply by Y again below, so a zero Y
    // gives zero adapted values.
    const double norm = Y > 0.0 ? Y : 1.0;
    const double ratios[3] = {xyz[0] / norm, xyz[1] / norm, xyz[2] / norm};
    double rgb[3];
    nxoMat3Apply(nxoLlabBradford, ratios, rgb);
    // Blue takes the beta power on its magnitude and gets its sign back, so negative responses
    // stay negative.
    const double adapted[3] = {s.redGain() * rgb[0] * Y, s.greenGain() * rgb[1] * Y,
                               nxoSignOf(rgb[2]) * s.blueGain() * std::pow(std::fabs(rgb[2]), s.beta) * Y};
    double reference[3];
    nxoMat3Apply(nxoLlabBradfordInverse, adapted, reference);
    // Negative reference values are floored at 0 before the lightness powers.
    for (double& v : reference)
        v = std::max(v, 0.0);
    // Since q^(z/FS) = 4/29 and 116 × 4/29 = 16, Yr 0 gives L 0.
    const double L = (116.0 * std::pow(s.q + reference[1] / 100.0, s.z / s.FS) - 16.0) * s.lightnessScale();
    const double e = 1.0 / s.FS;
    const double fY = nxoLlabLightnessFunction(reference[1] / 100.0, e);
    const double A = 500.0 * (nxoLlabLightnessFunction(reference[0] / 100.0, e) - fY);
    const double B = 200.0 * (fY - nxoLlabLightnessFunction(reference[2] / 100.0, e));
    double C, h;
    nxoCartesianToPolar(A, B, &C, &h);
    // Compresses chroma: C 20 gives 25 ln 2 ≈ 17.3.
    const double Ch = 25.0 * std::log(1.0 + 0.05 * C);
    lch[0] = L;
    lch[1] = Ch * s.FC * chromaLightnessFactor(L) * chromaLuminanceFactor(conditions->luminance);
    lch[2] = h;
    return finish(lch);
}

NxoErr nxoLlabInverse(double L, double C, double h, const NxoViewingConditions* conditions, NxoSignature signature,
                      const double* white, double* out)
{
    const double lch[3] = {L, C, h};
    const NxoErr err = check(conditions, white, lch, out);
    if (err)
        return err;
    const LlabSetup s(conditions, white);
    // Inverts the forward's L formula to get Yr, floored at 0.
    const double Yr = std::max(
        100.0 * std::pow(std::max((L / s.lightnessScale() + 16.0) / 116.0, 0.0), s.FS / s.z) - 100.0 * s.q, 0.0);
    const double chromaScale = 25.0 * chromaLightnessFactor(L) * chromaLuminanceFactor(conditions->luminance) * s.FC;
    // Undoes Ch = 25 ln(1 + 0.05 C); chromaScale folds the 25 together with FC and both factors,
    // just as the forward multiplies them.
    const double chroma = 20.0 * (std::exp(C / chromaScale) - 1.0);
    double A, B;
    nxoPolarToCartesian(chroma, h, &A, &B);
    const double e = 1.0 / s.FS;
    const double fY = nxoLlabLightnessFunction(Yr / 100.0, e);
    // X and Z come from the lightness function around fY, undoing the 500 and 200 scales of A and
    // B.
    const double X = 100.0 * llabLightnessInverse(fY + A / 500.0, e);
    const double Z = 100.0 * llabLightnessInverse(fY - B / 200.0, e);
    const double norm = Yr > 0.0 ? Yr : 1.0;
    // Normalised by Yr as in the forward, with 1 used when Yr ≤ 0.
    const double ratios[3] = {X / norm, 1.0, Z / norm};
    double rgbR[3];
    nxoMat3Apply(nxoLlabBradford, ratios, rgbR);
    const double R = rgbR[0] / s.redGain();
    const double G = rgbR[1] / s.greenGain();
    const double Bl = nxoSignOf(rgbR[2]) * std::pow(std::fabs(rgbR[2]) / s.blueGain(), 1.0 / s.beta);
    // yPrime is Yr times the second row of nxoLlabBradfordInverse applied to (R, G, Bl).
    const double yPrime = Yr * (0.4323 * R + 0.5184 * G + 0.0493 * Bl);
    const double g = Yr > 0.0 ? std::pow(yPrime / Yr, 1.0 / s.beta - 1.0) : 1.0;
    // Only blue is divided by g; when Yr is 0, g is 1.
    const double rgb[3] = {R * Yr, G * Yr, Bl * Yr / g};
    double xyz[3];
    nxoMat3Apply(nxoLlabBradfordInverse, rgb, xyz);
    fromXYZUnderWhite(xyz, white, signature, out);
    return finish(out);
}
