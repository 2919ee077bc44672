/*
 * Builds a gamut from a device's measured colours and maps colours into it. Setup clones the set
 * into the gamut's signature, prunes patches the others reproduce, takes the darkest and lightest
 * patches as black and white, and triangulates what remains. nxoGamutReproduce finds the colour
 * the data reproduces nearest to a query and its squared residual. The map functions first clip a
 * colour into the plausible region (startMap); nxoGamutMap then bisects a grey-axis compression
 * until the residual falls under the gamut's limit.
 */
#include "print/NxoGamut.h"

#include "charts/NxoChartAnalysis.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoColourErrors.h"
#include "foundation/numerics/NxoConvexWeights.h"
#include "print/NxoGamutRegion.h"
#include "print/NxoNeighbourInterpolation.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// Tolerance shared by the triangulation weights and the convex-weight solve.
constexpr double reproduceTolerance = 0.1;
constexpr int convexMixLimit = 50; // patches mixed whole without a triangulation
// Bisection steps in nxoGamutMap.
constexpr int halvings = 10;

bool finite3(const double* c)
{
    return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
}

// Lab (L, 0, 0) in the signature.
NxoErr neutral(double L, NxoSignature signature, NxoColorValues* out)
{
    *out = {};
    // The record is zeroed first, so values past the first three stay 0.
    const double lab[3] = {L, 0.0, 0.0};
    return nxoConvertColorimetric(nxoSigLab, lab, signature, out->v);
}

// Forms each patch's offset from the colour, solves convex weights over all offsets, and returns
// the colour plus the weighted mix of the offsets.
NxoErr reproduceByConvexMix(const NxoColorValues& colour, const TestChartDataInterface* data, NxoColorValues* out)
{
    const int n = data->count();
    std::vector<double> offsets(3 * std::size_t(n));
    std::vector<double> weights(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Room for a full record; only the first three values become offsets.
        double v[16] = {};
        if (NxoErr err = data->getValues(std::int16_t(i), v))
            return err;
        for (int k = 0; k < 3; ++k)
            offsets[3 * std::size_t(i) + k] = v[k] - colour.v[k];
    }
    if (NxoErr err = nxoConvexWeights(3, n, offsets.data(), weights.data(), reproduceTolerance, nullptr, true))
        return err;
    double mix[3] = {};
    nxoMixVectors(3, n, offsets.data(), weights.data(), mix, nullptr);
    for (int k = 0; k < 3; ++k)
        out->v[k] = colour.v[k] + mix[k];
    return nxoNoErr;
}

} // namespace

NxoErr nxoGamutNew(NxoGamut** out)
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    // nothrow turns allocation failure into nxoErrNoMemory instead of an exception.
    auto* gamut = new (std::nothrow) NxoGamut{};
    if (!gamut)
        return nxoErrNoMemory;
    gamut->signature = nxoSigLab;
    // No set: a gamut with strength 1 (flag 0), Lab greys 0 and 100 as black and white, and null
    // data.
    if (NxoErr err = nxoGamutInit(gamut, 0, 0, nullptr, nxoSigLab)) {
        nxoGamutFree(gamut);
        return err;
    }
    *out = gamut;
    return nxoNoErr;
}

void nxoGamutFree(NxoGamut* gamut)
{
    if (!gamut)
        return;
    // Releases the owned copy and triangulation before the struct itself.
    nxoGamutClear(gamut);
    delete gamut;
}

void nxoGamutClear(NxoGamut* gamut)
{
    if (!gamut)
        return;
    nxoReleaseChartData(&gamut->data);
    nxoTriangulationFree(gamut->triangulation);
    gamut->triangulation = nullptr;
    gamut->signature = nxoSigLab;
}

NxoErr nxoGamutInit(NxoGamut* gamut, std::int32_t kind, int flag, const TestChartDataInterface* set,
                    NxoSignature signature)
{
    // Nonzero flag gives strength 0, zero gives 1.
    return nxoGamutSetup(gamut, kind, flag ? 0.0 : 1.0, set, signature);
}

NxoErr nxoGamutSetup(NxoGamut* gamut, std::int32_t kind, double strength, const TestChartDataInterface* set,
                     NxoSignature signature)
{
    if (!gamut)
        return nxoErrBadArgument;
    // Clearing first means an early return below leaves no stale data or triangulation.
    nxoGamutClear(gamut);
    if (!nxoIsColorimetricSignature(signature) || (set && !nxoIsColorimetricSignature(set->signature())))
        return nxoErrUnknownSignature;
    if (set && set->count() < 1)
        return nxoErrBadArgument;
    gamut->kind = kind;
    gamut->strength = strength;
    gamut->hueWeight = 1.0;
    gamut->limit = 1.0;
    gamut->signature = signature;
    NxoErr err = neutral(0.0, signature, &gamut->black);
    if (err == nxoNoErr)
        err = neutral(100.0, signature, &gamut->white);
    if (err != nxoNoErr || !set)
        return err;

    // A private copy, so conversion and pruning leave the caller's set untouched.
    gamut->data = nxoCloneChartData(set);
    if (!gamut->data)
        return nxoErrNoMemory;
    err = nxoConvertChartData(gamut->data, signature, nullptr);
    if (err == nxoNoErr)
        err = nxoPruneInteriorPatches(gamut->data);
    // Black and white are taken only after pruning, from the patches that remain.
    if (err == nxoNoErr)
        err = nxoChartCornerColor(gamut->data, nxoCornerBlack, &gamut->black);
    if (err == nxoNoErr)
        err = nxoChartCornerColor(gamut->data, nxoCornerWhite, &gamut->white);
    // Clear resets the signature to Lab, so the requested one is restored afterwards.
    if (err != nxoNoErr) {
        nxoGamutClear(gamut);
        gamut->signature = signature;
        return err;
    }
    // If Delaunay fails, hull insertion is tried; its result is not checked and setup still
    // succeeds. With no triangulation, reproduce falls back to mixing.
    if (nxoTriangulationBuild(gamut->data, &gamut->triangulation, 0.1, nxoTriangulateDelaunay) != nxoNoErr)
        nxoTriangulationBuild(gamut->data, &gamut->triangulation, 0.1, nxoTriangulateHullWideSeed);
    return nxoNoErr;
}

void nxoGamutSetLimits(NxoGamut* gamut, double hueWeight, double limit)
{
    if (!gamut)
        return;
    gamut->hueWeight = hueWeight;
    gamut->limit = limit;
}

NxoErr nxoGamutReproduce(const NxoColorValues& colour, const TestChartDataInterface* data,
                         NxoTriangulation* triangulation, NxoColorValues* out, double* residual)
{
    if (!data || !out)
        return nxoErrBadArgument;
    if (!finite3(colour.v))
        return nxoErrBadArgument;
    NxoColorValues reproduced = colour;
    // 1 is only a nonzero marker that sends a gamut without a triangulation to the fallback below.
    NxoErr err = triangulation ? nxoTriangulationWeights(triangulation, colour.v, nullptr, nullptr, nullptr,
                                                         reproduceTolerance, nullptr, reproduced.v)
                               : 1;
    if (err != nxoNoErr) {
        // Resets anything a failed triangulation attempt may have written.
        reproduced = colour;
        // Up to 50 patches are mixed whole; larger sets use neighbour interpolation with data as
        // both the source and target sets.
        err = data->count() <= convexMixLimit
                  ? reproduceByConvexMix(colour, data, &reproduced)
                  : nxoNeighbourInterpolate(data, data, &colour, nullptr, reproduced.v, nullptr);
        if (err != nxoNoErr)
            return err;
    }
    if (residual)
        *residual = nxoDistanceSquared3(colour.v, reproduced.v);
    *out = reproduced;
    return nxoNoErr;
}

NxoErr nxoGamutCompress(const NxoGamut* gamut, const double* colour, double f, double* out)
{
    if (!gamut)
        return nxoErrBadArgument;
    return nxoCompressColourEx(gamut->signature, gamut->black.v[0], gamut->white.v[0], gamut->strength, colour, f,
                               1 - (1 - f) * gamut->hueWeight, out);
}

namespace {

// The steps both maps share. pass is set when the colour goes through
// unchanged (no gamut or data, a signature that is not colorimetric; out
// then holds it). Otherwise: clipped, the colour brought into the region;
// colour, the same in the gamut's signature; its reproduction and residual.
struct MapStart {
    bool pass = false;
    NxoColorValues clipped{}, colour{}, reproduced{};
    double residual = 0.0;
};

// out is written here only on the pass-through case; otherwise the caller fills it from start.
NxoErr startMap(NxoGamut* gamut, NxoSignature signature, const NxoColorValues* in, NxoColorValues* out, MapStart* start)
{
    if (!in || !out)
        return nxoErrBadArgument;
    if (!finite3(in->v))
        return nxoErrBadArgument;
    if (!gamut || !gamut->data || !nxoIsColorimetricSignature(signature)) {
        *out = *in;
        start->pass = true;
        return nxoNoErr;
    }
    start->clipped = *in;
    // Clipping happens in the caller's signature, before converting into the gamut's.
    NxoErr err = nxoClipToLocusByCompression(signature, in->v, start->clipped.v);
    // colour starts as a copy of clipped so values beyond the three converted ones carry over.
    start->colour = start->clipped;
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(signature, start->clipped.v, gamut->signature, start->colour.v);
    if (err == nxoNoErr)
        err = nxoGamutReproduce(start->colour, gamut->data, gamut->triangulation, &start->reproduced, &start->residual);
    return err;
}

} // namespace

NxoErr nxoGamutMap(NxoGamut* gamut, NxoSignature signature, const NxoColorValues* in, NxoColorValues* out)
{
    MapStart start;
    NxoErr err = startMap(gamut, signature, in, out, &start);
    if (err != nxoNoErr || start.pass)
        return err;
    NxoColorValues reproduced = start.reproduced;
    double residual = start.residual;
    // lo holds the largest factor known to pass. The first candidate uses 0.5, then 0.75 if that
    // passed or 0.25 if not. After ten steps, reproduced and residual belong to the last
    // candidate, whether or not it passed.
    if (gamut->limit < residual) {
        double lo = 0.0, hi = 1.0;
        for (int step = 0; step < halvings && err == nxoNoErr; ++step) {
            const double c = (lo + hi) / 2;
            NxoColorValues candidate = start.colour;
            err = nxoGamutCompress(gamut, start.colour.v, c, candidate.v);
            if (err == nxoNoErr)
                err = nxoGamutReproduce(candidate, gamut->data, gamut->triangulation, &reproduced, &residual);
            if (gamut->limit > residual)
                lo = c;
            else
                hi = c;
        }
    }
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(gamut->signature, reproduced.v, signature, reproduced.v);
    if (err == nxoNoErr)
        *out = reproduced;
    return err;
}

NxoErr nxoGamutMapPlain(NxoGamut* gamut, NxoSignature signature, const NxoColorValues* in, NxoColorValues* out)
{
    MapStart start;
    const NxoErr err = startMap(gamut, signature, in, out, &start);
    // Only the clipped colour is kept; the reproduction contributes just its error code.
    if (err == nxoNoErr && !start.pass)
        *out = start.clipped;
    return err;
}

NxoErr nxoGamutIsOutside(NxoSignature signature, const NxoColorValues& colour, NxoGamut* gamut, std::int16_t* flag,
                         NxoColorValues* reproduction)
{
    if (!gamut || !gamut->data || !flag)
        return nxoErrBadArgument;
    NxoColorValues value = colour;
    // Signature 0 means the colour is already in the gamut's signature.
    if (signature != 0)
        if (NxoErr err = nxoConvertColorimetric(signature, colour.v, gamut->signature, value.v))
            return err;
    NxoColorValues reproduced{};
    double residual = 0.0;
    if (NxoErr err = nxoGamutReproduce(value, gamut->data, gamut->triangulation, &reproduced, &residual))
        return err;
    *flag = gamut->limit < residual ? 1 : 0;
    if (reproduction)
        *reproduction = reproduced;
    return nxoNoErr;
}

NxoErr nxoPruneInteriorPatches(TestChartDataInterface* set)
{
    if (!set)
        return nxoErrBadArgument;
    // The tolerance runs 0.01, 0.02, ..., 0.64, so there are at most seven passes before 1.28
    // stops the loop.
    double tolerance = 0.01;
    bool changed = true;
    while (changed && tolerance < 1.0 && set->count() >= 2) {
        const int before = set->count();
        // Walking backwards, removing patch i never shifts the unvisited lower indices. A patch
        // put back lands at the end, past i, so the same pass does not revisit it.
        for (int i = before - 1; i >= 0; --i) {
            NxoColorValues record{};
            if (NxoErr err = set->getValues(std::int16_t(i), record.v))
                return err;
            if (NxoErr err = set->removeAt(std::int16_t(i)))
                return err;
            double reproduced[16] = {};
            double residual = 0.0;
            // The removed patch is interpolated from the patches that remain.
            const NxoErr err = nxoNeighbourInterpolate(set, nullptr, &record, nullptr, reproduced, &residual);
            if (err != nxoNoErr || residual > tolerance) {
                if (NxoErr back = set->addValues(record))
                    return back;
            }
            if (err != nxoNoErr)
                return err;
        }
        // A pass that puts every patch back leaves the count unchanged and ends the loop.
        changed = set->count() != before;
        tolerance *= 2;
    }
    return nxoNoErr;
}
