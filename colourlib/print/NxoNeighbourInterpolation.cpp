/*
 * Interpolates between two paired colour data sets. interpolate runs the currently selected
 * neighbour search on A and passes its indices to nxoInterpolateFromNeighbours. That function
 * validates its input, turns each neighbour into an offset from the query, gets convex weights,
 * and fills reproduced and residual. It then mixes B's matching patches through mixWithModel or
 * nxoMixNeighbourValues. The public wrappers differ only in which outputs they request.
 * nxoPredictPatchFromOthers overwrites one patch of a writable set, measures, then writes its
 * value back.
 */
#include "print/NxoNeighbourInterpolation.h"

#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoConvexWeights.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

namespace {

// Caps A's channel count; offsets and the reproduced output are sized by it, so reproduced must
// hold 10 values.
constexpr int maxN = 10;
constexpr double convexTolerance = 0.1;
constexpr NxoErr noAnalyticDerivative = 2002;

// The model's prediction for query plus the weighted differences between B
// and its predictions for the neighbours; an 'RGB ' A predicts zero.
NxoErr mixWithModel(const TestChartDataInterface* a, const TestChartDataInterface* b, int count,
                    const std::int32_t* indices, const double* w, const NxoColorValues* query,
                    const NxoInterpolationModel* model, NxoColorValues* record)
{
    // For 'RGB ' A, predictions stay zero and this reduces to a plain weighted mix: weights 0.25
    // and 0.75 over B values 10 and 30 give 25.
    const bool plain = a->signature() == nxoSigRGB;
    const int nB = nxoChannelCount(b->signature());
    NxoColorValues result{};
    NxoErr err = nxoNoErr;
    if (!plain && (err = model->predict(model->context, query->v, result.v)) != nxoNoErr)
        return err;
    for (int i = 0; i < count; ++i) {
        // Narrowing is in range because nxoInterpolateFromNeighbours checked every index against
        // A's count and B's count equals A's.
        const auto index = static_cast<std::int16_t>(indices[i]);
        double aValues[16] = {};
        double bValues[16] = {};
        double predicted[16] = {};
        if ((err = a->getValues(index, aValues)) != nxoNoErr || (err = b->getValues(index, bValues)) != nxoNoErr)
            return err;
        if (!plain && (err = model->predict(model->context, aValues, predicted)) != nxoNoErr)
            return err;
        // Builds model(query) + sum of w[i] * (B[i] - model(A[i])); model 50, neighbours B 52 and
        // 47 predicted 51 and 48, weights 0.5 each, give 50 + 0.5 - 0.5 = 50.
        for (int c = 0; c < nB; ++c)
            result.v[c] += w[i] * (bValues[c] - predicted[c]);
    }
    *record = result;
    return nxoNoErr;
}

NxoErr interpolate(const TestChartDataInterface* a, const TestChartDataInterface* b, const NxoColorValues* query,
                   NxoColorValues* bRecord, double* reproduced, double* residual, double* bAny)
{
    // The count, indices and channel checks are left to nxoInterpolateFromNeighbours.
    if (!a || !query)
        return nxoErrBadArgument;
    int count = 0;
    // A search returning more than nxoMaxNeighbours is rejected downstream as a bad argument.
    std::int32_t indices[nxoMaxNeighbours];
    const NxoErr err = nxoCurrentNeighbourSearch()(a, query, &count, indices);
    if (err != nxoNoErr)
        return err;
    // A null model here means B is always a plain weighted mix on this path.
    return nxoInterpolateFromNeighbours(a, b, count, indices, query, bRecord, reproduced, residual, nullptr, bAny);
}

} // namespace

NxoErr nxoInterpolateFromNeighbours(const TestChartDataInterface* a, const TestChartDataInterface* b, int count,
                                    const std::int32_t* indices, const NxoColorValues* query, NxoColorValues* bRecord,
                                    double* reproduced, double* residual, const NxoInterpolationModel* model,
                                    double* bAny)
{
    if (!a || !query || !indices || count < 1 || count > nxoMaxNeighbours)
        return nxoErrBadArgument;
    // Each neighbour index is read from both sets, so they must pair patch for patch; a null B
    // still yields reproduced and residual.
    if (b && b->count() != a->count())
        return nxoErrChartIndex;
    if (model && !model->predict)
        return nxoErrBadArgument;
    const int n = nxoChannelCount(a->signature());
    if (n < 1 || n > maxN)
        return nxoErrBadArgument;
    for (int c = 0; c < n; ++c)
        if (!std::isfinite(query->v[c]))
            return nxoErrBadArgument;
    // Neighbour i's offset occupies entries i*n to i*n+n-1; with n = 3, neighbour 2 starts at
    // entry 6.
    double offsets[nxoMaxNeighbours * maxN];
    for (int i = 0; i < count; ++i) {
        // Checked here, before the index is narrowed to 16 bits for getValues.
        if (indices[i] < 0 || indices[i] >= a->count())
            return nxoErrBadArgument;
        double values[16] = {};
        const NxoErr err = a->getValues(static_cast<std::int16_t>(indices[i]), values);
        if (err != nxoNoErr)
            return err;
        nxoVecSub(n, values, query->v, offsets + static_cast<std::size_t>(i) * n);
    }
    double w[nxoMaxNeighbours];
    double lengthSq = 0.0;
    // Offsets are relative to the query, so the query is the origin for the weights; lengthSq is
    // what residual reports.
    NxoErr err = nxoConvexWeights(n, count, offsets, w, convexTolerance, &lengthSq, true);
    if (err != nxoNoErr)
        return err;
    if (reproduced) {
        double mixed[maxN] = {};
        nxoMixVectors(n, count, offsets, w, mixed, nullptr);
        // Zeroing all 10 entries leaves channels past n at zero; offsets (2,0,0) and (-2,0,0)
        // weighted 0.5 each mix to zero, so reproduced equals the query.
        nxoVecFill(maxN, reproduced, 0.0);
        nxoVecAdd(n, query->v, mixed, reproduced);
    }
    if (residual)
        *residual = lengthSq;
    if (!b)
        return nxoNoErr;
    // The model is used only when bRecord is wanted, and bAny is still a plain mix; without
    // bRecord the model is ignored.
    if (model && bRecord) {
        err = mixWithModel(a, b, count, indices, w, query, model, bRecord);
        if (err == nxoNoErr && bAny)
            err = nxoMixNeighbourValues(b, count, indices, w, nullptr, bAny);
        return err;
    }
    return nxoMixNeighbourValues(b, count, indices, w, bRecord, bAny);
}

NxoErr nxoMixNeighbourValues(const TestChartDataInterface* b, int count, const std::int32_t* indices, const double* w,
                             NxoColorValues* record, double* any)
{
    const int nB = nxoChannelCount(b->signature());
    if (record) {
        NxoColorValues mix{};
        for (int i = 0; i < count; ++i) {
            double values[16] = {};
            const NxoErr err = b->getValues(static_cast<std::int16_t>(indices[i]), values);
            if (err != nxoNoErr)
                return err;
            // A single neighbour copies all 16 values unscaled. With several, the mix starts at
            // zero and accumulates w[i] times each patch over B's channels only.
            if (count == 1)
                nxoVecCopy(16, values, mix.v);
            else
                nxoVecLinComb(nB, 1.0, mix.v, w[i], values, mix.v);
        }
        *record = mix;
    }
    if (any) {
        try {
            // The buffer is at least 16 values, or nB if larger; allocation failure becomes
            // nxoErrNoMemory.
            std::vector<double> values(static_cast<std::size_t>(nB > 16 ? nB : 16));
            std::vector<double> mix(values.size(), 0.0);
            for (int i = 0; i < count; ++i) {
                const NxoErr err = b->getValuesAny(static_cast<std::int16_t>(indices[i]), values.data());
                if (err != nxoNoErr)
                    return err;
                nxoVecLinComb(nB, 1.0, mix.data(), w[i], values.data(), mix.data());
            }
            // Only nB values are written, so any must hold B's channel count.
            nxoVecCopy(nB, mix.data(), any);
        } catch (const std::bad_alloc&) {
            return nxoErrNoMemory;
        }
    }
    return nxoNoErr;
}

NxoErr nxoNeighbourInterpolate(const TestChartDataInterface* a, const TestChartDataInterface* b,
                               const NxoColorValues* query, NxoColorValues* bRecord, double* reproduced,
                               double* residual)
{
    return interpolate(a, b, query, bRecord, reproduced, residual, nullptr);
}

NxoErr nxoNeighbourInterpolateAny(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                  const NxoColorValues* query, double* residual, double* bAny)
{
    return interpolate(a, b, query, nullptr, nullptr, residual, bAny);
}

NxoErr nxoNeighbourInterpolateSimple(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                     const NxoColorValues* query, NxoColorValues* bRecord)
{
    return interpolate(a, b, query, bRecord, nullptr, nullptr, nullptr);
}

NxoErr nxoNeighbourInterpolateAnySimple(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                        const NxoColorValues* query, double* bAny)
{
    return interpolate(a, b, query, nullptr, nullptr, nullptr, bAny);
}

NxoErr nxoNeighbourInterpolateWithin(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                     const NxoColorValues* query, NxoColorValues* bRecord, double limit, int* flag)
{
    // Unlike the other wrappers, this one requires B and bRecord.
    if (!a || !b || !bRecord)
        return nxoErrBadArgument;
    double residual = 0.0;
    const NxoErr err = interpolate(a, b, query, bRecord, nullptr, &residual, nullptr);
    if (err == nxoNoErr && flag)
        *flag = limit > residual ? 1 : 0;
    return err;
}

NxoErr nxoNeighbourResidual(const TestChartDataInterface* set, const NxoColorValues* query, double* residual)
{
    // With both outputs null, the mix does nothing, so only the residual is computed; using one
    // set as A and B satisfies the count check.
    return interpolate(set, set, query, nullptr, nullptr, residual, nullptr);
}

NxoErr nxoPredictPatchFromOthers(TestChartDataInterface* set, int index, double* nearestSq, double* residual)
{
    // Two patches are needed because another patch's values must be written over the chosen one.
    if (!set || index < 0 || index >= set->count() || set->count() < 2)
        return nxoErrBadArgument;
    const int n = nxoChannelCount(set->signature());
    if (n < 1 || n > maxN)
        return nxoErrBadArgument;
    const auto slot = static_cast<std::int16_t>(index);
    NxoColorValues own{};
    double stand[16] = {};
    NxoErr err = set->getValues(slot, own.v);
    if (err == nxoNoErr)
        err = set->getValues(index == 0 ? 1 : 0, stand);
    if (err == nxoNoErr)
        err = set->setValues(slot, stand);
    if (err != nxoNoErr)
        return err;
    double nearest = nxoInfinity;
    // The overwritten slot now holds the other patch's values, so it counts among the candidates
    // for the nearest patch.
    for (int i = 0; i < set->count() && err == nxoNoErr; ++i) {
        double values[16] = {};
        err = set->getValues(static_cast<std::int16_t>(i), values);
        const double sq = nxoVecDistSq(n, values, own.v);
        if (sq < nearest)
            nearest = sq;
    }
    double interpolated = 0.0;
    if (err == nxoNoErr)
        err = interpolate(set, set, &own, nullptr, nullptr, &interpolated, nullptr);
    // The write-back runs even after a failure, so the set always gets the call back; an earlier
    // error takes precedence over the write-back's code.
    const NxoErr restored = set->setValues(slot, own.v);
    if (err == nxoNoErr)
        err = restored;
    if (err == nxoNoErr) {
        if (nearestSq)
            *nearestSq = nearest;
        if (residual)
            *residual = interpolated;
    }
    return err;
}

NxoErr nxoNeighbourUnsupported(const void* a, const void* b, const void* c, const void* d)
{
    return a && b && c && d ? noAnalyticDerivative : nxoErrBadArgument;
}
