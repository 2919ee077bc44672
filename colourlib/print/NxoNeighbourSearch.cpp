#include "print/NxoNeighbourSearch.h"

#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoVector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

constexpr double hit = nxoZeroThreshold;
constexpr double tie = nxoZeroThreshold;
constexpr int maxN = 10;
// A plain sum of squares differs from the search's own by a few units in the
// last place; a patch beyond a limit by more than this margin stays beyond it.
constexpr double plainMargin = 1.0 + 1e-12;

// A patch's offset from the query and its squared length.
struct Offset {
    std::int32_t index;
    double o[maxN];
    double lengthSq;
};

class Reader {
public:
    Reader(const TestChartDataInterface* set, const NxoColorValues* query)
        : set_(set)
        , query_(query)
    {
    }

    // 20003 for a null argument, 20107 above 10 channels.
    NxoErr check(int* count, std::int32_t* indices)
    {
        if (!set_ || !query_ || !count || !indices)
            return nxoErrBadArgument;
        *count = 0;
        n_ = nxoChannelCount(set_->signature());
        if (n_ < 1 || n_ > maxN)
            return nxoErrChartTooManyChannels;
        for (int c = 0; c < n_; ++c)
            if (!std::isfinite(query_->v[c]))
                return nxoErrBadArgument;
        return nxoNoErr;
    }

    int n() const { return n_; }
    int patches() const { return set_->count() > 0 ? set_->count() : 0; }

    NxoErr read(int index, Offset* out) const
    {
        double values[16] = {};
        const NxoErr err = set_->getValues(static_cast<std::int16_t>(index), values);
        if (err != nxoNoErr)
            return err;
        out->index = index;
        nxoVecSub(n_, values, query_->v, out->o);
        out->lengthSq = nxoVecNormSq(n_, out->o);
        return nxoNoErr;
    }

private:
    const TestChartDataInterface* set_;
    const NxoColorValues* query_;
    int n_ = 0;
};

NxoErr single(int index, int* count, std::int32_t* indices)
{
    *count = 1;
    indices[0] = index;
    return nxoNoErr;
}

// Both visible searches over all patches; lenient moves the tolerance.
NxoErr visibleAll(const TestChartDataInterface* set, const NxoColorValues* query, int* count, std::int32_t* indices,
                  bool lenient)
{
    Reader reader(set, query);
    NxoErr err = reader.check(count, indices);
    if (err != nxoNoErr)
        return err;
    const int n = reader.n();
    Offset kept[nxoMaxNeighbours];
    int held = 0;
    for (int s = 0; s < reader.patches(); ++s) {
        Offset candidate;
        if ((err = reader.read(s, &candidate)) != nxoNoErr)
            return err;
        if (candidate.lengthSq < hit)
            return single(s, count, indices);
        bool rejected = false;
        for (int i = 0; i < held;) {
            const double dot = nxoVecDot(n, kept[i].o, candidate.o);
            const bool behindKept = lenient ? dot > kept[i].lengthSq + tie : dot + tie > kept[i].lengthSq;
            if (behindKept) {
                rejected = true;
                if (lenient)
                    break;
                ++i;
                continue;
            }
            const bool hidesKept = lenient ? dot > candidate.lengthSq + tie : dot + tie > candidate.lengthSq;
            if (hidesKept)
                kept[i] = kept[--held];
            else
                ++i;
        }
        if (!rejected && held < nxoMaxNeighbours)
            kept[held++] = candidate;
    }
    *count = held;
    for (int i = 0; i < held; ++i)
        indices[i] = kept[i].index;
    return nxoNoErr;
}

// The largest squared length among the kept candidates and the first slot
// (in slot order) within a tolerance of it, from the maxima of small groups
// of slots: a replacement rescans its group and the group maxima, short
// independent passes with no chain of dependent steps.
class FarthestSlots {
public:
    FarthestSlots()
    {
        std::fill(std::begin(value_), std::end(value_), -nxoInfinity);
        std::fill(std::begin(groupMax_), std::end(groupMax_), -nxoInfinity);
    }

    // A NaN never counts as the farthest.
    void set(int slot, double value)
    {
        value_[slot] = std::isnan(value) ? -nxoInfinity : value;
        const int group = slot / groupSize;
        groupMax_[group] = maxOf<groupSize>(value_ + group * groupSize);
        max_ = maxOf<groups>(groupMax_);
    }
    // Every slot at once, from the kept candidates.
    template <typename Kept>
    void fill(const Kept* kept, int count)
    {
        for (int slot = 0; slot < count; ++slot)
            value_[slot] = std::isnan(kept[slot].lengthSq) ? -nxoInfinity : kept[slot].lengthSq;
        for (int group = 0; group < groups; ++group)
            groupMax_[group] = maxOf<groupSize>(value_ + group * groupSize);
        max_ = maxOf<groups>(groupMax_);
    }
    double max() const { return max_; }
    // The first slot whose value v has max - v <= tolerance: max - v only
    // grows as v falls, so the first group whose maximum qualifies holds it.
    int firstWithin(double tolerance) const
    {
        int group = 0;
        while (max_ - groupMax_[group] > tolerance)
            ++group;
        int slot = group * groupSize;
        while (max_ - value_[slot] > tolerance)
            ++slot;
        return slot;
    }

private:
    static constexpr int groupSize = 10;
    static constexpr int groups = (nxoNeighbourCandidates + groupSize - 1) / groupSize;

    // Pairwise, so the comparisons do not wait on each other in one chain.
    template <int count>
    static double maxOf(const double* v)
    {
        if constexpr (count == 1)
            return v[0];
        else
            return std::max(maxOf<count / 2>(v), maxOf<count - count / 2>(v + count / 2));
    }

    double value_[groups * groupSize];
    double groupMax_[groups];
    double max_ = -nxoInfinity;
};

NxoNeighbourSearch current = nxoNeighboursVisible;

// Every patch's plain squared distance from the query (values: n per patch);
// a channel count fixed at compile time (channels > 0) unrolls the sum.
template <int channels>
void plainDistances(const double* values, const double* query, int n, std::vector<double>& out)
{
    const int count = channels > 0 ? channels : n;
    for (double& plain : out) {
        double sum = 0.0;
        for (int c = 0; c < count; ++c)
            sum += (values[c] - query[c]) * (values[c] - query[c]);
        plain = sum;
        values += count;
    }
}

} // namespace

namespace {

// The default search's rule over patches offered in patch order: the 100
// nearest kept in slots (a nearer patch replaces the first slot at the
// farthest distance), then nearest first, each choice dropping the kept
// candidates behind it. offer(s) answers whether patch s may be skipped as
// no nearer than `limit` (limit: the farthest kept, or the hit distance
// while fewer than 100 are kept, then any patch must be read).
class VisibleSelection {
public:
    explicit VisibleSelection(int n)
        : n_(n)
    {
    }

    // Below the square of this no patch matters unless read.
    double limit() const { return held_ < nxoNeighbourCandidates ? nxoInfinity : std::max(farthest_.max(), hit); }

    // True when the candidate hits the query: the search ends with it.
    bool take(const Offset& candidate)
    {
        if (candidate.lengthSq < hit)
            return true;
        if (held_ < nxoNeighbourCandidates) {
            kept_[held_++] = candidate;
            if (held_ == nxoNeighbourCandidates)
                farthest_.fill(kept_, held_);
        } else if (candidate.lengthSq < farthest_.max()) {
            const int slot = farthest_.firstWithin(tie);
            kept_[slot] = candidate;
            farthest_.set(slot, candidate.lengthSq);
        }
        return false;
    }

    void order(int* count, std::int32_t* indices)
    {
        int out = 0;
        while (held_ > 0) {
            int nearest = 0;
            for (int i = 1; i < held_; ++i)
                if (kept_[i].lengthSq < kept_[nearest].lengthSq)
                    nearest = i;
            const Offset chosen = kept_[nearest];
            kept_[nearest] = kept_[--held_];
            indices[out++] = chosen.index;
            for (int i = 0; i < held_;) {
                if (nxoVecDot(n_, kept_[i].o, chosen.o) - tie > chosen.lengthSq) {
                    // Keep the remaining order: the selection is by distance.
                    kept_[i] = kept_[--held_];
                } else {
                    ++i;
                }
            }
        }
        *count = out;
    }

private:
    int n_;
    Offset kept_[nxoNeighbourCandidates];
    int held_ = 0;
    FarthestSlots farthest_;
};

} // namespace

NxoErr nxoNeighboursVisible(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                            std::int32_t* indices)
{
    Reader reader(set, query);
    NxoErr err = reader.check(count, indices);
    if (err != nxoNoErr)
        return err;
    VisibleSelection selection(reader.n());
    for (int s = 0; s < reader.patches(); ++s) {
        Offset candidate;
        if ((err = reader.read(s, &candidate)) != nxoNoErr)
            return err;
        if (selection.take(candidate))
            return single(s, count, indices);
    }
    selection.order(count, indices);
    return nxoNoErr;
}

NxoErr NxoNeighbourIndex::build(const TestChartDataInterface* set)
{
    set_ = nullptr;
    values_.clear();
    if (!set)
        return nxoErrBadArgument;
    n_ = nxoChannelCount(set->signature());
    if (n_ < 1 || n_ > maxN)
        return nxoErrChartTooManyChannels;
    const int patches = std::max<int>(set->count(), 0);
    try {
        values_.resize(std::size_t(patches) * std::size_t(n_));
        plain_.resize(std::size_t(patches));
        nearest_.resize(std::size_t(patches));
    } catch (const std::bad_alloc&) {
        values_.clear();
        return nxoErrNoMemory;
    }
    for (int s = 0; s < patches; ++s) {
        double values[16] = {};
        const NxoErr err = set->getValues(static_cast<std::int16_t>(s), values);
        if (err != nxoNoErr) {
            values_.clear();
            return err;
        }
        std::copy(values, values + n_, values_.begin() + std::ptrdiff_t(s) * n_);
    }
    finite_ = std::all_of(values_.begin(), values_.end(), [](double v) { return std::isfinite(v); });
    reach_ = nxoInfinity;
    set_ = set;
    answersHeld_ = 0;
    nextAnswer_ = 0;
    return nxoNoErr;
}

NxoErr NxoNeighbourIndex::search(const NxoColorValues* query, int* count, std::int32_t* indices) const
{
    if (!set_ || !query || !count || !indices)
        return nxoErrBadArgument;
    *count = 0;
    for (int c = 0; c < n_; ++c)
        if (!std::isfinite(query->v[c]))
            return nxoErrBadArgument;
    const std::size_t queryBytes = sizeof(double) * std::size_t(n_);
    for (int a = 0; a < answersHeld_; ++a) {
        const Answer& answer = answers_[a];
        if (std::memcmp(answer.query, query->v, queryBytes) == 0) {
            *count = answer.count;
            std::copy(answer.indices, answer.indices + answer.count, indices);
            return nxoNoErr;
        }
    }
    const NxoErr err = searchAnew(query, count, indices);
    if (err == nxoNoErr) {
        Answer& answer = answers_[nextAnswer_];
        std::memcpy(answer.query, query->v, queryBytes);
        answer.count = *count;
        std::copy(indices, indices + *count, answer.indices);
        nextAnswer_ = (nextAnswer_ + 1) % remembered;
        answersHeld_ = std::min(answersHeld_ + 1, remembered);
    }
    return err;
}

NxoErr NxoNeighbourIndex::searchAnew(const NxoColorValues* query, int* count, std::int32_t* indices) const
{
    switch (n_) {
    case 3:
        plainDistances<3>(values_.data(), query->v, n_, plain_);
        break;
    case 4:
        plainDistances<4>(values_.data(), query->v, n_, plain_);
        break;
    default:
        plainDistances<0>(values_.data(), query->v, n_, plain_);
    }
    if (searchNearest(query, count, indices))
        return nxoNoErr;
    return searchInOrder(query, count, indices);
}

// The rule keeps exactly the 100 nearest patches unless the 100th and 101st
// lie within the tie of each other: a patch it never keeps, or replaces,
// lies no nearer than the farthest kept one less the tie. Ordering them,
// nearest first, each dropping those behind it, depends on the slots they
// ended in only where two that are both chosen lie at the same distance
// (neither of two at the same distance lies behind the other); without
// that, a walk over them sorted gives the rule's answer. A patch that hits
// the query ends the rule at the first such patch. Ties, fewer than 101
// patches and values or distances that are not finite are left to the rule
// itself.
bool NxoNeighbourIndex::searchNearest(const NxoColorValues* query, int* count, std::int32_t* indices) const
{
    const int patches = int(plain_.size());
    if (!finite_ || patches <= nxoNeighbourCandidates)
        return false;
    // The patches within reach, widening it until it holds every patch that
    // can be among the 101 nearest by the search's own sums.
    const auto byLength = [](const Ranked& a, const Ranked& b) { return a.lengthSq < b.lengthSq; };
    const auto hundredth = nearest_.begin() + nxoNeighbourCandidates;
    double reach = std::max(reach_, hit * plainMargin);
    double bound = 0.0;
    auto within = nearest_.begin();
    for (;;) {
        within = nearest_.begin();
        for (int s = 0; s < patches; ++s) {
            // Written always, kept when within reach: no branch to mispredict.
            *within = {plain_[std::size_t(s)], s};
            within += plain_[std::size_t(s)] <= reach;
        }
        if (within - nearest_.begin() <= nxoNeighbourCandidates) {
            reach = 4.0 * reach + 1.0;
            continue;
        }
        std::nth_element(nearest_.begin(), hundredth, within, byLength);
        bound = hundredth->lengthSq * plainMargin * plainMargin;
        if (bound <= reach)
            break;
        reach = bound;
    }
    reach_ = 1.3 * bound;
    // Over a hundred patches within the hit distance: left to the rule.
    if (bound < hit * plainMargin)
        return false;
    // Exact lengths of the candidates (every patch that can hit is among
    // them); the first hit in patch order wins.
    int hitAt = patches;
    auto kept = nearest_.begin();
    for (auto r = nearest_.begin(); r != within; ++r) {
        if (r->lengthSq > bound)
            continue;
        double o[maxN];
        nxoVecSub(n_, values_.data() + std::ptrdiff_t(r->index) * n_, query->v, o);
        *kept = {nxoVecNormSq(n_, o), r->index};
        if (kept->lengthSq < hit)
            hitAt = std::min(hitAt, int(kept->index));
        ++kept;
    }
    if (hitAt < patches) {
        single(hitAt, count, indices);
        return true;
    }
    std::nth_element(nearest_.begin(), hundredth, kept, byLength);
    std::sort(nearest_.begin(), hundredth, byLength);
    if (!std::isfinite(hundredth->lengthSq) || !(hundredth->lengthSq - (hundredth - 1)->lengthSq > 2.0 * tie))
        return false;
    Offset offsets[nxoNeighbourCandidates];
    bool dropped[nxoNeighbourCandidates] = {};
    for (int i = 0; i < nxoNeighbourCandidates; ++i) {
        Offset& k = offsets[i];
        k.index = nearest_[std::size_t(i)].index;
        nxoVecSub(n_, values_.data() + std::ptrdiff_t(k.index) * n_, query->v, k.o);
        k.lengthSq = nearest_[std::size_t(i)].lengthSq;
    }
    int out = 0;
    double last = -1.0;
    for (int i = 0; i < nxoNeighbourCandidates; ++i) {
        if (dropped[i])
            continue;
        const Offset& chosen = offsets[i];
        if (chosen.lengthSq == last)
            return false;
        last = chosen.lengthSq;
        indices[out++] = chosen.index;
        for (int j = i + 1; j < nxoNeighbourCandidates; ++j)
            dropped[j] = dropped[j] || nxoVecDot(n_, offsets[j].o, chosen.o) - tie > chosen.lengthSq;
    }
    *count = out;
    return true;
}

NxoErr NxoNeighbourIndex::searchInOrder(const NxoColorValues* query, int* count, std::int32_t* indices) const
{
    VisibleSelection selection(n_);
    const int patches = int(plain_.size());
    const double* v = values_.data();
    for (int s = 0; s < patches; ++s, v += n_) {
        if (plain_[std::size_t(s)] > selection.limit() * plainMargin)
            continue;
        Offset candidate;
        candidate.index = s;
        nxoVecSub(n_, v, query->v, candidate.o);
        candidate.lengthSq = nxoVecNormSq(n_, candidate.o);
        if (selection.take(candidate))
            return single(s, count, indices);
    }
    selection.order(count, indices);
    return nxoNoErr;
}

NxoErr nxoNeighboursVisibleAll(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                               std::int32_t* indices)
{
    return visibleAll(set, query, count, indices, false);
}

NxoErr nxoNeighboursVisibleLenient(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                                   std::int32_t* indices)
{
    return visibleAll(set, query, count, indices, true);
}

NxoErr nxoNeighboursInfluence(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                              std::int32_t* indices)
{
    Reader reader(set, query);
    NxoErr err = reader.check(count, indices);
    if (err != nxoNoErr)
        return err;
    const int n = reader.n();
    double taken[nxoMaxNeighbours][maxN];
    int held = 0;
    while (held < nxoMaxNeighbours) {
        int best = -1;
        double bestSq = nxoInfinity;
        double bestValues[maxN] = {};
        for (int s = 0; s < reader.patches(); ++s) {
            Offset candidate;
            if ((err = reader.read(s, &candidate)) != nxoNoErr)
                return err;
            if (candidate.lengthSq < hit)
                return single(s, count, indices);
            if (candidate.lengthSq >= bestSq)
                continue;
            double values[maxN];
            nxoVecAdd(n, candidate.o, query->v, values);
            bool nearer = true;
            for (int j = 0; j < held && nearer; ++j)
                nearer = candidate.lengthSq < nxoVecDistSq(n, values, taken[j]);
            if (nearer) {
                best = s;
                bestSq = candidate.lengthSq;
                nxoVecCopy(n, values, bestValues);
            }
        }
        if (best < 0)
            break;
        indices[held] = best;
        nxoVecCopy(n, bestValues, taken[held++]);
    }
    *count = held;
    return nxoNoErr;
}

NxoErr nxoNeighboursNearestK(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                             std::int32_t* indices)
{
    Reader reader(set, query);
    NxoErr err = reader.check(count, indices);
    if (err != nxoNoErr)
        return err;
    const int k = std::min((1 << reader.n()) + 4, nxoMaxNeighbours);
    double distances[nxoMaxNeighbours];
    int held = 0;
    // Slot 0 always holds the largest kept distance.
    const auto largestFirst = [&] {
        int largest = 0;
        for (int i = 1; i < held; ++i)
            if (distances[i] > distances[largest])
                largest = i;
        std::swap(distances[0], distances[largest]);
        std::swap(indices[0], indices[largest]);
    };
    for (int s = 0; s < reader.patches(); ++s) {
        Offset candidate;
        if ((err = reader.read(s, &candidate)) != nxoNoErr)
            return err;
        if (held < k) {
            distances[held] = candidate.lengthSq;
            indices[held++] = s;
        } else if (candidate.lengthSq < distances[0]) {
            distances[0] = candidate.lengthSq;
            indices[0] = s;
        } else {
            continue;
        }
        largestFirst();
    }
    *count = held;
    return nxoNoErr;
}

NxoErr nxoNeighboursByOrthant(const TestChartDataInterface* set, const NxoColorValues* query, int* count,
                              std::int32_t* indices)
{
    Reader reader(set, query);
    NxoErr err = reader.check(count, indices);
    if (err != nxoNoErr)
        return err;
    const int n = reader.n();
    if (n > 7)
        return nxoErrBadArgument;
    const NxoSignature signature = set->signature();
    NxoColorValues moved = *query;
    for (int c = 0; c < n; ++c)
        moved.v[c] =
            std::clamp(moved.v[c], nxoChannelMinimum(signature, c) + 0.01,
                       std::max(nxoChannelMinimum(signature, c) + 0.01, nxoChannelMaximum(signature, c) - 0.01));
    const int orthants = 1 << n;
    double best[1 << 7];
    std::int32_t nearest[1 << 7];
    for (int i = 0; i < orthants; ++i) {
        best[i] = nxoInfinity;
        nearest[i] = -1;
    }
    for (int s = 0; s < reader.patches(); ++s) {
        double values[16] = {};
        if ((err = set->getValues(static_cast<std::int16_t>(s), values)) != nxoNoErr)
            return err;
        int orthant = 0;
        for (int c = 0; c < n; ++c)
            if (values[c] < moved.v[c])
                orthant |= 1 << c;
        double sq = 0.0;
        for (int c = 0; c < n && sq < best[orthant]; ++c)
            sq += (values[c] - moved.v[c]) * (values[c] - moved.v[c]);
        if (sq <= hit)
            return single(s, count, indices);
        if (sq < best[orthant]) {
            best[orthant] = sq;
            nearest[orthant] = s;
        }
    }
    // Occupied orthants first, nearest first.
    std::int32_t order[1 << 7];
    for (int i = 0; i < orthants; ++i)
        order[i] = i;
    std::stable_sort(order, order + orthants, [&](int a, int b) { return best[a] < best[b]; });
    int occupied = 0;
    for (int i = 0; i < orthants; ++i) {
        indices[i] = nearest[order[i]];
        occupied += nearest[order[i]] >= 0;
    }
    *count = occupied;
    return nxoNoErr;
}

void nxoSetNeighbourSearch(int flag)
{
    current = flag ? nxoNeighboursVisible : nxoNeighboursVisibleAll;
}

bool nxoNeighbourSearchIsDefault()
{
    return current == nxoNeighboursVisible;
}

NxoNeighbourSearch nxoCurrentNeighbourSearch()
{
    return current;
}
