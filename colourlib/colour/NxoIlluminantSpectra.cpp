/*
 * Builds illuminant spectra from a temperature, integrates them to white points, and searches
 * those whites for the temperature nearest a colour. Black bodies come from Planck's law,
 * normalised at 560 nm. From nxoDaylightFirstKelvin on, the daylight basis spectra are mixed with
 * tabled factors. nxoCorrelatedColorTemperature steps every 100 K through nxoIlluminantWhiteForCCT
 * and compares in CIE 1960 uv.
 */
#include "colour/NxoIlluminantSpectra.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoDaylightTables.h"
#include "colour/NxoSpectral.h"
#include "foundation/numerics/NxoInterpolate.h"

#include <cmath>

namespace {

// Band 18 is 560 nm: 380 + 18 × 10.
constexpr int band560 = 18;

NxoErr whiteOf(const double* spectrum, double* xyz)
{
    return nxoIlluminantWhitePoint(spectrum, nullptr, &xyz[0], &xyz[1], &xyz[2]);
}

} // namespace

NxoErr nxoPlanckSpectrum(double* spectrum, int kelvin)
{
    if (!spectrum || kelvin <= 0)
        return nxoErrColorArgument;
    double power[nxoSpectrumBands];
    for (int i = 0; i < nxoSpectrumBands; ++i) {
        const double nm = nxoSpectrumFirstNm + nxoSpectrumStepNm * i;
        // Planck's law without its first constant, which the normalisation at 560 nm divides out
        // anyway.
        power[i] = 1.0 / (std::pow(nm, 5) * (std::exp(nxoPlanckSecondConstant / (kelvin * nm)) - 1.0));
    }
    // Very cold bodies underflow: no power left to normalise by.
    const double scale = 100.0 / power[band560];
    bool finite = std::isfinite(scale);
    for (int i = 0; i < nxoSpectrumBands; ++i) {
        // The reference band is set to 100 directly rather than through scale, so it carries no
        // rounding.
        spectrum[i] = i == band560 ? 100.0 : power[i] * scale;
        finite = finite && std::isfinite(spectrum[i]);
    }
    if (finite)
        return nxoNoErr;
    // An unusable spectrum is zeroed before the error returns, so callers never read partial
    // powers.
    for (int i = 0; i < nxoSpectrumBands; ++i)
        spectrum[i] = 0.0;
    return nxoErrColorArgument;
}

NxoErr nxoIlluminantSpectrumForCCT(double* spectrum, int kelvin)
{
    // Below the daylight range, nxoPlanckSpectrum handles null and non-positive temperatures
    // itself; the null check after this covers only the daylight path.
    if (kelvin < nxoDaylightFirstKelvin)
        return nxoPlanckSpectrum(spectrum, kelvin);
    if (!spectrum)
        return nxoErrColorArgument;
    const double m1 = nxoTableLookup(nxoDaylightFactorCount, nxoDaylightKelvin, nxoDaylightM1, kelvin);
    const double m2 = nxoTableLookup(nxoDaylightFactorCount, nxoDaylightKelvin, nxoDaylightM2, kelvin);
    for (int i = 0; i < nxoSpectrumBands; ++i)
        spectrum[i] = nxoDaylightS0[i] + m1 * nxoDaylightS1[i] + m2 * nxoDaylightS2[i];
    return nxoNoErr;
}

NxoErr nxoPlanckWhitePoint(double* xyz, int kelvin)
{
    if (!xyz)
        return nxoErrColorArgument;
    double spectrum[nxoSpectrumBands];
    const NxoErr err = nxoPlanckSpectrum(spectrum, kelvin);
    return err ? err : whiteOf(spectrum, xyz);
}

NxoErr nxoIlluminantWhiteForCCT(double* xyz, int kelvin)
{
    if (!xyz)
        return nxoErrColorArgument;
    double spectrum[nxoSpectrumBands];
    const NxoErr err = nxoIlluminantSpectrumForCCT(spectrum, kelvin);
    return err ? err : whiteOf(spectrum, xyz);
}

NxoErr nxoXYZToUV1960(NxoSignature signature, const double* colour, double* out)
{
    const NxoErr err = nxoConvertColorimetric(signature, colour, nxoSigYxy, out);
    const double x = out[1];
    const double y = out[2];
    const double d = -2.0 * x + 12.0 * y + 3.0;
    out[0] = 4.0 * x / d;
    // Since 9 × 2/3 = 6, v = 6y / (−2x + 12y + 3) and u = 4x over the same divisor; x and y are
    // read from the Yxy result before out[0] and out[1] are overwritten.
    out[1] = 9.0 * y / d * 2.0 / 3.0;
    return err;
}

int nxoCorrelatedColorTemperature(NxoSignature signature, NxoColorValues colour)
{
    NxoColorValues xyz;
    nxoConvertColor(signature, colour, nxoSigXYZ, &xyz);
    double uv[3];
    nxoXYZToUV1960(nxoSigXYZ, xyz.v, uv);
    // A NaN uv makes every distance NaN, and NaN < bestDistance is false, so 5000 K survives.
    int best = 5000;
    double bestDistance = 3.4e38;
    for (int kelvin = 1000; kelvin < 25000; kelvin += 100) {
        double white[3];
        // A temperature whose white cannot be built is skipped rather than treated as fatal.
        if (nxoIlluminantWhiteForCCT(white, kelvin))
            continue;
        double locus[3];
        nxoXYZToUV1960(nxoSigXYZ, white, locus);
        const double du = uv[0] - locus[0];
        const double dv = uv[1] - locus[1];
        // The squared distance is enough to pick the minimum; only a strictly smaller distance
        // replaces best, so ties keep the lower temperature.
        const double distance = du * du + dv * dv;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = kelvin;
        }
    }
    return best;
}
