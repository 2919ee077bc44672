// Neighbour searches over the patches of a colour data set: the patches
// around a query value from which convex weights can reproduce it. One of
// them is the process-wide current search (not guarded: the colour library
// is used from one thread).
//
// Every search reads the set's patch count and the channel count n of its
// signature (only the first n query values count) and writes up to 128
// patch indices; all but nxoNeighboursNearestK end at once with the one
// patch whose squared distance to the query is below 1.2e-6. 20003 for a
// null argument or a query that is not finite, 20107 above 10 channels.
#pragma once

#include "charts/NxoChartData.h"

#include <cstdint>
#include <cstring>
#include <vector>

constexpr int nxoMaxNeighbours = 128;
constexpr int nxoNeighbourCandidates = 100;

using NxoNeighbourSearch = NxoErr (*)(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                                      std::int32_t* indices);

// The 100 nearest patches (a later patch nearer than the farthest kept one
// replaces the first kept entry at that distance), then nearest first, each
// dropping the candidates that lie behind it as seen from the query.
NxoErr nxoNeighboursVisible(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                            std::int32_t* indices);
// A copy of a set's values for repeated searches by the default rule: the
// same neighbours, in the same order, as nxoNeighboursVisible finds on the
// set as it was when built, without reading it again. Rebuild it after the
// set changes.
class NxoNeighbourIndex {
public:
    // 20003 for a null set, 20107 above 10 channels, 21002 without memory,
    // the set's read codes; the index is then empty.
    NxoErr build(const TestChartDataInterface* set);
    // As nxoNeighboursVisible; 20003 for an empty index.
    NxoErr search(const NxoColorValues* query, int* count, std::int32_t* indices) const;

    // The indexed set, null when empty.
    const TestChartDataInterface* set() const { return set_; }

private:
    struct Ranked {
        double lengthSq;
        std::int32_t index;
    };

    NxoErr searchAnew(const NxoColorValues* query, int* count, std::int32_t* indices) const;
    // The answer from the nearest patches alone where they settle it (see
    // the definition); false leaves the search to searchInOrder.
    bool searchNearest(const NxoColorValues* query, int* count, std::int32_t* indices) const;
    // The rule itself: every patch offered in patch order.
    NxoErr searchInOrder(const NxoColorValues* query, int* count, std::int32_t* indices) const;

    const TestChartDataInterface* set_ = nullptr;
    int n_ = 0;
    bool finite_ = false;
    std::vector<double> values_; // n_ per patch
    // Work of one search, sized by build (a search allocates nothing), and
    // how far the last search had to look: where the next one looks first.
    mutable std::vector<double> plain_;
    mutable std::vector<Ranked> nearest_;
    mutable double reach_ = 0.0;
    // The last searches' queries and answers: a solver asks again for
    // points it has just asked for, and the answer depends on the query alone.
    struct Answer {
        double query[10];
        int count;
        std::int32_t indices[nxoMaxNeighbours];
    };
    static constexpr int remembered = 8;
    mutable Answer answers_[remembered] = {};
    mutable int answersHeld_ = 0;
    mutable int nextAnswer_ = 0;
};
// One pass over every patch: a patch behind a kept one is rejected, a kept
// one behind the patch is removed.
NxoErr nxoNeighboursVisibleAll(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                               std::int32_t* indices);
// As nxoNeighboursVisibleAll with the tolerance on the other side.
NxoErr nxoNeighboursVisibleLenient(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                                   std::int32_t* indices);
// Pass after pass the nearest patch that is nearer to the query than to any
// taken so far.
NxoErr nxoNeighboursInfluence(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                              std::int32_t* indices);
// The 2^n + 4 nearest patches (at most 128), unordered.
NxoErr nxoNeighboursNearestK(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                             std::int32_t* indices);
// The nearest patch in each orthant around the query (moved 0.01 inside the
// channel ranges), nearest first; 20003 above 7 channels.
NxoErr nxoNeighboursByOrthant(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                              std::int32_t* indices);

// Nonzero: nxoNeighboursVisible (the default), zero: nxoNeighboursVisibleAll.
void nxoSetNeighbourSearch(int flag);
bool nxoNeighbourSearchIsDefault();
NxoNeighbourSearch nxoCurrentNeighbourSearch();
