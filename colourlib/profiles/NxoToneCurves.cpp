#include "foundation/numerics/NxoUnitClip.h"
#include "profiles/NxoToneCurves.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoFixed.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

// 1 for a curve from first to last that rises (or keeps level), -1 for one
// that ends below its start: an inverse searches -y among the negated
// values of a falling one.
double directionOf(double first, double last)
{
    return last < first ? -1.0 : 1.0;
}

// Whether values turn at i - 1: whether their step to i goes against
// direction, the way of their last step that was not level (0 before any),
// which it then updates.
bool turnsBefore(const double* t, int i, int* direction)
{
    const int step = t[i] > t[i - 1] ? 1 : (t[i] < t[i - 1] ? -1 : 0);
    const bool turns = step != 0 && *direction != 0 && step != *direction;
    *direction = step != 0 ? step : *direction;
    return turns;
}

// The monotone pieces of n values: how many (1 where they never turn), and
// where bounds is not null the count + 1 indices that bound them.
int pieceCount(const double* t, int n, std::int32_t* bounds = nullptr)
{
    int pieces = 1;
    int direction = 0;
    if (bounds != nullptr)
        bounds[0] = 0;
    for (int i = 1; i < n; ++i) {
        if (!turnsBefore(t, i, &direction))
            continue;
        if (bounds != nullptr)
            bounds[pieces] = i - 1;
        ++pieces;
    }
    if (bounds != nullptr)
        bounds[pieces] = n - 1;
    return pieces;
}

// Whether the inverse of n values prefers, of several segments that hold a
// value, the last (where they end at or above their start) or the first.
bool fromEnd(const double* t, int n)
{
    return !(t[n - 1] < t[0]);
}

// The records of n values seen from the end the inverse prefers: the
// indices, nearest that end first, of the values that lie strictly below
// (below true) or above every value between them and that end. Their
// values fall (below) or rise as they go, so the one that first reaches a
// value is found by halving; returns how many were written to records.
int findRecords(const double* t, int n, bool below, std::int32_t* records)
{
    const bool last = fromEnd(t, n);
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const int i = last ? n - 1 - k : k;
        if (count == 0 || (below ? t[i] < t[records[count - 1]] : t[i] > t[records[count - 1]]))
            records[count++] = i;
    }
    return count;
}

// A block of a table's turns (NxoCurveSet::turns) read as its parts: the
// count m of its monotone pieces, at [0]; the m + 1 indices that bound
// them; the counts of its records below and above (findRecords); those
// records, below first. The last record of each kind is the table's least
// (greatest) value, of several alike the one nearest the end preferred.
struct TableTurns {
    int pieces;
    const std::int32_t* bounds;
    const std::int32_t* below;
    int belowCount;
    const std::int32_t* above;
    int aboveCount;
};

TableTurns partsOf(const std::int32_t* turns)
{
    const int m = turns[0];
    const std::int32_t* below = turns + m + 4;
    return {m, turns + 1, below, turns[m + 2], below + turns[m + 2], turns[m + 3]};
}

// The turns of a table of n values in a block of their own (TableTurns);
// null where they never turn (then *ok stays true) or without memory.
std::int32_t* allocTurns(const double* t, int n, bool* ok)
{
    const int pieces = pieceCount(t, n);
    if (pieces == 1)
        return nullptr;
    std::vector<std::int32_t> records(2 * static_cast<std::size_t>(n));
    const int below = findRecords(t, n, true, records.data());
    const int above = findRecords(t, n, false, records.data() + below);
    const std::size_t size = static_cast<std::size_t>(pieces) + 4 + static_cast<std::size_t>(below + above);
    auto* turns = static_cast<std::int32_t*>(nxoAllocPtr(size * sizeof(std::int32_t)));
    if (turns == nullptr) {
        *ok = false;
        return nullptr;
    }
    turns[0] = pieces;
    pieceCount(t, n, turns + 1);
    turns[pieces + 2] = below;
    turns[pieces + 3] = above;
    std::copy(records.begin(), records.begin() + below + above, turns + pieces + 4);
    return turns;
}

// The values, in order and once each.
std::vector<double> inOrder(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Where segment i of a table, from a to b, reaches y (which lies between
// them), as an index; a level one at its start. (nxoLerp gives y itself for
// steps under 1.2e-7, which is no index.)
double indexWithin(double a, double b, int i, double y)
{
    return a == b ? i : i + (y - a) / (b - a);
}

// Of count records (findRecords), the first whose value lies at or below
// y (below) or at or above it; count where none does.
int firstReaching(const double* t, const std::int32_t* records, int count, bool below, double y)
{
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (below ? t[records[mid]] <= y : t[records[mid]] >= y)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The inverse of n values at i / (n - 1) that turn, as an index, as
// LittleCMS's reverse curve picks it: a value they reach in the last
// segment that holds it where they end at or above their start, else in the
// first; a value beyond their range at its nearest extreme; not a number at
// 0. The segment is the one beside the first record, from that end, that
// reaches the value: every value between that record and the end lies
// beyond y, so none of those segments holds it.
double turningIndex(const double* t, int n, const std::int32_t* turns, double y)
{
    if (std::isnan(y))
        return 0;
    const bool last = fromEnd(t, n);
    const int end = last ? n - 1 : 0;
    const TableTurns parts = partsOf(turns);
    const bool down = y <= t[end];
    const std::int32_t* records = down ? parts.below : parts.above;
    const int count = down ? parts.belowCount : parts.aboveCount;
    const int m = firstReaching(t, records, count, down, y);
    // Beyond every value: the extreme.
    if (m == count)
        return records[count - 1];
    const int i = records[m];
    if (i == end)
        return end;
    return last ? indexWithin(t[i], t[i + 1], i, y) : indexWithin(t[i - 1], t[i], i - 1, y);
}

} // namespace

struct NxoParametricPieces {
    enum class Kind : std::int32_t {
        level,
        line,
        power
    };
    // One piece over x0..x1, on which the curve keeps level, or follows a
    // line a x + e or a power (a x + b)^g + e (0 where a x + b is not above
    // 0), clipped to 0..1; at x1 its value as a limit where a piece follows.
    struct Piece {
        Kind kind;
        double a, b, g, e;
        double x0, x1;
        double v0, v1;
        // Whether the curve steps (jumps, beyond its rounding) at x0, at x1;
        // whether x1 belongs to the next piece.
        bool stepBefore, stepAfter, openEnd;
    };
    // A line below d and a power from d on, split where its base reaches 0.
    Piece pieces[3];
    int count;
    // Whether the curve rises in one place (or step) and falls in another;
    // whether it steps or clips anywhere (where an 8-bit pixel's byte may
    // lie across from its word).
    bool turns;
    bool edges;
};

namespace {

using Piece = NxoParametricPieces::Piece;
using Kind = NxoParametricPieces::Kind;

double pieceValue(const Piece& p, double x)
{
    switch (p.kind) {
    case Kind::level:
        return p.v0;
    case Kind::line:
        return nxoClipToUnit(p.a * x + p.e);
    case Kind::power:
        break;
    }
    return nxoClipToUnit(powOrZero(p.a * x + p.b, p.g) + p.e);
}

// Where a piece's line or power (unclipped) lies at x: -1 below 0, 1
// above 1 (the curve clips there), else 0.
int clipAt(const Piece& p, double x)
{
    if (p.kind == Kind::level)
        return 0;
    const double v = p.kind == Kind::line ? p.a * x + p.e : powOrZero(p.a * x + p.b, p.g) + p.e;
    return v < 0.0 ? -1 : (v > 1.0 ? 1 : 0);
}

// Adds the piece from x0 to x1 (none where that is empty), as two where
// the base of a power reaches 0 between them: each then is monotone.
void addPiece(NxoParametricPieces* ps, Piece p)
{
    if (!(p.x0 <= p.x1))
        return;
    const double zero = p.a != 0.0 ? -p.b / p.a : HUGE_VAL;
    if (p.kind == Kind::power && p.x0 < zero && zero < p.x1) {
        Piece before = p;
        before.x1 = zero;
        addPiece(ps, before);
        p.x0 = zero;
    }
    p.v0 = pieceValue(p, p.x0);
    p.v1 = pieceValue(p, p.x1);
    if (p.v0 == p.v1)
        p.kind = Kind::level;
    p.stepBefore = p.stepAfter = p.openEnd = false;
    ps->pieces[ps->count++] = p;
}

// The pieces of a function of ICC type 0..4 (nxoEvalParametricCurve) on 0..1,
// the steps between them and whether it turns.
void findPieces(int functionType, const double* p, NxoParametricPieces* ps)
{
    ps->count = 0;
    const auto power = [](double a, double b, double g, double e, double x0, double x1) {
        return Piece{Kind::power, a, b, g, e, x0, x1, 0.0, 0.0, false, false, false};
    };
    switch (functionType) {
    case 0:
        addPiece(ps, power(1.0, 0.0, p[0], 0.0, 0.0, 1.0));
        break;
    case 1:
    case 2: {
        // Level below -b / a; where a is not above 0, everywhere.
        const double e = functionType == 2 ? p[3] : 0.0;
        addPiece(ps, p[1] > 0.0 ? power(p[1], p[2], p[0], e, 0.0, 1.0) : power(0.0, 0.0, 1.0, e, 0.0, 1.0));
        break;
    }
    default: {
        const double d = std::clamp(p[4], 0.0, 1.0);
        const double f = functionType == 4 ? p[6] : 0.0;
        if (p[4] > 0.0)
            addPiece(ps,
                     Piece{Kind::line, p[3], 0.0, 1.0, f, 0.0, p[4] > 1.0 ? 1.0 : d, 0.0, 0.0, false, false, false});
        if (p[4] <= 1.0)
            addPiece(ps, power(p[1], p[2], p[0], functionType == 4 ? p[5] : 0.0, d, 1.0));
        break;
    }
    }
    const bool steps = nxoParametricCurveSteps(functionType, p);
    bool rises = false;
    bool falls = false;
    ps->edges = false;
    for (int k = 0; k < ps->count; ++k) {
        Piece& piece = ps->pieces[k];
        rises = rises || piece.v1 > piece.v0;
        falls = falls || piece.v1 < piece.v0;
        // A monotone piece leaves 0..1, if anywhere, at an end.
        ps->edges = ps->edges || clipAt(piece, piece.x0) != 0 || clipAt(piece, piece.x1) != 0;
        if (k == 0)
            continue;
        Piece& last = ps->pieces[k - 1];
        // Pieces meet at d as the function's own step says, elsewhere by
        // their values.
        const bool atD = functionType >= 3 && piece.x0 == p[4];
        const bool jump = std::abs(piece.v0 - last.v1) > 1.0 / 65535.0 && (!atD || steps);
        last.stepAfter = piece.stepBefore = jump;
        last.openEnd = true;
        rises = rises || (jump && piece.v0 > last.v1);
        falls = falls || (jump && piece.v0 < last.v1);
        ps->edges = ps->edges || jump;
    }
    ps->turns = rises && falls;
}

// Where a monotone piece comes nearest to y, in closed form: where its
// line or power (unclipped) takes y's nearest value within the piece, so
// that a reader that does not clip the curve finds that value there too;
// a level piece at its start.
double solveIn(const Piece& p, double y)
{
    if (p.kind == Kind::level)
        return p.x0;
    const double v = std::clamp(y, std::min(p.v0, p.v1), std::max(p.v0, p.v1));
    const double x = p.kind == Kind::line ? (v - p.e) / p.a : (std::pow(v - p.e, 1.0 / p.g) - p.b) / p.a;
    const double end = p.openEnd ? std::max(std::nextafter(p.x1, 0.0), p.x0) : p.x1;
    return std::isnan(x) ? p.x0 : std::clamp(x, p.x0, end);
}

// Whether x, its words as a stage takes it (rounded, or cut either way)
// and the high byte of its rounded word (as an 8-bit pixel takes it) lie on
// its piece where the curve steps at the piece's ends.
bool staysBesideSteps(const Piece& p, double x)
{
    if (!p.stepBefore && !p.stepAfter)
        return true;
    const double at = x * 65535.0;
    const double byte = (nxoQuantize16(x, 0.0, 1.0) >> 8) * 257.0;
    return !(p.stepBefore && std::min(std::floor(at), byte) < p.x0 * 65535.0)
           && !(p.stepAfter && std::max(std::ceil(at), byte) >= p.x1 * 65535.0);
}

// x, or where its words would cross a step at its piece's ends, a quarter
// word inside the nearest word on the piece (which every way of taking it
// to a word keeps on the piece).
double wordInside(const Piece& p, double x)
{
    if (p.stepBefore && std::floor(x * 65535.0) < p.x0 * 65535.0)
        return std::min((std::ceil(p.x0 * 65535.0) + 0.25) / 65535.0, 1.0);
    if (p.stepAfter && std::ceil(x * 65535.0) >= p.x1 * 65535.0)
        return std::max((std::ceil(p.x1 * 65535.0) - 1.25) / 65535.0, 0.0);
    return x;
}

// Whether the word x rounds to surely gives the value nearest to y of the
// two words about x, y a value that piece p reaches at x: where the piece,
// unclipped, stays within 0..1 for two words' slope either side of y and
// bends less within a word (a power: its second derivative over 8 against
// its first, in words) than half x's distance from the middle between the
// two words.
bool roundsToNearest(const Piece& p, double x, double y, double fromMiddle)
{
    if (p.kind == Kind::level)
        return true;
    const double base = p.a * x + p.b;
    if (p.kind == Kind::power && !(base > 0.0))
        return false;
    const double slope = p.kind == Kind::line ? p.a : p.g * p.a * (y - p.e) / base;
    const double reach = 2.0 * std::abs(slope) / 65535.0;
    const bool unclipped = y - reach > 0.0 && y + reach < 1.0;
    return unclipped && (p.kind == Kind::line || fromMiddle * 8.0 * 65535.0 * base > 2.0 * std::abs((p.g - 1.0) * p.a));
}

// x (on piece p), or where the curve's value at the word on x's other side
// (of the two words about it) lies nearer to y than at the word x rounds
// to, a quarter word from that word towards x.
double nearestWord(int functionType, const double* params, const Piece& p, double x, double y)
{
    // x lies in 0..1: its word as nxoQuantize16 rounds it.
    const double at = x * 65535.0;
    const double rounded = std::floor(at + 0.5);
    const double other = at < rounded ? rounded - 1.0 : rounded + 1.0;
    const bool reached = y >= std::min(p.v0, p.v1) && y <= std::max(p.v0, p.v1);
    if (other < 0.0 || other > 65535.0 || (reached && roundsToNearest(p, x, y, 0.5 - std::abs(at - rounded))))
        return x;
    double there = 0.0;
    double here = 0.0;
    nxoEvalParametricCurve(functionType, params, rounded / 65535.0, &here);
    nxoEvalParametricCurve(functionType, params, other / 65535.0, &there);
    return std::abs(there - y) < std::abs(here - y) ? (other + (other < at ? 0.25 : -0.25)) / 65535.0 : x;
}

// A parametric channel 0's pieces: those found when it was loaded, else
// found now into `found`.
const NxoParametricPieces& piecesOf(const NxoCurveSet* set, NxoParametricPieces* found)
{
    if (set->inversePieces != nullptr)
        return *set->inversePieces;
    findPieces(set->parametricType - 1, set->values, found);
    return *found;
}

// The inverse of a parametric curve by its pieces (nxoEvalCurveInverse):
// of the pieces that reach y, the first whose input stays beside the
// steps, else the first (as LittleCMS's inverse of a function of type 4
// takes the line below d for a value the line reaches); where none does,
// the first that comes nearest. *from is the piece of the input.
double invertPieces(const NxoParametricPieces& ps, double y, const Piece** from)
{
    *from = &ps.pieces[0];
    if (std::isnan(y))
        return 0.0;
    const Piece* reaching = nullptr;
    double reached = 0.0;
    const Piece* nearest = nullptr;
    double nearestMiss = HUGE_VAL;
    for (int k = 0; k < ps.count; ++k) {
        const Piece& p = ps.pieces[k];
        const double lo = std::min(p.v0, p.v1);
        const double hi = std::max(p.v0, p.v1);
        const double miss = y < lo ? lo - y : y - hi;
        if (miss > 0.0) {
            if (nearest == nullptr || miss < nearestMiss) {
                nearest = &p;
                nearestMiss = miss;
            }
            continue;
        }
        const double x = solveIn(p, y);
        *from = &p;
        if (staysBesideSteps(p, x))
            return x;
        if (reaching == nullptr) {
            reaching = &p;
            reached = x;
        }
    }
    *from = reaching != nullptr ? reaching : nearest;
    return reaching != nullptr ? wordInside(*reaching, reached) : wordInside(*nearest, solveIn(*nearest, y));
}

// The piece that holds input x.
int pieceAt(const NxoParametricPieces& ps, double x)
{
    int k = 0;
    while (k + 1 < ps.count && (x > ps.pieces[k].x1 || (x == ps.pieces[k].x1 && ps.pieces[k].openEnd)))
        ++k;
    return k;
}

// Whether the curve runs from input u to input x without a step or a clip.
bool continuousBetween(const NxoParametricPieces& ps, double u, double x)
{
    const int i = pieceAt(ps, u);
    const int j = pieceAt(ps, x);
    for (int k = std::min(i, j); k < std::max(i, j); ++k)
        if (ps.pieces[k].stepAfter)
            return false;
    return clipAt(ps.pieces[i], u) == clipAt(ps.pieces[j], x);
}

// The input of y's byte, x being its input for words: the high byte b of
// x's word, unless the curve steps or clips between that word and the word
// of b or of a byte beside it (byte * 257, as an 8-bit pixel reads it).
// There the byte of those three whose word gives the value nearest y (of
// equally near ones b, then the lower), at its word.
double byteInput(int functionType, const double* params, const NxoParametricPieces& ps, double x, double y)
{
    if (!ps.edges)
        return x;
    const int word = nxoQuantize16(x, 0.0, 1.0);
    const int b = word >> 8;
    bool across = false;
    for (int c = std::max(b - 1, 0); c <= std::min(b + 1, 255); ++c)
        across = across || !continuousBetween(ps, c * 257 / 65535.0, word / 65535.0);
    if (!across)
        return x;
    int best = b;
    double bestMiss = HUGE_VAL;
    for (const int c : {b, b - 1, b + 1}) {
        if (c < 0 || c > 255)
            continue;
        double v = 0.0;
        nxoEvalParametricCurve(functionType, params, c * 257 / 65535.0, &v);
        if (std::abs(v - y) < bestMiss) {
            best = c;
            bestMiss = std::abs(v - y);
        }
    }
    return best == b ? x : best * 257 / 65535.0;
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
        set->turns = channels > 0 && set->counts[0] > 1 ? allocTurns(set->values, set->counts[0], &ok) : nullptr;
        if (!ok)
            return nxoErrNoMemory;
    }
    if (type == para && channels > 0) {
        set->inversePieces = static_cast<NxoParametricPieces*>(nxoAllocPtr(sizeof(NxoParametricPieces)));
        if (set->inversePieces == nullptr)
            return nxoErrNoMemory;
        findPieces(set->parametricType - 1, set->values, set->inversePieces);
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
    nxoFreePtr(set->inversePieces);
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

namespace {

// How far the power piece of a function of type 3 or 4 lies above its line
// at d, unclipped.
double piecesApart(int functionType, const double* p)
{
    const double e = functionType == 4 ? p[5] : 0.0;
    const double f = functionType == 4 ? p[6] : 0.0;
    return powOrZero(p[1] * p[4] + p[2], p[0]) + e - (p[3] * p[4] + f);
}

} // namespace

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
    const double step = std::abs(at - below);
    if (step <= 1.0 / 65535.0)
        return false;
    // What a thousandth of each parameter moves the pieces apart or together.
    double p[7];
    const int count = nxoParaParamCount(functionType);
    std::copy(params, params + count, p);
    const double apart = piecesApart(functionType, p);
    double rounding = 0.0;
    for (int k = 0; k < count; ++k) {
        const double kept = p[k];
        p[k] = kept * 1.001;
        rounding += std::abs(piecesApart(functionType, p) - apart);
        p[k] = kept;
    }
    return step > rounding;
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
        NxoParametricPieces found;
        const Piece* piece = nullptr;
        const double solved = invertPieces(piecesOf(set, &found), y, &piece);
        *x = nearestWord(set->parametricType - 1, set->values, *piece, solved, y);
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
            *x = turningIndex(t, n, set->turns, y) / (n - 1);
        else
            nxoInvertSampledCurve(t, n, y, x);
        break;
    }
    return nxoNoErr;
}

NxoErr nxoEvalCurveInverseByte(const NxoCurveSet* set, double y, double* x)
{
    const NxoErr err = nxoEvalCurveInverse(set, y, x);
    if (err == nxoNoErr && set->parametricType > 0) {
        NxoParametricPieces found;
        *x = byteInput(set->parametricType - 1, set->values, piecesOf(set, &found), *x, y);
    }
    return err;
}

bool nxoInverseBytesBesideEdges(const NxoCurveSet* set)
{
    NxoParametricPieces found;
    return set->parametricType > 0 && piecesOf(set, &found).edges;
}

bool nxoCurveTurns(const NxoCurveSet* set)
{
    if (set->parametricType == 0)
        return set->turns != nullptr;
    NxoParametricPieces found;
    return piecesOf(set, &found).turns;
}

std::vector<double> nxoTableInverseJumps(const NxoCurveSet* set)
{
    std::vector<double> values;
    if (set->parametricType != 0 || set->turns == nullptr)
        return values;
    const double* t = set->values;
    const TableTurns parts = partsOf(set->turns);
    const auto leaps = [&](const std::int32_t* records, int count) {
        // Between the values of two records side by side the inverse
        // follows one segment after another; across records apart it leaps
        // over the entries between them.
        for (int m = 1; m < count; ++m)
            if (std::abs(records[m] - records[m - 1]) > 1)
                values.push_back(t[records[m - 1]]);
    };
    leaps(parts.below, parts.belowCount);
    leaps(parts.above, parts.aboveCount);
    // Where the records below give way to those above.
    values.push_back(t[fromEnd(t, set->counts[0]) ? set->counts[0] - 1 : 0]);
    return inOrder(std::move(values));
}

std::vector<double> nxoTablePieceChanges(const NxoCurveSet* set)
{
    std::vector<double> values;
    if (set->parametricType != 0 || set->turns == nullptr)
        return values;
    const TableTurns parts = partsOf(set->turns);
    for (int j = 0; j <= parts.pieces; ++j)
        values.push_back(set->values[parts.bounds[j]]);
    return inOrder(std::move(values));
}

bool nxoTableWithinNoise(const NxoCurveSet* set)
{
    if (set->parametricType != 0 || set->counts[0] < 2)
        return true;
    const double* t = set->values;
    const int n = set->counts[0];
    const auto [low, high] = std::minmax_element(t, t + n);
    const double tolerance = std::max(1.5 / 65535.0, 0.01 * (*high - *low));
    // The way of the first value that leaves the first by more than the
    // tolerance, else of the ends.
    int first = 1;
    while (first < n && !(std::abs(t[first] - t[0]) > tolerance))
        ++first;
    const double sign = first < n ? directionOf(t[0], t[first]) : directionOf(t[0], t[n - 1]);
    double extreme = sign * t[0];
    for (int i = 1; i < n; ++i) {
        if (extreme - sign * t[i] > tolerance)
            return false;
        extreme = std::max(extreme, sign * t[i]);
    }
    return true;
}
