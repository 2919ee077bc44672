/*
 * Turns sampled reflectance spectra into tristimulus values and then into other colour spaces,
 * does band-wise arithmetic on spectra, and reads spectra from a text file. nxoSpectrumToXYZ is
 * the core: it forms weighted sums over nxoSpectrumBands bands and scales them so the illuminant's
 * own Y is 100. A null illuminant means D50 and null weights mean the default set. The Under,
 * Absolute and Adapted variants build on it. The Adapted ones also take the illuminant's white
 * from nxoUnitSpectrum and CAT02-adapt to D50 before nxoConvertColorimetric. The file reader skips
 * to BEGIN_DATA and stores each record's spectrum together with its XYZ.
 */
#include "colour/NxoSpectral.h"

#include "colour/NxoCiecam02.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoDensity.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/NxoCLocale.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoWholeFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <cstring>

// Used wherever a caller passes null weights.
const NxoWeightSet nxoDefaultWeightSet = {nxoDefaultWeightsX, nxoDefaultWeightsY, nxoDefaultWeightsZ};

namespace {

const NxoWeightSet& weightsOrDefault(const NxoWeightSet* weights)
{
    return weights ? *weights : nxoDefaultWeightSet;
}

// CAT02 adaptation with complete adaptation (degree 1) from one white to
// another, both first scaled to Y = 100; xyz is adapted in place. The full
// chromatic-adaptation object offers more types and degrees; the spectral
// conversions need only this one.
NxoErr adaptCat02(double* xyz, const double* fromWhite, const double* toWhite)
{
    // A zero Y in either white would make the scaling below divide by zero, so such whites are
    // rejected first.
    if (fromWhite[1] * toWhite[1] == 0.0)
        return nxoErrAdaptation;
    double from[3];
    double to[3];
    for (int i = 0; i < 3; ++i) {
        from[i] = fromWhite[i] * 100.0 / fromWhite[1];
        to[i] = toWhite[i] * 100.0 / toWhite[1];
    }
    double coneFrom[3];
    double coneTo[3];
    nxoCat02FromXYZ(from, coneFrom);
    nxoCat02FromXYZ(to, coneTo);
    // The source cone responses are divisors below, so each must be non-zero. The target's
    // responses need not be.
    if (coneFrom[0] * coneFrom[1] * coneFrom[2] == 0.0)
        return nxoErrAdaptation;
    double cone[3];
    nxoCat02FromXYZ(xyz, cone);
    // Each cone channel is scaled by the ratio of the target white to the source white; a source
    // response of 95 against a target of 100 multiplies that channel by 100/95. Only the whites
    // are normalised to Y = 100, so xyz keeps its own scale.
    for (int i = 0; i < 3; ++i)
        cone[i] *= coneTo[i] / coneFrom[i];
    nxoXYZFromCat02(cone, xyz);
    return nxoNoErr;
}

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next blank-separated word of a NUL-terminated text; null at the end.
// The word is terminated in place and *cursor moves past it.
char* nextWord(char** cursor)
{
    // The text is changed in place.
    char* p = *cursor;
    while (*p && isBlank(*p))
        ++p;
    if (!*p)
        return nullptr;
    char* word = p;
    while (*p && !isBlank(*p))
        ++p;
    // At the end of the text the cursor stays on the NUL, so the next call returns null instead of
    // reading past the terminator.
    if (*p)
        *p++ = '\0';
    *cursor = p;
    return word;
}

// A whole word as a number, at single precision like the file's writers;
// false for anything that is not entirely a number.
bool parseFloatWord(const char* word, double* value)
{
    char* end = nullptr;
    // The C locale fixes '.' as the decimal point whatever the process locale is. Going through
    // float rounds the value, so "0.1" is stored as about 0.100000001.
    const float parsed = strtof_l(word, &end, nxoCLocale());
    // Words with trailing characters, such as "0.5%", are rejected, and so are infinite or NaN
    // results.
    if (end == word || *end != '\0' || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

} // namespace

NxoErr nxoSpectrumToXYZ(const double* reflectance, const double* illuminant, const NxoWeightSet* weights, double* xyz,
                        double* white)
{
    if (!reflectance || !xyz)
        return nxoErrColorArgument;
    const double* light = illuminant ? illuminant : nxoD50Spectrum;
    const NxoWeightSet& w = weightsOrDefault(weights);
    double X = 0.0, Y = 0.0, Z = 0.0;
    double sumX = 0.0, sumY = 0.0, sumZ = 0.0;
    for (int i = 0; i < nxoSpectrumBands; ++i) {
        const double wx = w.x[i] * light[i];
        const double wy = w.y[i] * light[i];
        const double wz = w.z[i] * light[i];
        X += reflectance[i] * wx;
        Y += reflectance[i] * wy;
        Z += reflectance[i] * wz;
        sumX += wx;
        sumY += wy;
        sumZ += wz;
    }
    // The test is written as !(sumY > 0) so that zero, negative and NaN sums all fail. Every
    // output is then zeroed.
    if (!(sumY > 0.0)) {
        std::fill(xyz, xyz + 3, 0.0);
        if (white)
            std::fill(white, white + 3, 0.0);
        return nxoErrColorArgument;
    }
    // k scales the result so a reflectance of 1 in every band gives Y = 100. For example, if sumY
    // is 50 then k is 2, and a weighted reflectance sum of 20 becomes Y = 40.
    const double k = 100.0 / sumY;
    xyz[0] = X * k;
    xyz[1] = Y * k;
    xyz[2] = Z * k;
    if (white) {
        white[0] = k * sumX;
        white[1] = 100.0;
        white[2] = k * sumZ;
    }
    return nxoNoErr;
}

NxoErr nxoIlluminantWhitePoint(const double* illuminant, const NxoWeightSet* weights, double* X, double* Y, double* Z)
{
    if (!illuminant || !X || !Y || !Z)
        return nxoErrColorArgument;
    const NxoWeightSet& w = weightsOrDefault(weights);
    double sums[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < nxoSpectrumBands; ++i) {
        sums[0] += illuminant[i] * w.x[i];
        sums[1] += illuminant[i] * w.y[i];
        sums[2] += illuminant[i] * w.z[i];
    }
    *X = sums[0];
    *Y = sums[1];
    *Z = sums[2];
    // The raw sums are already stored, so a caller sees them even on failure. Each sum must be at
    // least 1. On success the values are rescaled so Y is 100: sums (48, 50, 40) become (96, 100,
    // 80).
    if (!(sums[0] >= 1.0 && sums[1] >= 1.0 && sums[2] >= 1.0))
        return nxoErrColorArgument;
    *X = sums[0] * 100.0 / sums[1];
    *Z = sums[2] * 100.0 / sums[1];
    *Y = 100.0;
    return nxoNoErr;
}

NxoErr nxoSpectrumToColorUnder(const double* reflectance, const double* illuminant, const NxoWeightSet* weights,
                               NxoSignature signature, double* out)
{
    // out receives the XYZ and then serves as both input and output of the conversion.
    NxoErr err = nxoSpectrumToXYZ(reflectance, illuminant, weights, out, nullptr);
    if (err != nxoNoErr)
        return err;
    return nxoConvertColorimetric(nxoSigXYZ, out, signature, out);
}

NxoErr nxoSpectrumToColorAdapted(const double* reflectance, const double* illuminant, const NxoWeightSet* weights,
                                 NxoSignature signature, double* out)
{
    // Unlike nxoSpectrumToColorUnder, this variant needs an explicit illuminant and weight set.
    if (!reflectance || !illuminant || !weights || !out)
        return nxoErrBadArgument;
    double xyz[3];
    double white[3];
    NxoErr err = nxoSpectrumToXYZ(reflectance, illuminant, weights, xyz, nullptr);
    if (err == nxoNoErr)
        err = nxoSpectrumToColorUnder(nxoUnitSpectrum, illuminant, weights, nxoSigXYZ, white);
    if (err == nxoNoErr)
        err = adaptCat02(xyz, white, nxoWhiteD50);
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(nxoSigXYZ, xyz, signature, out);
    return err;
}

NxoErr nxoSpectrumToAbsoluteXYZ(const double* reflectance, const NxoWeightSet* weights, double* xyz)
{
    // Uses the equal-energy spectrum in place of an illuminant, and then multiplies every
    // component by nxoAbsoluteScale.
    const NxoErr err = nxoSpectrumToXYZ(reflectance, nxoEqualEnergySpectrum, weights, xyz, nullptr);
    if (err != nxoNoErr)
        return err;
    for (int i = 0; i < 3; ++i)
        xyz[i] *= nxoAbsoluteScale;
    return nxoNoErr;
}

NxoErr nxoSpectrumToAbsoluteColor(const double* reflectance, const NxoWeightSet* weights, NxoSignature signature,
                                  double* out)
{
    const NxoErr err = nxoSpectrumToAbsoluteXYZ(reflectance, weights, out);
    if (err != nxoNoErr)
        return err;
    return nxoConvertColorimetric(nxoSigXYZ, out, signature, out);
}

NxoErr nxoSpectrumToAbsoluteColorAdapted(const double* reflectance, const NxoWeightSet* weights, NxoSignature signature,
                                         double* out)
{
    if (!reflectance || !weights || !out)
        return nxoErrBadArgument;
    double xyz[3];
    double white[3];
    NxoErr err = nxoSpectrumToAbsoluteXYZ(reflectance, weights, xyz);
    if (err == nxoNoErr)
        err = nxoSpectrumToAbsoluteColor(nxoUnitSpectrum, weights, nxoSigXYZ, white);
    if (err == nxoNoErr)
        err = adaptCat02(xyz, white, nxoWhiteD50);
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(nxoSigXYZ, xyz, signature, out);
    return err;
}

NxoErr nxoSpectrumToColor(const double* reflectance, NxoSignature signature, NxoColorValues* out)
{
    if (!reflectance || !out)
        return nxoErrColorArgument;
    // All channels are zeroed first, so those past the target space's count read 0.
    std::fill(std::begin(out->v), std::end(out->v), 0.0);
    // Colorimetric targets are converted straight from XYZ under D50 with the default weights.
    // Density goes through nxoSpectrumToDensity. Any other space is reached from XYZ through
    // nxoConvertColor.
    if (nxoIsColorimetricSignature(signature))
        return nxoSpectrumToColorUnder(reflectance, nullptr, nullptr, signature, out->v);
    if (signature == nxoSigDensity)
        return nxoSpectrumToDensity(reflectance, nullptr, out->v);
    NxoColorValues xyz = {};
    const NxoErr err = nxoSpectrumToColorUnder(reflectance, nullptr, nullptr, nxoSigXYZ, xyz.v);
    if (err != nxoNoErr)
        return err;
    return nxoConvertColor(nxoSigXYZ, xyz, signature, out);
}

NxoErr nxoCopySpectrum(const double* source, double* destination)
{
    if (!source || !destination)
        return nxoErrColorArgument;
    std::copy(source, source + nxoSpectrumBands, destination);
    return nxoNoErr;
}

NxoErr nxoMultiplySpectra(const double* a, const double* b, double* out)
{
    if (!a || !b || !out)
        return nxoErrColorArgument;
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = a[i] * b[i];
    return nxoNoErr;
}

NxoErr nxoDivideSpectra(const double* a, const double* b, double* out)
{
    if (!a || !b || !out)
        return nxoErrColorArgument;
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = a[i] > 2.0 * b[i] ? 2.0 : a[i] / b[i];
    return nxoNoErr;
}

int nxoSpectraEqual(const double* a, const double* b, double tolerance)
{
    if (!a || !b)
        return 0;
    for (int i = 0; i < nxoSpectrumBands; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return 0;
    return 1;
}

NxoErr nxoSpectrumFromSamples(double firstNm, double stepNm, int count, const double* values, double* out)
{
    if (!values || !out || count < 1 || stepNm != nxoSpectrumStepNm)
        return nxoErrBadArgument;
    // Bands before 380 nm that the samples carry; the first sample must lie
    // on the 10 nm grid.
    const double skipped = (nxoSpectrumFirstNm - firstNm) / nxoSpectrumStepNm;
    // firstNm above the first band makes skipped negative, which is rejected. With a first sample
    // at 360 nm, skipped is 2, so the copy starts at values[2] and count must be at least 2 +
    // nxoSpectrumBands. Samples past the last band are ignored.
    if (!(skipped >= 0.0) || skipped != std::floor(skipped) || skipped > count)
        return nxoErrBadArgument;
    const int first = int(skipped);
    if (count - first < nxoSpectrumBands)
        return nxoErrBadArgument;
    std::copy(values + first, values + first + nxoSpectrumBands, out);
    return nxoNoErr;
}

NxoErr nxoReadSpectraFile(double* spectra, double* xyz, int* count)
{
    // Reads the fixed name Spc.txt.
    return nxoReadSpectraFileAt("Spc.txt", spectra, xyz, count);
}

NxoErr nxoReadSpectraFileAt(const char* path, double* spectra, double* xyz, int* count)
{
    if (!path || !spectra || !xyz || !count)
        return nxoErrBadArgument;
    // *count gives the capacity on entry and the number of records read on return. spectra must
    // hold capacity * nxoSpectrumBands values, and xyz must hold capacity * 3.
    const int capacity = *count;
    *count = 0;
    std::size_t size = 0;
    char* text = nxoLoadFile(path, &size);
    if (!text)
        return nxoErrResourceMissing;

    char* cursor = text;
    const char* word;
    // Everything before BEGIN_DATA is skipped. If the marker is missing the text runs out here, no
    // records are read, and the call returns nxoNoErr with count 0.
    while ((word = nextWord(&cursor)) != nullptr && std::strcmp(word, "BEGIN_DATA") != 0) {
    }
    NxoErr result = nxoNoErr;
    int n = 0;
    // The word taken here opens each record and is not parsed as a band. Reading stops at
    // capacity, at END_DATA, or at the end of the text.
    while (n < capacity && (word = nextWord(&cursor)) != nullptr && std::strcmp(word, "END_DATA") != 0) {
        double spectrum[nxoSpectrumBands];
        bool complete = true;
        for (int i = 0; i < nxoSpectrumBands && complete; ++i) {
            const char* number = nextWord(&cursor);
            complete = number && parseFloatWord(number, &spectrum[i]);
        }
        // A short or non-numeric record is dropped and reading stops, but earlier records are
        // kept.
        if (!complete) {
            result = nxoErrDataConversion;
            break;
        }
        std::copy(spectrum, spectrum + nxoSpectrumBands, spectra + nxoSpectrumBands * n);
        NxoColorValues colour;
        // A failed conversion still stores the record and its XYZ. The result is marked
        // nxoErrDataConversion and reading goes on.
        if (nxoSpectrumToColor(spectrum, nxoSigXYZ, &colour) != nxoNoErr)
            result = nxoErrDataConversion;
        std::copy(colour.v, colour.v + 3, xyz + 3 * n);
        ++n;
    }
    nxoFreePtr(text);
    *count = n;
    return result;
}
