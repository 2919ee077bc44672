/*
 * Converts colours from the space of source set A into the space of paired set B. By default it
 * mixes neighbouring patches, corrected by a global A-to-B transform when one could be fitted;
 * when A is colorimetric and a separation model is attached, the model path runs instead.
 * nxoEngineCreate makes an empty engine, and nxoEngineAttach must then validate and borrow both
 * sets and the model and refit the owned transform before any conversion can succeed. The
 * signature wrappers, the distance query and the coordinate search all go through
 * nxoEngineConvert. On the model path, markers in channels 8 and 9 carry decisions from the
 * pre-adjustment through interpolation, compression and black addition.
 */
#include "print/NxoConversionEngine.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "print/NxoGamutRegion.h"
#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "print/NxoHuePreAdjust.h"
#include "print/NxoNeighbourInterpolation.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The markers are tested with == against channels 8 and 9, so the values written by the other
// steps must equal these exactly.
constexpr double markerStrongRed = -7;
constexpr double markerWeakBlack = -6;
constexpr double markerOutside = -2;
constexpr double markerOutsideGreen = -3;
// Caps the out-of-gamut retries in convertWithModel, so a colour whose residual never drops to 4
// or below still ends after five compressions.
constexpr int maxCompressions = 5;

// How much of the smallest colour ink black takes over, by hue.
constexpr double blackStrengthHues[9] = {0, 40, 55, 70, 133, 196, 275, 330, 360};
// Paired by index with blackStrengthHues and looked up at the pre-adjusted hue. Both entries
// bracketing any hue from 70 to 196 are 0, and the ends at 0 and 360 are both 0.2.
constexpr double blackStrengths[9] = {0.2, 1.0, 1.0, 0, 0, 0, 1.0, 1.0, 0.2};

// An empty range (n == 0) counts as finite, because all_of is true on an empty range.
bool finite(int n, const double* v)
{
    return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

// Left squared: callers only compare it, or take the root themselves.
double distanceSquared(int n, const double* a, const double* b)
{
    double sum = 0.0;
    for (int c = 0; c < n; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// The global transform's prediction of B for A's values.
NxoErr predict(void* context, const double* aValues, double* bValues)
{
    // The context is the engine that interpolate passes in the model. Only A's channel count is
    // copied, and the remaining channels of a stay zero.
    const auto* engine = static_cast<const NxoConversionEngine*>(context);
    NxoColorValues a{};
    std::copy(aValues, aValues + nxoChannelCount(engine->source->signature()), a.v);
    return nxoDeviceTransformColor(engine->source->signature(), a, engine->destination->signature(), bValues,
                                   engine->transform);
}

// B's chroma emphasis: channels 1 and 2 (a and b) scaled by
// 1 + amplitude x sin(pi x ramp of the chroma).
void emphasiseChroma(TestChartDataInterface* destination, NxoColorValues* values)
{
    const TestChartDataParameters& p = *destination->parameters();
    if (p.mode == 0 || p.firstBlockOn == 0)
        return;
    // Parameters come from B's first block: chroma bounds, ramp exponent and amplitude.
    const double lower = p.first[0], upper = p.first[1], exponent = p.first[2], amplitude = p.first[3];
    const double chroma = std::hypot(values->v[1], values->v[2]);
    double ramp = 1.0;
    if (chroma < lower)
        ramp = 0.0;
    else if (chroma <= upper && upper > lower)
        ramp = std::pow((chroma - lower) / (upper - lower), exponent);
    // With lower 20, upper 60, exponent 1 and amplitude 0.1, chroma 40 gives ramp 0.5 and factor 1
    // + 0.1 x sin(pi/2) = 1.1. Chroma below 20 gives ramp 0 and chroma above 60 gives ramp 1, so
    // sin makes the factor 1 at both ends and the emphasis peaks mid-range.
    const double factor = 1 + amplitude * std::sin(M_PI * ramp);
    values->v[1] *= factor;
    values->v[2] *= factor;
}

// The neighbours' mix of B around colour, corrected by the global transform.
NxoErr interpolate(NxoConversionEngine* engine, const NxoColorValues* colour, NxoColorValues* out,
                   NxoColorValues* reproduced, double* error)
{
    int count = 0;
    std::int32_t indices[nxoMaxNeighbours];
    // The neighbour search returns count indices of A patches near colour.
    NxoErr err = nxoCurrentNeighbourSearch()(engine->source, colour, &count, indices);
    if (err != nxoNoErr)
        return err;
    // The global transform acts as the correction model only when attach managed to fit it; a null
    // model makes the neighbours mix plainly.
    const NxoInterpolationModel model{predict, engine};
    NxoColorValues values{};
    NxoColorValues point{};
    double residual = 0.0;
    err = nxoInterpolateFromNeighbours(engine->source, engine->destination, count, indices, colour, &values, point.v,
                                       &residual, engine->transform ? &model : nullptr, nullptr);
    if (err != nxoNoErr)
        return err;
    // Only the mixed B values get the emphasis; the reproduced point and the residual are left as
    // the interpolation gave them.
    emphasiseChroma(engine->destination, &values);
    *out = values;
    *reproduced = point;
    *error = residual;
    return nxoNoErr;
}

// L, a, b of a colour of a colorimetric signature.
NxoErr labOf(NxoSignature signature, const NxoColorValues& colour, double* lab)
{
    return nxoConvertColorimetric(signature, colour.v, nxoSigLab, lab);
}

// The colour as the separation model sees it, made into device values.
NxoErr convertWithModel(NxoConversionEngine* engine, const NxoColorValues* colour, NxoColorValues* out,
                        NxoColorValues* reproduced, double* error, bool wantError)
{
    NxoSeparationModel* model = engine->model;
    const NxoSignature signature = engine->source->signature();
    const int inks = nxoChannelCount(engine->destination->signature());
    const double kind = model->kind();
    const bool kind4 = kind == 4.0;
    NxoColorValues c = *colour;
    // Channel 9 is cleared so that only markers set during this conversion reach the result.
    c.v[9] = 0;
    NxoHuePreAdjustResult adjusted;
    NxoErr err = nxoNoErr;
    if (inks == 3 || inks == 4) {
        err = nxoHuePreAdjust(&c, signature, engine->source->parameters(), inks, kind, &adjusted);
        if (err != nxoNoErr)
            return err;
    }
    NxoColorValues device{};
    NxoColorValues point{};
    double e = 0.0;
    if (model->separatesFully()) {
        if ((err = model->separate(&c, &point, &e, engine->destination, &device, 0)) != nxoNoErr)
            return err;
        // Paper white is matched exactly: L 100 with a and b both 0, and the pre-adjustment's
        // emphasis flag set.
        const bool paperWhite = adjusted.emphasis && c.v[0] == 100 && c.v[1] == 0 && c.v[2] == 0;
        // For four inks, when an error is wanted and the separation is not exact, any ink on paper
        // white is cleared.
        if (inks == 4 && wantError && paperWhite && e > 0
            && std::any_of(device.v, device.v + 4, [](double ink) { return ink > 0; }))
            std::fill(device.v, device.v + 4, 0.0);
        if (inks == 3 || inks == 4)
            device.v[9] = c.v[9];
        if (inks == 4) {
            // Weight -1 makes nxoAddBlackForDarkChroma return at once (weight <= 0). Strong reds,
            // and weak blacks outside kind 4, therefore get no black moved.
            const bool keepBlack = (c.v[8] == markerWeakBlack && !kind4) || c.v[8] == markerStrongRed;
            const double weight = keepBlack ? -1.0 : kind4 ? 0.7 : 1.0;
            nxoAddBlackForDarkChroma(device.v, nxoTableLookup(9, blackStrengthHues, blackStrengths, adjusted.hue),
                                     adjusted.chroma, adjusted.lch[0], weight);
        }
    } else {
        NxoColorValues prepared = c;
        NxoColorValues spare{};
        // prepare writes into prepared, which then replaces c for everything below.
        if ((err = model->prepare(&c, &prepared, &spare)) != nxoNoErr)
            return err;
        c = prepared;
        double lab[3];
        // The Lab of the prepared colour feeds both the muted-green test and the darkness test
        // after the interpolation.
        if ((err = labOf(signature, c, lab)) != nxoNoErr)
            return err;
        // A muted green kept apart from the other colours outside.
        const bool mutedGreen = kind4 && lab[1] < 0 && lab[2] > 0 && adjusted.chroma > 22 && adjusted.chroma < 30;
        // Only an incoming outside marker becomes the green marker, and only for kind 4 with three
        // inks.
        if (kind4 && inks == 3 && c.v[9] == markerOutside && mutedGreen)
            c.v[9] = markerOutsideGreen;
        if ((err = interpolate(engine, &c, &device, &point, &e)) != nxoNoErr)
            return err;
        // Dark three-ink colours (L below 50) whose residual exceeds 2 are marked outside, except
        // strong reds and muted greens.
        if (inks == 3 && e > 2 && c.v[8] != markerStrongRed && lab[0] < 50 && !mutedGreen)
            c.v[9] = markerOutside;
        // Colours the chart cannot reach: pulled towards grey a little at a time.
        for (int tries = 0; kind >= 3 && e > 4 && tries < maxCompressions; ++tries) {
            // Each pass compresses the already compressed colour, so the pulls add up; the loop
            // stops as soon as the residual is 4 or less.
            NxoColorValues pulled = c;
            if ((err = nxoCompressColour(signature, 0, 100, 0, c.v, 0.95, pulled.v)) != nxoNoErr)
                return err;
            c = pulled;
            if ((err = interpolate(engine, &c, &device, &point, &e)) != nxoNoErr)
                return err;
        }
        // e changes from the squared residual into a CIE76 difference between the final, possibly
        // compressed, colour and the reproduced point.
        if (wantError)
            e = nxoColorDifference(nxoDifferenceCIE76, signature, c.v, point.v);
        // Four-ink weak blacks skip both the marker copy and the black addition. The other
        // four-ink colours use weight 0.5 for kind 4 and 1.0 otherwise.
        if (inks == 3 || (inks == 4 && c.v[8] != markerWeakBlack)) {
            device.v[9] = c.v[9];
            if (inks == 4)
                nxoAddBlackForDarkChroma(device.v, nxoTableLookup(9, blackStrengthHues, blackStrengths, adjusted.hue),
                                         adjusted.chroma, adjusted.lch[0], kind4 ? 0.5 : 1.0);
        }
    }
    *out = device;
    *reproduced = point;
    *error = e;
    return nxoNoErr;
}

// Checked at attach and again on every conversion: both sets present, of valid kinds, of equal
// nonzero length.
NxoErr checkSets(const TestChartDataInterface* source, const TestChartDataInterface* destination)
{
    if (!source || !destination)
        return nxoErrBadArgument;
    NxoErr err = source->checkKind();
    if (err == nxoNoErr)
        err = destination->checkKind();
    if (err != nxoNoErr)
        return err;
    if (source->count() != destination->count())
        return nxoErrChartIndex;
    return source->count() > 0 ? nxoNoErr : nxoErrBadArgument;
}

// 20003 when a patch of the set holds a value that is not finite.
NxoErr checkFinite(const TestChartDataInterface* set)
{
    const int n = nxoChannelCount(set->signature());
    // Ten channels is the limit the fixed buffers elsewhere in this file rely on.
    if (n < 1 || n > 10)
        return nxoErrBadArgument;
    for (int i = 0; i < set->count(); ++i) {
        // The 16 zeroed slots give getValues room beyond the n channels that are checked.
        double v[16] = {};
        const NxoErr err = set->getValues(static_cast<std::int16_t>(i), v);
        if (err != nxoNoErr)
            return err;
        if (!finite(n, v))
            return nxoErrBadArgument;
    }
    return nxoNoErr;
}

} // namespace

NxoErr nxoEngineCreate(NxoConversionEngine** engine)
{
    if (!engine)
        return nxoErrBadArgument;
    *engine = static_cast<NxoConversionEngine*>(nxoAllocPtr(sizeof(NxoConversionEngine)));
    if (!*engine)
        return nxoErrNoMemory;
    **engine = NxoConversionEngine{nullptr, nullptr, nullptr, nullptr, 0.0};
    return nxoNoErr;
}

void nxoEngineFree(NxoConversionEngine* engine)
{
    if (!engine)
        return;
    nxoDeviceTransformFree(engine->transform);
    nxoFreePtr(engine);
}

NxoErr nxoEngineAttach(NxoConversionEngine* engine, TestChartDataInterface* source, TestChartDataInterface* destination,
                       NxoSeparationModel* model)
{
    if (!engine)
        return nxoErrBadArgument;
    // Validation finishes before any field is written, so a refused attach leaves the engine
    // unchanged.
    NxoErr err = checkSets(source, destination);
    if (err == nxoNoErr)
        err = checkFinite(source);
    if (err == nxoNoErr)
        err = checkFinite(destination);
    if (err != nxoNoErr)
        return err;
    engine->source = source;
    engine->destination = destination;
    engine->model = model;
    // The previous transform is released before the refit, so repeated attaches do not keep old
    // ones.
    nxoDeviceTransformFree(engine->transform);
    engine->transform = nxoDeviceTransformNew();
    // The global fit alone; without it the engine mixes the neighbours plainly.
    if (engine->transform
        && nxoDeviceFit(source, destination, 0.0, 1, engine->transform, nullptr, 0, 0.0f, 1.0f, 0, 0, 0, 0, 0)
               != nxoNoErr) {
        nxoDeviceTransformFree(engine->transform);
        engine->transform = nullptr;
    }
    return nxoNoErr;
}

NxoErr nxoEngineConvert(NxoConversionEngine* engine, const NxoColorValues* colour, NxoColorValues* out,
                        NxoColorValues* reproduced, double* error)
{
    // Repeating checkSets rejects an engine that was never attached.
    if (!engine || !colour || checkSets(engine->source, engine->destination) != nxoNoErr)
        return nxoErrBadArgument;
    const NxoSignature signature = engine->source->signature();
    // Only A's channel count of the colour is checked for finiteness.
    if (!finite(nxoChannelCount(signature), colour->v))
        return nxoErrBadArgument;
    NxoColorValues values{};
    NxoColorValues point{};
    double e = 0.0;
    NxoErr err;
    // Only std::bad_alloc is turned into a code; any other exception propagates to the caller.
    try {
        err = engine->model && nxoIsColorimetricSignature(signature)
                  ? convertWithModel(engine, colour, &values, &point, &e, error != nullptr)
                  : interpolate(engine, colour, &values, &point, &e);
    } catch (const std::bad_alloc&) {
        err = nxoErrNoMemory;
    }
    if (err != nxoNoErr)
        return err;
    // Outputs are written only after success, so on failure the caller's buffers keep their
    // contents.
    if (out)
        *out = values;
    if (reproduced)
        *reproduced = point;
    if (error)
        *error = e;
    return nxoNoErr;
}

NxoErr nxoEngineConvertColor(const NxoColorValues* colour, NxoSignature signature, NxoColorValues* out,
                             NxoSignature outSignature, NxoConversionEngine* engine)
{
    if (!engine || !colour || !out || !engine->source || !engine->destination)
        return nxoErrBadArgument;
    NxoColorValues inSource{};
    NxoColorValues inDestination{};
    NxoErr err = nxoConvertColor(signature, *colour, engine->source->signature(), &inSource);
    if (err == nxoNoErr)
        err = nxoEngineConvert(engine, &inSource, &inDestination, nullptr, &engine->lastError);
    if (err == nxoNoErr)
        err = nxoConvertColor(engine->destination->signature(), inDestination, outSignature, out);
    return err;
}

NxoErr nxoEngineReproductionDistance(const NxoColorValues* colour, NxoSignature signature, NxoColorValues* out,
                                     NxoConversionEngine* engine)
{
    if (!engine || !colour || !out || !engine->source)
        return nxoErrBadArgument;
    NxoColorValues inSource{};
    NxoColorValues values{};
    double error = 0.0;
    NxoErr err = nxoConvertColor(signature, *colour, engine->source->signature(), &inSource);
    if (err == nxoNoErr)
        err = nxoEngineConvert(engine, &inSource, &values, nullptr, &error);
    if (err != nxoNoErr)
        return err;
    // Only channel 0 changes; for an interpolation error of 9 it becomes 3. The other channels
    // keep the converted B values.
    values.v[0] = std::sqrt(error);
    *out = values;
    return nxoNoErr;
}

void nxoEngineLastError(const NxoConversionEngine* engine, double* array, int index)
{
    if (engine && array)
        array[index] = engine->lastError;
}

NxoErr nxoEngineRefineInput(NxoConversionEngine* engine, const NxoColorValues* start, const NxoColorValues* target,
                            const double* lower, const double* upper, NxoColorValues* best, double* bestError)
{
    if (!engine || !start || !target || !lower || !upper || !engine->source || !engine->destination)
        return nxoErrBadArgument;
    const int nA = nxoChannelCount(engine->source->signature());
    const int nB = nxoChannelCount(engine->destination->signature());
    // nA and nB are limited to 10 because lo and hi hold ten values.
    if (nA < 1 || nA > 10 || nB < 1 || nB > 10 || !finite(nB, target->v) || !finite(nA, lower) || !finite(nA, upper))
        return nxoErrBadArgument;
    NxoColorValues current = *start;
    NxoColorValues converted{};
    NxoErr err = nxoEngineConvert(engine, &current, &converted, nullptr, nullptr);
    if (err != nxoNoErr)
        return err;
    // Trial values have to beat this starting distance strictly.
    double error = distanceSquared(nB, converted.v, target->v);
    double lo[10], hi[10];
    std::copy(lower, lower + nA, lo);
    std::copy(upper, upper + nA, hi);
    for (int pass = 0; pass < 5; ++pass) {
        for (int c = 0; c < nA; ++c) {
            // A channel with equal bounds is skipped and keeps its start value.
            if (lo[c] == hi[c])
                continue;
            double bestValue = current.v[c];
            for (int k = 0; k <= 4; ++k) {
                NxoColorValues trial = current;
                // With lo 0 and hi 100, k = 0..4 gives 0, 25, 50, 75 and 100. If 75 wins, the
                // bounds become 37.5 to 87.5, and the next pass tries 37.5, 50, 62.5, 75 and 87.5.
                trial.v[c] = ((4 - k) * lo[c] + k * hi[c]) / 4;
                if ((err = nxoEngineConvert(engine, &trial, &converted, nullptr, nullptr)) != nxoNoErr)
                    return err;
                const double d = distanceSquared(nB, converted.v, target->v);
                // bestValue starts at the current value, so without a strict improvement the
                // channel stays put and its bounds still close halfway towards it.
                if (d < error) {
                    error = d;
                    bestValue = trial.v[c];
                }
            }
            current.v[c] = bestValue;
            lo[c] = lo[c] / 2 + bestValue / 2;
            hi[c] = hi[c] / 2 + bestValue / 2;
        }
    }
    if (best)
        *best = current;
    if (bestError)
        *bestError = error;
    return nxoNoErr;
}

void nxoAddBlackForDarkChroma(double* cmyk, double strength, double chroma, double lightness, double weight)
{
    // The guard also returns at once for the negative weight that marks a colour to keep its
    // black.
    if (!cmyk || weight <= 0 || strength <= 0.0001 || chroma <= 0.0001)
        return;
    const double fL = lightness < 0 ? 0.0 : std::min(lightness / 30, 1.0);
    // Worked case: strength 1, L 45 (fL 1), chroma 70 (fC 0.5), weight 1 and a smallest ink cyan
    // at 40 give moved = 0.5 x 0.85 x 40 = 17, leaving cyan 23 and adding 17 to K.
    const double fC = chroma < 60 ? 0.0 : std::min((chroma - 60) / 20, 1.0);
    int smallest = 0;
    // Only C, M and Y (indices 0 to 2) compete; the strict < keeps the first of equal values.
    for (int c = 1; c < 3; ++c)
        if (cmyk[c] < cmyk[smallest])
            smallest = c;
    const double moved = strength * fL * fC * 0.85 * cmyk[smallest] * weight;
    cmyk[smallest] -= moved;
    cmyk[3] = std::min(cmyk[3] + moved, 100.0);
}
