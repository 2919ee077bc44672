#include "foundation/numerics/NxoUnitClip.h"
#include "profiles/NxoToneCurves.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoFixed.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t curv = nxoSig('c', 'u', 'r', 'v');
constexpr std::uint32_t para = nxoSig('p', 'a', 'r', 'a');

struct Element {
    std::uint32_t start; // byte offset of the element
    std::uint32_t count; // entries or parameters
    int functionType;    // 'para' only
};

// Walks the elements once, checking each against the data, before anything
// is allocated.
NxoErr scanElements(const std::uint8_t* data, std::uint32_t size, int channels, Element* elements,
                    std::uint32_t* firstType)
{
    std::uint64_t at = 0;
    for (int c = 0; c < channels; ++c) {
        if (at + 12 > size)
            return nxoErrUnexpectedTagType;
        const auto start = static_cast<std::uint32_t>(at);
        const std::uint32_t type = nxoPeek32(data, start);
        if (type != curv && type != para)
            return nxoErrBadArgument;
        if (c == 0)
            *firstType = type;
        else if (type != *firstType)
            return nxoErrUnexpectedTagType;
        Element& e = elements[c];
        e.start = start;
        if (type == curv) {
            const std::uint32_t n = nxoPeek32(data, start + 8);
            if (n > 0xFFFF || at + 12 + 2ull * n > size)
                return nxoErrUnexpectedTagType;
            e.count = n;
            e.functionType = -1;
            at += (12 + 2ull * n + 3) & ~3ull;
        } else {
            e.functionType = nxoPeek16(data, start + 8);
            const int k = nxoParaParamCount(e.functionType);
            if (k == 0 || at + 12 + 4ull * k > size)
                return nxoErrUnexpectedTagType;
            // One function type serves the whole set.
            if (c > 0 && e.functionType != elements[0].functionType)
                return nxoErrUnexpectedTagType;
            e.count = static_cast<std::uint32_t>(k);
            at += 12 + 4ull * k;
        }
    }
    return nxoNoErr;
}

double* allocValues(const NxoCurveSet* set, int channels)
{
    std::size_t total = 0;
    for (int c = 0; c < channels; ++c)
        total += set->counts[c];
    return static_cast<double*>(nxoAllocPtr(total * sizeof(double)));
}

double powOrZero(double base, double g)
{
    return base > 0.0 ? std::pow(base, g) : 0.0;
}

// Sampled curve by its count: identity, gamma, line or table.
double evalSampled(const double* t, int n, double x)
{
    switch (n) {
    case 0:
        return x;
    case 1:
        return std::pow(std::max(x, 0.0), t[0]);
    case 2:
        return t[0] + (t[1] - t[0]) * x;
    default: {
        double y = 0.0;
        nxoInterpolateTable(t, n, x, &y);
        return y;
    }
    }
}

double evalChannel(const NxoCurveSet* set, const double* first, int count, double x)
{
    if (set->parametricType > 0) {
        double y = 0.0;
        nxoEvalParametricCurve(set->parametricType - 1, first, x, &y);
        return y;
    }
    return evalSampled(first, count, x);
}

constexpr int inverseSampleCount = 100;
// Rising samples carry, behind them, the first interval of each of these
// equal slices of their range, so that the inverse starts its scan there.
constexpr int inverseSlices = 256;

std::uint8_t* sliceStarts(double* samples)
{
    return reinterpret_cast<std::uint8_t*>(samples + inverseSampleCount);
}

const std::uint8_t* sliceStarts(const double* samples)
{
    return reinterpret_cast<const std::uint8_t*>(samples + inverseSampleCount);
}

int sliceOf(const double* s, double y)
{
    const double range = s[inverseSampleCount - 1] - s[0];
    const double slice = range > 0.0 ? (y - s[0]) / range * inverseSlices : 0.0;
    return std::clamp(static_cast<int>(slice), 0, inverseSlices - 1);
}

void indexSlices(double* s)
{
    std::uint8_t* starts = sliceStarts(s);
    const double range = s[inverseSampleCount - 1] - s[0];
    int i = 0;
    for (int b = 0; b < inverseSlices; ++b) {
        const double edge = s[0] + range * b / inverseSlices;
        while (i < inverseSampleCount - 2 && s[i + 1] < edge)
            ++i;
        starts[b] = static_cast<std::uint8_t>(i);
    }
}

// 1 for a curve from first to last that rises (or keeps level), -1 for one
// that ends below its start: an inverse searches -y among the negated
// values of a falling one.
double directionOf(double first, double last)
{
    return last < first ? -1.0 : 1.0;
}

// Channel 0 at i / 99, i = 0..99.
void sampleForInverse(const NxoCurveSet* set, double* s)
{
    for (int i = 0; i < inverseSampleCount; ++i)
        s[i] = evalChannel(set, set->values, set->counts[0], i / double(inverseSampleCount - 1));
}

// How far a table of n values may fall back against its way and still
// count as one that never turns there: a word (what rounding a level
// stretch to words makes) or 1 % of its range (a measurement's noise; a
// display that saturates droops further).
double noiseTolerance(const double* t, int n)
{
    const auto [low, high] = std::minmax_element(t, t + n);
    return std::max(1.5 / 65535.0, 0.01 * (*high - *low));
}

// Of values from `from` on that go the way sign (1 rising, -1 falling), the
// first that falls back against it by more than tolerance from their
// running extreme (n where none does), and that extreme's index there (of
// values alike, the last).
int fallBack(const double* t, int from, int n, double sign, double tolerance, int* extreme)
{
    int e = from;
    int i = from + 1;
    for (; i < n && !(sign * t[e] - sign * t[i] > tolerance); ++i)
        e = sign * t[i] >= sign * t[e] ? i : e;
    *extreme = e;
    return i;
}

// The monotone pieces of n values: how many, and where bounds is not null
// the count + 1 indices that bound them. A piece ends at its extreme where
// the values fall back from it against its way by more than tolerance; the
// first goes the way of the first value that leaves the first by more than
// tolerance (where none does, from the first to the last, rising where
// those are equal). With tolerance 0 every turn counts, as a parametric
// curve's samples take it; a table's noise (noiseTolerance) merges into its
// piece, which then only nearly keeps its way.
int pieceCount(const double* t, int n, double tolerance = 0.0, std::int32_t* bounds = nullptr)
{
    int first = 1;
    while (first < n && !(std::abs(t[first] - t[0]) > tolerance))
        ++first;
    double sign = first < n ? directionOf(t[0], t[first]) : directionOf(t[0], t[n - 1]);
    int pieces = 1;
    int from = 0;
    if (bounds != nullptr)
        bounds[0] = 0;
    while (fallBack(t, from, n, sign, tolerance, &from) < n) {
        if (bounds != nullptr)
            bounds[pieces] = from;
        ++pieces;
        sign = -sign;
    }
    if (bounds != nullptr)
        bounds[pieces] = n - 1;
    return pieces;
}

// The extremes and pieces of n values that turn, as NxoCurveSet::turns
// holds them (pieces + 4 entries). Of several values alike, the last
// extreme where the values end at or above their start, else the first, as
// the inverse picks segments.
void findTurns(const double* t, int n, int pieces, std::int32_t* turns, double tolerance = 0.0)
{
    const bool fromEnd = !(t[n - 1] < t[0]);
    int low = 0;
    int high = 0;
    for (int i = 1; i < n; ++i) {
        if (fromEnd ? t[i] <= t[low] : t[i] < t[low])
            low = i;
        if (fromEnd ? t[i] >= t[high] : t[i] > t[high])
            high = i;
    }
    turns[0] = low;
    turns[1] = high;
    turns[2] = pieces;
    pieceCount(t, n, tolerance, turns + 3);
}

// The turns of n values in a block of their own (pieces as pieceCount finds
// them with tolerance); null where they never turn (then *ok stays true) or
// without memory.
std::int32_t* allocTurns(const double* t, int n, bool* ok, double tolerance = 0.0)
{
    const int pieces = pieceCount(t, n, tolerance);
    if (pieces == 1)
        return nullptr;
    auto* turns = static_cast<std::int32_t*>(nxoAllocPtr((pieces + 4) * sizeof(std::int32_t)));
    if (turns == nullptr)
        *ok = false;
    else
        findTurns(t, n, pieces, turns, tolerance);
    return turns;
}

// Where segment i of a table, from a to b, reaches y (which lies between
// them), as an index; a level one at its start. (nxoLerp gives y itself for
// steps under 1.2e-7, which is no index.)
double indexWithin(double a, double b, int i, double y)
{
    return a == b ? i : i + (y - a) / (b - a);
}

// The inverse of values at i / (n - 1) that turn, as an index: a value they
// reach in the last segment that holds it where they end at or above their
// start, else in the first (LittleCMS's reverse curve too, but for ends
// that are equal, where it takes the first); a value beyond their range at
// its nearest extreme; not a number at 0. Each piece whose ends hold the
// value is searched by halving, which lands on a segment that holds it: in a
// piece whose noise wiggles (pieceCount) one of those its wiggles make, not
// always the last or first; a value those reach past every piece's ends
// goes to the nearest extreme, within the noise.
// Segment step (or -1) spans a step of the curve: it holds only what no
// other segment holds (what the curve steps over).
double turningIndex(const double* t, const std::int32_t* turns, double y, int step)
{
    int over = -1;
    const int pieces = turns[2];
    const std::int32_t* bounds = turns + 3;
    const bool fromEnd = !(t[bounds[pieces]] < t[0]);
    for (int k = 0; k < pieces; ++k) {
        const int j = fromEnd ? pieces - 1 - k : k;
        int lo = bounds[j];
        int hi = bounds[j + 1] - 1;
        // The piece as rising values: every value negated where it falls.
        const double sign = t[bounds[j + 1]] < t[lo] ? -1.0 : 1.0;
        if (!(sign * t[lo] <= sign * y && sign * y <= sign * t[hi + 1]))
            continue;
        // Of its segments lo..hi, the last that starts at or below y, or the
        // first that ends at or above it.
        while (lo < hi) {
            if (fromEnd) {
                const int mid = lo + (hi - lo + 1) / 2;
                if (sign * t[mid] <= sign * y)
                    lo = mid;
                else
                    hi = mid - 1;
            } else {
                const int mid = lo + (hi - lo) / 2;
                if (sign * t[mid + 1] >= sign * y)
                    hi = mid;
                else
                    lo = mid + 1;
            }
        }
        if (lo == step && sign * t[lo] < sign * y && sign * y < sign * t[lo + 1]) {
            over = lo;
            continue;
        }
        return indexWithin(t[lo], t[lo + 1], lo, y);
    }
    if (over >= 0)
        return indexWithin(t[over], t[over + 1], over, y);
    if (std::isnan(y))
        return 0;
    // Beyond their range, or what only a noisy piece's wiggles reach past
    // the ends of every piece: its nearest extreme.
    return y - t[turns[0]] < t[turns[1]] - y ? turns[0] : turns[1];
}

// Of a parametric channel 0's inverse samples, the segment that spans its
// step (the first whose end lies at or beyond d, where the function's
// pieces meet); -1 where it does not step.
int stepSegment(const NxoCurveSet* set)
{
    if (!nxoParametricCurveSteps(set->parametricType - 1, set->values))
        return -1;
    int i = 0;
    while ((i + 1) / double(inverseSampleCount - 1) < set->values[4])
        ++i;
    return i;
}

} // namespace

NxoErr nxoLoadCurveSet(const std::uint8_t* data, std::uint32_t size, int channels, NxoCurveSet* set)
{
    if (set == nullptr || data == nullptr)
        return nxoErrBadArgument;
    if (set->present == 0)
        return nxoNoErr;
    if (channels < 0 || channels > nxoMaxCurveChannels)
        return nxoErrUnexpectedTagType;
    Element elements[nxoMaxCurveChannels] = {};
    std::uint32_t type = 0;
    const NxoErr err = scanElements(data, size, channels, elements, &type);
    if (err != nxoNoErr)
        return err;
    for (int c = 0; c < channels; ++c)
        set->counts[c] = static_cast<std::uint16_t>(elements[c].count);
    set->values = allocValues(set, channels);
    if (set->values == nullptr)
        return nxoErrNoMemory;
    double* v = set->values;
    bool differs = false;
    for (int c = 0; c < channels; ++c) {
        const Element& e = elements[c];
        if (type == para) {
            set->parametricType = e.functionType + 1;
            for (std::uint32_t k = 0; k < e.count; ++k)
                *v++ = nxoS15Fixed16ToDouble(static_cast<std::int32_t>(nxoPeek32(data, e.start + 12 + 4 * k)));
            continue;
        }
        set->parametricType = 0;
        if (e.count == 1) {
            const std::uint16_t word = nxoPeek16(data, e.start + 12);
            *v++ = nxoU8Fixed8ToDouble(word);
            differs = differs || word != 0;
            continue;
        }
        for (std::uint32_t l = 0; l < e.count; ++l) {
            const std::uint16_t word = nxoPeek16(data, e.start + 12 + 2 * l);
            *v++ = word / 65535.0;
            differs = differs || word != static_cast<std::uint32_t>(l * 65535ull / (e.count - 1));
        }
    }
    if (type == curv) {
        set->present = differs ? 1 : 0;
        bool ok = true;
        set->turns = channels > 0 && set->counts[0] > 1
                         ? allocTurns(set->values, set->counts[0], &ok, noiseTolerance(set->values, set->counts[0]))
                         : nullptr;
        if (!ok)
            return nxoErrNoMemory;
    }
    if (type == para && channels > 0) {
        set->inverseSamples = static_cast<double*>(nxoAllocPtr(inverseSampleCount * sizeof(double) + inverseSlices));
        if (set->inverseSamples == nullptr)
            return nxoErrNoMemory;
        sampleForInverse(set, set->inverseSamples);
        set->inverseRising = std::is_sorted(set->inverseSamples, set->inverseSamples + inverseSampleCount) ? 1 : 0;
        bool ok = true;
        set->turns = allocTurns(set->inverseSamples, inverseSampleCount, &ok);
        if (!ok)
            return nxoErrNoMemory;
        if (set->inverseRising)
            indexSlices(set->inverseSamples);
    }
    return nxoNoErr;
}

namespace {

template <typename Profile>
NxoErr loadCurveTag(Profile* profile, std::uint32_t signature, NxoCurveSet* set,
                    std::uint8_t* (*tagData)(Profile*, std::uint32_t),
                    std::uint32_t (*tagSize)(const Profile*, std::uint32_t))
{
    if (set == nullptr)
        return nxoErrBadArgument;
    const std::uint8_t* data = tagData(profile, signature);
    if (data == nullptr)
        return nxoErrBadArgument;
    set->present = 1;
    return nxoLoadCurveSet(data, tagSize(profile, signature), 1, set);
}

// The curves of a lookup-table tag, entry by entry: sample(at) reads entry
// at, whose full scale is full; identity(k, n) is entry k of n of a curve
// that changes nothing. The set is present when any entry differs from it.
template <typename Sample, typename Identity>
NxoErr loadTableCurves(int channels, NxoCurveSet* set, double full, Sample sample, Identity identity)
{
    set->values = allocValues(set, channels);
    if (set->values == nullptr)
        return nxoErrNoMemory;
    std::size_t at = 0;
    bool differs = false;
    for (int c = 0; c < channels; ++c) {
        const std::uint32_t n = set->counts[c];
        for (std::uint32_t k = 0; k < n; ++k, ++at) {
            const std::uint32_t entry = sample(at);
            set->values[at] = entry / full;
            differs = differs || entry != identity(k, n);
        }
    }
    set->present = differs ? 1 : 0;
    return nxoNoErr;
}

} // namespace

NxoErr nxoLoadCurveTag(NxoProfile* profile, std::uint32_t signature, NxoCurveSet* set)
{
    return loadCurveTag(profile, signature, set, nxoProfileTagData, nxoProfileTagSize);
}

NxoErr nxoLoadCurveTagW(NxoProfileW* profile, std::uint32_t signature, NxoCurveSet* set)
{
    return loadCurveTag(profile, signature, set, nxoProfileTagDataW, nxoProfileTagSizeW);
}

NxoErr nxoLoadLut8Curves(const std::uint8_t* tables, int channels, NxoCurveSet* set)
{
    return loadTableCurves(
        channels, set, 255.0, [&](std::size_t at) { return tables[at]; },
        [](std::uint32_t k, std::uint32_t) { return std::uint64_t{k}; });
}

NxoErr nxoLoadLut16Curves(const std::uint8_t* tables, int channels, NxoCurveSet* set)
{
    return loadTableCurves(
        channels, set, 65535.0, [&](std::size_t at) { return nxoPeek16(tables, static_cast<std::uint32_t>(2 * at)); },
        [](std::uint32_t k, std::uint32_t n) { return n == 1 ? k * 65535ull : k * 65535ull / (n - 1); });
}

void nxoFreeCurveSet(NxoCurveSet* set)
{
    if (set == nullptr)
        return;
    nxoFreePtr(set->values);
    nxoFreePtr(set->inverseSamples);
    nxoFreePtr(set->turns);
    std::memset(set, 0, sizeof *set);
}

NxoErr nxoEvalParametricCurve(int functionType, const double* p, double x, double* y)
{
    x = nxoClipToUnit(x);
    double v = 0.0;
    switch (functionType) {
    case 0:
        v = powOrZero(x, p[0]);
        break;
    case 1:
        v = p[1] != 0.0 && x >= -p[2] / p[1] ? powOrZero(p[1] * x + p[2], p[0]) : 0.0;
        break;
    case 2:
        v = p[1] != 0.0 && x >= -p[2] / p[1] ? powOrZero(p[1] * x + p[2], p[0]) + p[3] : p[3];
        break;
    case 3:
        v = x >= p[4] ? powOrZero(p[1] * x + p[2], p[0]) : p[3] * x;
        break;
    case 4:
        v = x >= p[4] ? powOrZero(p[1] * x + p[2], p[0]) + p[5] : p[3] * x + p[6];
        break;
    default:
        v = x;
        break;
    }
    *y = nxoClipToUnit(v);
    return nxoNoErr;
}

bool nxoParametricCurveSteps(int functionType, const double* params)
{
    if (functionType != 3 && functionType != 4)
        return false;
    const double d = params[4];
    if (!(d > 0.0 && d <= 1.0))
        return false;
    double below = 0.0;
    double at = 0.0;
    nxoEvalParametricCurve(functionType, params, std::nextafter(d, 0.0), &below);
    nxoEvalParametricCurve(functionType, params, d, &at);
    return std::abs(at - below) > 1.0 / 65535.0;
}

NxoErr nxoInterpolateTable(const double* t, int n, double x, double* y)
{
    x = nxoClipToUnit(x);
    const double p = (n - 1) * x;
    int i = static_cast<int>(p);
    if (i > n - 2)
        i = n - 2;
    *y = nxoLerp(i, t[i], i + 1, t[i + 1], p);
    return nxoNoErr;
}

NxoErr nxoInvertSampledCurve(const double* t, int n, double y, double* x)
{
    // Searched as its mirror image (every value negated, which rises) where
    // it falls; the sign changes no bits.
    const double sign = directionOf(t[0], t[n - 1]);
    if (sign * t[0] >= sign * y) {
        *x = 0.0;
        return nxoNoErr;
    }
    if (sign * y >= sign * t[n - 1]) {
        *x = 1.0;
        return nxoNoErr;
    }
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (sign * t[mid] <= sign * y)
            lo = mid;
        else
            hi = mid;
    }
    *x = indexWithin(t[lo], t[lo + 1], lo, y) / (n - 1);
    return nxoNoErr;
}

NxoErr nxoEvalCurve(const NxoCurveSet* set, double x, double* y)
{
    *y = evalChannel(set, set->values, set->counts[0], x);
    return nxoNoErr;
}

NxoErr nxoEvalCurveSetChannel(const NxoCurveSet* set, const double* first, int count, double x, double* y)
{
    *y = evalChannel(set, first, count, x);
    return nxoNoErr;
}

NxoErr nxoEvalCurveInverse(const NxoCurveSet* set, double y, double* x)
{
    if (set->parametricType > 0) {
        double sampled[inverseSampleCount];
        std::int32_t turned[inverseSampleCount + 3]; // at most 99 pieces
        const double* s = set->inverseSamples;
        const std::int32_t* turns = set->turns;
        if (s == nullptr) {
            sampleForInverse(set, sampled);
            s = sampled;
            const int pieces = pieceCount(s, inverseSampleCount);
            if (pieces > 1)
                findTurns(s, inverseSampleCount, pieces, turned);
            turns = pieces > 1 ? turned : nullptr;
        }
        if (turns != nullptr) {
            *x = turningIndex(s, turns, y, stepSegment(set)) / 99.0;
            return nxoNoErr;
        }
        // A falling curve as its mirror image, as for sampled curves.
        const double sign = directionOf(s[0], s[inverseSampleCount - 1]);
        *x = 0.0;
        if (!(sign * y >= sign * s[0])) // before the curve's start, or not a number
            return nxoNoErr;
        if (sign * y > sign * s[99]) {
            *x = 1.0;
            return nxoNoErr;
        }
        // The first i with s[i] <= y <= s[i + 1]: on rising samples the
        // first with s[i + 1] >= y, looked for from the start of y's slice
        // (one step back when rounding put y in the next slice).
        int i = 0;
        if (set->inverseRising) {
            i = sliceStarts(s)[sliceOf(s, y)];
            while (i > 0 && s[i] >= y)
                --i;
            while (i < inverseSampleCount - 2 && s[i + 1] < y)
                ++i;
        }
        for (; i < inverseSampleCount - 1; ++i) {
            if (sign * s[i] <= sign * y && sign * y <= sign * s[i + 1]) {
                *x = indexWithin(s[i], s[i + 1], i, y) / 99.0;
                return nxoNoErr;
            }
        }
        return nxoNoErr;
    }
    const int n = set->counts[0];
    const double* t = set->values;
    switch (n) {
    case 0:
        *x = y;
        break;
    case 1:
        *x = t[0] == 0.0 ? 1.0 : std::pow(std::max(y, 0.0), 1.0 / t[0]);
        break;
    default:
        if (set->turns != nullptr)
            *x = turningIndex(t, set->turns, y, -1) / (n - 1);
        else
            nxoInvertSampledCurve(t, n, y, x);
        break;
    }
    return nxoNoErr;
}
