/*
 * Whole-set operations on chart data, working directly on the implementation's patch records,
 * value array, extra columns and cached corners. Corner search scores each patch's RGB against one
 * sign pattern per corner and caches the winning indices in corners_. Sorting clears that cache
 * and rebuilds it, and nxoChartCornerIndex rebuilds it on demand. Spectral conversions build a
 * fresh set patch by patch through fromSpectralPatches and return null on any failure. White
 * scaling and adaptation work on a clone through eachPatchThroughXYZ and copy values back only
 * after every patch succeeds, while emission sets hang off emission_ as an owned chain holding
 * named illuminant spectra.
 */
#include "charts/NxoChartAnalysis.h"

#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoSpectralData.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoText.h"
#include "foundation/numerics/NxoSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// One sign pattern per corner, in the order of the nxoCorner constants (black, white, red, green,
// blue, cyan, magenta, yellow). A patch's score for a corner is the dot product with its RGB, so
// RGB (0.9, 0.1, 0.1) scores 0.9 - 0.1 - 0.1 = 0.7 for red and -0.9 + 0.1 - 0.1 = -0.9 for green.
constexpr double cornerDirections[nxoChartCornerCount][3] = {
    {-1, -1, -1}, {1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},
};

// Passed as userData to both sort callbacks so they reach the set and the channel being compared.
struct SortContext {
    TestChartDataImplementation* set;
    int channel;
};

std::int16_t comparePatches(int a, int b, void*, void* userData)
{
    const auto* context = static_cast<const SortContext*>(userData);
    // While no sort channel is recorded, every pair compares equal and the sort leaves the order
    // alone; nxoSortChartData records the channel before sorting.
    if (context->set->sortChannel_ < 0)
        return 0;
    const double va = context->set->patchValues(a)[context->channel];
    const double vb = context->set->patchValues(b)[context->channel];
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

// The patch record, its channel values and every extra column move together, so each row keeps its
// own values after the sort.
void swapPatches(int a, int b, void*, void* userData)
{
    TestChartDataImplementation* set = static_cast<SortContext*>(userData)->set;
    std::swap(set->patches_[a], set->patches_[b]);
    double* pa = set->patchValues(a);
    double* pb = set->patchValues(b);
    for (int k = 0; k < set->channelCount_; ++k)
        std::swap(pa[k], pb[k]);
    for (int c = 0; c < set->columnCount_; ++c)
        std::swap(set->columns_[c].values[a], set->columns_[c].values[b]);
}

using SpectrumToColor = NxoErr (*)(const TestChartDataImplementation& set, const double* spectrum,
                                   const double* illuminant, const NxoWeightSet* weights, NxoSignature signature,
                                   double* out);

// Emission sets are converted absolutely with no illuminant; reflective sets are converted under
// the given illuminant.
NxoErr plainColor(const TestChartDataImplementation& set, const double* spectrum, const double* illuminant,
                  const NxoWeightSet* weights, NxoSignature signature, double* out)
{
    if (set.isEmission())
        return nxoSpectrumToAbsoluteColor(spectrum, weights, signature, out);
    return nxoSpectrumToColorUnder(spectrum, illuminant, weights, signature, out);
}

// Unlike plainColor, null weights fall back to the default weight set and a null illuminant falls
// back to D50 before the adapted conversion.
NxoErr adaptedColor(const TestChartDataImplementation& set, const double* spectrum, const double* illuminant,
                    const NxoWeightSet* weights, NxoSignature signature, double* out)
{
    const NxoWeightSet* used = weights ? weights : &nxoDefaultWeightSet;
    if (set.isEmission())
        return nxoSpectrumToAbsoluteColorAdapted(spectrum, used, signature, out);
    return nxoSpectrumToColorAdapted(spectrum, illuminant ? illuminant : nxoD50Spectrum, used, signature, out);
}

// A new chart of the given signature with each spectral patch of source
// turned into values by toValues(spectrum, values); null for a source without
// spectra or on any failure.
template <typename ToValues>
TestChartDataImplementation* fromSpectralPatches(const TestChartDataInterface* source, NxoSignature signature,
                                                 ToValues toValues)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || set->signature_ != nxoSigSpectrum)
        return nullptr;
    // The new set keeps the source's patch count and row length but takes the requested signature.
    TestChartDataImplementation* result = nxoCreateChartData(signature, set->count_, set->rowLength_);
    if (!result)
        return nullptr;
    // Attributes are copied first; a failure there skips the loop and goes straight to the cleanup
    // below.
    NxoErr err = nxoCopyChartAttributes(set, result);
    for (int i = 0; err == nxoNoErr && i < set->count_; ++i) {
        NxoColorValues values{};
        err = toValues(set->patchValues(i), values.v);
        if (err == nxoNoErr)
            err = result->setValues(std::int16_t(i), values.v);
    }
    // Any failure deletes the partly filled set, so callers only ever see a complete set or null.
    if (err != nxoNoErr) {
        delete result;
        return nullptr;
    }
    return result;
}

TestChartDataImplementation* convertSpectral(const TestChartDataInterface* source, const double* illuminant,
                                             const NxoWeightSet* weights, NxoSignature signature,
                                             SpectrumToColor toColor)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    // Only colorimetric targets pass here; the check that the source holds spectra is made in
    // fromSpectralPatches.
    if (!set || !nxoIsColorimetricSignature(signature))
        return nullptr;
    return fromSpectralPatches(set, signature, [&](const double* spectrum, double* colour) {
        return toColor(*set, spectrum, illuminant, weights, signature, colour);
    });
}

using ChartCopy = std::unique_ptr<TestChartDataImplementation>;

// A copy of the set with each patch taken through XYZ, changed there by
// step(xyz), and back; stops at the first failure, the set itself untouched.
template <typename Step>
NxoErr eachPatchThroughXYZ(const TestChartDataImplementation& set, Step step, ChartCopy& converted)
{
    // The work is done on a clone, so the caller's set stays untouched whichever step fails.
    // Callers copy from converted only when the return is nxoNoErr.
    converted.reset(nxoCloneChartData(&set));
    if (!converted)
        return nxoErrNoMemory;
    NxoErr err = nxoNoErr;
    for (int i = 0; err == nxoNoErr && i < set.count_; ++i) {
        NxoColorValues record{};
        NxoColorValues xyz{};
        // Each patch goes from its record to XYZ, through step, and back to the set's own
        // signature.
        err = set.getValues(std::int16_t(i), record.v);
        if (err == nxoNoErr)
            err = nxoConvertColor(set.signature_, record, nxoSigXYZ, &xyz);
        if (err == nxoNoErr)
            err = step(xyz.v);
        if (err == nxoNoErr)
            err = nxoConvertColor(nxoSigXYZ, xyz, set.signature_, &record);
        if (err == nxoNoErr)
            err = converted->setValues(std::int16_t(i), record.v);
    }
    return err;
}

// The set takes the patch values of its converted copy.
void takeValues(TestChartDataImplementation& set, const TestChartDataImplementation& converted)
{
    // Copies count × channelCount doubles, which needs converted to share the set's layout, as the
    // clone from eachPatchThroughXYZ does; extra columns and names are left as they are.
    std::memcpy(set.values_, converted.values_,
                std::size_t(set.count_) * std::size_t(set.channelCount_) * sizeof(double));
}

} // namespace

NxoErr nxoChartValueRange(const TestChartDataInterface* source, double* min, double* max)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    // An empty set has no range, so it reports the index error.
    if (!set || set->count_ == 0)
        return nxoErrChartIndex;
    // The local bounds hold ten channels, so sets with more channels are refused.
    if (set->channelCount_ > 10)
        return nxoErrChartTooManyChannels;
    double low[10];
    double high[10];
    // Both bounds start from patch 0, so a one-patch set gives min equal to max. fmin and fmax
    // keep the number when the other side is NaN.
    for (int k = 0; k < set->channelCount_; ++k)
        low[k] = high[k] = set->patchValues(0)[k];
    for (int i = 1; i < set->count_; ++i) {
        const double* values = set->patchValues(i);
        for (int k = 0; k < set->channelCount_; ++k) {
            low[k] = std::fmin(low[k], values[k]);
            high[k] = std::fmax(high[k], values[k]);
        }
    }
    // Either output may be null; each one that is given receives channelCount_ values.
    if (min)
        std::memcpy(min, low, std::size_t(set->channelCount_) * sizeof(double));
    if (max)
        std::memcpy(max, high, std::size_t(set->channelCount_) * sizeof(double));
    return nxoNoErr;
}

namespace {

// The patches nearest the corners, among those that `among` marks (every
// patch when null); -1 for a corner none of them reaches.
NxoErr findCorners(const TestChartDataImplementation* set, const char* among, std::int16_t* found)
{
    double best[nxoChartCornerCount];
    for (double& score : best)
        score = -10000;
    // A corner that no examined patch beats the starting score for stays -1.
    std::fill(found, found + nxoChartCornerCount, std::int16_t(-1));
    const bool colorimetric = nxoIsColorimetricSignature(set->signature_);
    for (int i = 0; i < set->count_; ++i) {
        if (among && !among[i])
            continue;
        NxoColorValues record{};
        set->getValues(std::int16_t(i), record.v);
        NxoColorValues rgb{};
        NxoErr err = nxoConvertColor(set->signature_, record, nxoSigRGB, &rgb);
        double scores[nxoChartCornerCount];
        for (int k = 0; k < nxoChartCornerCount; ++k)
            scores[k] = cornerDirections[k][0] * rgb.v[0] + cornerDirections[k][1] * rgb.v[1]
                        + cornerDirections[k][2] * rgb.v[2];
        // For colorimetric sets the white and black scores are replaced. White becomes the squared
        // length of the nxox values and black becomes 100 - L - C/2, so a patch with L 5 and C 4
        // scores 93 and beats one with L 20 and C 0 at 80.
        if (err == nxoNoErr && colorimetric) {
            double nxox[3];
            double lch[3];
            err = nxoConvertColorimetric(set->signature_, record.v, nxoSigNxox, nxox);
            if (err == nxoNoErr)
                err = nxoConvertColorimetric(set->signature_, record.v, nxoSigLCh, lch);
            scores[nxoCornerWhite] = nxox[0] * nxox[0] + nxox[1] * nxox[1] + nxox[2] * nxox[2];
            scores[nxoCornerBlack] = 100 - lch[0] - 0.5 * lch[1];
        }
        // The first conversion failure ends the search with found partly filled; both callers then
        // return the error without using it.
        if (err != nxoNoErr)
            return err;
        for (int k = 0; k < nxoChartCornerCount; ++k) {
            // The test is strict, so on a tie the earlier patch keeps the corner.
            if (scores[k] > best[k]) {
                best[k] = scores[k];
                found[k] = std::int16_t(i);
            }
        }
    }
    return nxoNoErr;
}

} // namespace

NxoErr nxoFindChartCorners(TestChartDataInterface* source)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    // A null set is not treated as an error here.
    if (!set)
        return nxoNoErr;
    if (set->channelCount_ > 10)
        return nxoErrChartTooManyChannels;
    // Cached corners are cleared before the search and replaced only when it succeeds.
    set->clearCorners();
    std::int16_t found[nxoChartCornerCount];
    const NxoErr err = findCorners(set, nullptr, found);
    if (err == nxoNoErr)
        std::memcpy(set->corners_, found, sizeof found);
    return err;
}

int nxoChartCornerIndex(TestChartDataInterface* source, int k)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || k < 0 || k >= nxoChartCornerCount)
        return -1;
    // A -1 entry means no cached patch, so the full search runs on demand and refills every corner
    // at once.
    if (set->corners_[k] == -1)
        nxoFindChartCorners(set);
    return set->corners_[k];
}

NxoErr nxoChartCornerColor(TestChartDataInterface* source, int k, NxoColorValues* record)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || !record)
        return nxoErrChartIndex;
    *record = {};
    return set->getValues(std::int16_t(nxoChartCornerIndex(set, k)), record->v);
}

NxoErr nxoChartCornerColorAmong(TestChartDataInterface* source, int k, const char* among, NxoColorValues* record)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || !record || !among || k < 0 || k >= nxoChartCornerCount)
        return nxoErrChartIndex;
    if (set->channelCount_ > 10)
        return nxoErrChartTooManyChannels;
    *record = {};
    std::int16_t found[nxoChartCornerCount];
    // Only the marked patches are searched, and the cached corners_ are neither read nor changed.
    const NxoErr err = findCorners(set, among, found);
    return err != nxoNoErr ? err : set->getValues(found[k], record->v);
}

NxoErr nxoSortChartData(TestChartDataInterface* source, int channel, int useQuickSort)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    // The channel must lie below both 10 and the set's channel count.
    if (!set || channel < 0 || channel > 9 || channel >= set->channelCount_)
        return nxoErrChartIndex;
    // This is recorded before sorting because comparePatches treats every pair as equal while it
    // is negative.
    set->sortChannel_ = std::int16_t(channel);
    // Sorting moves patches, so cached corner indices go stale; they are cleared here and found
    // again after the sort.
    set->clearCorners();
    SortContext context{set, channel};
    // Both sort bounds are inclusive: from 0 to count - 1.
    if (set->count_ > 1) {
        if (useQuickSort)
            nxoQuickSort(0, set->count_ - 1, comparePatches, swapPatches, set, &context);
        else
            nxoBubbleSort(0, set->count_ - 1, comparePatches, swapPatches, set, &context);
    }
    nxoFindChartCorners(set);
    return nxoNoErr;
}

TestChartDataImplementation* nxoChartEmissionData(const TestChartDataInterface* set)
{
    return nxoChartEmissionSet(set);
}

void nxoSetChartEmissionData(TestChartDataInterface* source, TestChartDataImplementation* emission)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    // Ownership of emission passes even when there is no set, so it is deleted here.
    if (!set) {
        delete emission;
        return;
    }
    // The old emission set is deleted unless it is the same pointer, which would otherwise be
    // freed while still kept.
    if (set->emission_ != emission)
        delete set->emission_;
    set->emission_ = emission;
}

NxoErr nxoClearChartIllumination(TestChartDataInterface* source)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set)
        return nxoErrChartIndex;
    // Clearing deletes the emission set and blanks the ILLUMINATION_NAME keyword.
    nxoSetChartEmissionData(set, nullptr);
    return set->setKeyword("ILLUMINATION_NAME", "");
}

NxoErr nxoSetChartIllumination(TestChartDataInterface* source, const char* name, const double* spectrum)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || !name)
        return nxoErrChartIndex;
    // The name "Emission", in any letter case, needs no spectrum and only sets the keyword. Any
    // other name stores the spectrum as the single patch of a new spectral set named after it,
    // which replaces the current emission set.
    if (!nxoEqualNoCase(name, "Emission")) {
        if (!spectrum)
            return nxoErrBadArgument;
        TestChartDataImplementation* emission = nxoCreateChartData(nxoSigSpectrum, 1, 1);
        if (!emission)
            return nxoErrNoMemory;
        emission->setValuesAny(0, spectrum);
        // If naming fails, the new set is deleted and the old emission set stays in place.
        if (nxoSetChartPatchName(emission, 0, name) != nxoNoErr) {
            delete emission;
            return nxoErrNoMemory;
        }
        nxoSetChartEmissionData(set, emission);
    }
    return set->setKeyword("ILLUMINATION_NAME", name);
}

int nxoChartIlluminantSpectrum(const TestChartDataInterface* source, double* out)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || !out)
        return 0;
    const char* name = set->keyword("ILLUMINATION_NAME", nullptr);
    if (!name)
        return 0;
    // Walks the chain through each set's own emission_, taking the first set with a patch of that
    // name whose values read.
    for (const TestChartDataImplementation* e = set->emission_; e; e = e->emission_) {
        const int index = nxoFindChartPatchByName(e, name);
        if (index >= 0 && e->getValuesAny(std::int16_t(index), out) == nxoNoErr)
            return 1;
    }
    return 0;
}

TestChartDataImplementation* nxoConvertSpectralChartData(const TestChartDataInterface* set, const double* illuminant,
                                                         const NxoWeightSet* weights, NxoSignature signature)
{
    return convertSpectral(set, illuminant, weights, signature, plainColor);
}

TestChartDataImplementation* nxoConvertSpectralChartDataAdapted(const TestChartDataInterface* set,
                                                                const double* illuminant, const NxoWeightSet* weights,
                                                                NxoSignature signature)
{
    return convertSpectral(set, illuminant, weights, signature, adaptedColor);
}

TestChartDataImplementation* nxoSpectralChartToDensity(const TestChartDataInterface* source,
                                                       const NxoDensityFilterSet* filters)
{
    return fromSpectralPatches(source, nxoSigDensity, [&](const double* spectrum, double* densities) {
        return nxoSpectrumToDensity(spectrum, filters, densities);
    });
}

TestChartDataImplementation* nxoConvertSpectralChart(const TestChartDataInterface* set, NxoSignature signature)
{
    // Density uses null filters, colorimetric targets take the plain path with a null illuminant
    // and null weights, and any other signature gives null.
    if (signature == nxoSigDensity)
        return nxoSpectralChartToDensity(set, nullptr);
    if (nxoIsColorimetricSignature(signature))
        return nxoConvertSpectralChartData(set, nullptr, nullptr, signature);
    return nullptr;
}

NxoErr nxoRelativeChartToWhite(TestChartDataInterface* source, const double* illuminant, const NxoWeightSet* weights)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set)
        return nxoErrChartIndex;
    // Lab (100, 0, 0) and (0, 0, 0) give the connection white and black in XYZ, and the unit
    // spectrum under the illuminant gives the illuminant's white.
    const double labWhite[3] = {100, 0, 0};
    const double labBlack[3] = {0, 0, 0};
    double pcsWhite[3];
    double black[3];
    double illuminantWhite[3];
    NxoErr err = nxoConvertColorimetric(nxoSigLab, labWhite, nxoSigXYZ, pcsWhite);
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(nxoSigLab, labBlack, nxoSigXYZ, black);
    if (err == nxoNoErr)
        err = nxoSpectrumToColorUnder(nxoUnitSpectrum, illuminant, weights, nxoSigXYZ, illuminantWhite);
    if (err != nxoNoErr)
        return err;
    ChartCopy converted;
    // Each patch is mapped so the illuminant's white lands on the connection white while black
    // stays at black.
    err = eachPatchThroughXYZ(
        *set, [&](double* xyz) { return nxoMapBlackWhite(xyz, black, illuminantWhite, black, pcsWhite); }, converted);
    // Values are copied back only when every patch succeeded.
    if (err == nxoNoErr)
        takeValues(*set, *converted);
    return err;
}

NxoErr nxoAdaptChartData(TestChartDataInterface* source, const NxoColorValues& whiteRecord, double* white,
                         double* matrix, double degree)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set)
        return nxoErrChartIndex;
    const double* w = whiteRecord.v;
    if (!std::isfinite(w[0]) || !std::isfinite(w[1]) || !std::isfinite(w[2]))
        return nxoErrWhiteNotFinite;
    // Written as !(|a| <= 200|b|), so a zero denominator with a nonzero numerator also counts as
    // too far. X 96 with Y 0 is refused, and X 0.4 with Y 100 gives Y / X = 250 and is refused.
    const auto tooFar = [](double a, double b) { return !(std::fabs(a) <= 200 * std::fabs(b)); };
    if (tooFar(w[0], w[1]) || tooFar(w[2], w[1]) || tooFar(w[1], w[0]) || tooFar(w[1], w[2]))
        return nxoErrWhiteUnusable;
    NxoChromaticAdaptation adaptation;
    double sourceWhite[3] = {w[0], w[1], w[2]};
    double pcsWhite[3] = {nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2]};
    // The transform maps the given white to D50 with the given degree.
    NxoErr err = adaptation.setTransform(nxoAdaptCat02, sourceWhite, pcsWhite, degree);
    if (err != nxoNoErr)
        return err;
    ChartCopy adapted;
    err = eachPatchThroughXYZ(
        *set, [&](double* xyz) { return adaptation.adaptXYZ(xyz); }, adapted);
    // The caller's white is adapted in a local copy and written back only when the whole call
    // succeeds, together with the set's values.
    double adaptedWhite[3] = {};
    if (err == nxoNoErr && white) {
        std::memcpy(adaptedWhite, white, sizeof adaptedWhite);
        err = adaptation.adaptXYZ(adaptedWhite);
    }
    if (err == nxoNoErr && matrix)
        err = adaptation.matrix(matrix);
    if (err == nxoNoErr) {
        takeValues(*set, *adapted);
        if (white)
            std::memcpy(white, adaptedWhite, sizeof adaptedWhite);
    }
    return err;
}

NxoErr nxoCopyChartPrimaries(TestChartDataInterface* targetSet, const TestChartDataInterface* sourceSet)
{
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    if (!target || !source)
        return nxoErrBadArgument;
    // Both primary arrays are copied whole, whatever number of entries the source filled.
    std::memcpy(target->parameters_.primaryDeviceValues, source->parameters_.primaryDeviceValues,
                sizeof target->parameters_.primaryDeviceValues);
    std::memcpy(target->parameters_.primaryColorValues, source->parameters_.primaryColorValues,
                sizeof target->parameters_.primaryColorValues);
    return nxoNoErr;
}

NxoErr nxoFindChartPrimaries(TestChartDataInterface* measuredSet, const TestChartDataInterface* referenceSet)
{
    TestChartDataImplementation* measured = nxoChartImpl(measuredSet);
    const TestChartDataImplementation* reference = nxoChartImpl(referenceSet);
    if (!measured || !reference)
        return nxoErrBadArgument;
    // Only references with three or four channels are accepted.
    const int n = reference->channelCount_;
    // The record holds 40 device values: ten entries of up to four channels.
    if (n < 3 || n > 4)
        return nxoErrBadArgument;
    // For three channels a is 0 and b is 255; for four, a is 100 and b is 0. So with three
    // channels, entry 1 {b, a, b, 0} gives device values 255, 0, 255.
    const double a = n == 3 ? 0 : 100;
    const double b = n == 3 ? 255 : 0;
    // Entry 6 repeats entry 4 (A, B, A); stored files rely on the ten slots as they are.
    const double entries[10][4] = {
        {a, a, b, 0}, {b, a, b, 0}, {b, a, a, 0},         {b, b, a, 0},   {a, b, a, 0},
        {a, b, b, 0}, {a, b, a, 0}, {100, 100, 100, 100}, {0, 0, 0, 100}, {100, 0, 0, 60},
    };
    // Four channels use all ten entries and three channels only the first seven. Device values are
    // packed n per entry, so with three channels entry 2 fills slots 6 to 8, while colour values
    // always take three slots per entry.
    const int entryCount = n == 4 ? 10 : 7;
    TestChartDataParameters& record = measured->parameters_;
    for (int s = 0; s < entryCount; ++s) {
        for (int j = 0; j < n; ++j)
            record.primaryDeviceValues[s * n + j] = entries[s][j];
        // The index is found in the reference by device values, but the colour values are read
        // from the measured set at that index, so this relies on both sets sharing patch order.
        const int index = nxoFindChartPatchByValues(reference, entries[s]);
        double values[nxoMaxChannels] = {};
        // A primary the reference lacks keeps zero colour values.
        if (index >= 0)
            measured->getValuesAny(std::int16_t(index), values);
        for (int j = 0; j < 3; ++j)
            record.primaryColorValues[s * 3 + j] = values[j];
    }
    return nxoNoErr;
}
