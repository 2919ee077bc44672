// Interpolation between two paired colour data sets: the neighbours of a
// query in set A (patch i of A belongs with patch i of B), convex weights
// that reproduce the query from them, and B's patches mixed with the same
// weights, optionally as corrections to a global model of B over A.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoNeighbourSearch.h"

#include <cstdint>

// A global model of B over A (a fitted device transform): predicts B's
// values (B's channel count) for A's values; a non-zero code is passed on.
struct NxoInterpolationModel {
    NxoErr (*predict)(void* context, const double* aValues, double* bValues);
    void* context;
};

// The neighbours' offsets from the query get convex weights (tolerance 0.1,
// non-negative, summing to 1); reproduced (10 values) = query + the
// weighted offsets, residual = its squared distance from the query. With B
// given, bRecord (channel by channel over B's channels) and bAny (every
// value of B's patches, e.g. spectra) are the weighted mixes of B's patches;
// one neighbour copies its patch. With a model and bRecord the result is the
// model's prediction for the query plus the weighted differences between B
// and the model's predictions for the neighbours (prediction zero when A is
// 'RGB '). 20003 for a null A or query, a query that is not finite, no
// neighbours, an index outside A,
// or more than 10 channels in A; 20703 when B's patch count differs from
// A's; the reader's, the weights' or the model's code otherwise.
NxoErr nxoInterpolateFromNeighbours(const TestChartDataInterface* a, const TestChartDataInterface* b, int count,
                                    const std::int32_t* indices, const NxoColorValues* query, NxoColorValues* bRecord,
                                    double* reproduced, double* residual, const NxoInterpolationModel* model,
                                    double* bAny);

// B's patches of the neighbours mixed with their weights w: over B's
// channels into record (from a zero record), over all of B's values (e.g.
// spectra) into any; one neighbour copies its record. Either output may be
// null. The reader's code; 21002 without memory.
NxoErr nxoMixNeighbourValues(const TestChartDataInterface* b, int count, const std::int32_t* indices, const double* w,
                             NxoColorValues* record, double* any);

// The current neighbour search, then the mix without a model.
NxoErr nxoNeighbourInterpolate(const TestChartDataInterface* a, const TestChartDataInterface* b,
                               const NxoColorValues* query, NxoColorValues* bRecord, double* reproduced,
                               double* residual);
NxoErr nxoNeighbourInterpolateAny(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                  const NxoColorValues* query, double* residual, double* bAny);
NxoErr nxoNeighbourInterpolateSimple(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                     const NxoColorValues* query, NxoColorValues* bRecord);
NxoErr nxoNeighbourInterpolateAnySimple(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                        const NxoColorValues* query, double* bAny);
// flag = 1 when limit > the residual, else 0; 20003 for a null a, b or bRecord.
NxoErr nxoNeighbourInterpolateWithin(const TestChartDataInterface* a, const TestChartDataInterface* b,
                                     const NxoColorValues* query, NxoColorValues* bRecord, double limit, int* flag);
// How far the query lies outside its neighbours' hull: the set interpolated
// from itself.
NxoErr nxoNeighbourResidual(const TestChartDataInterface* set, const NxoColorValues* query, double* residual);
// Patch index predicted from the others: its slot holds patch 0's values
// (patch 1's for index 0) while the squared distance from its own value to
// the nearest patch and the residual of interpolating that value are
// computed, then gets its value back. 20003 for fewer than two patches.
NxoErr nxoPredictPatchFromOthers(TestChartDataInterface* set, int index, double* nearestSq, double* residual);
// 2002 (no analytic derivative) when all four are given, else 20003.
NxoErr nxoNeighbourUnsupported(const void* a, const void* b, const void* c, const void* d);
