#include "profiles/NxoMatrixShaperRun.h"

#include "profiles/NxoChainRun.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoPerceptualBlack.h"
#include "profiles/NxoPixelEncodings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
constexpr double d50[3] = {96.42, 100.0, 82.49};
// The inverse stage reads XYZ words at the engine's XYZ scale.
constexpr double xyzUnitsPerWord = 3.0517586022735946e-05;

void multiply(const double* m, const double* x, double* y)
{
    for (int i = 0; i < 3; ++i)
        y[i] = m[3 * i] * x[0] + m[3 * i + 1] * x[1] + m[3 * i + 2] * x[2];
}

bool isPerceptual(int intent)
{
    return intent == 0;
}

bool isAbsolute(int intent)
{
    return intent == 3;
}

// The full scale of the engine's XYZ words (0 to 100 scale).
double xyzFull()
{
    const std::uint16_t top[3] = {65535, 65535, 65535};
    double v[3];
    nxoDecodeEngineColor16(xyz, top, v);
    return v[1];
}

bool within(const double* v, double hi)
{
    return std::all_of(v, v + 3, [hi](double x) { return x >= 0.0 && x <= hi; });
}

// Linear source RGB to linear destination RGB as the two stages take it,
// without their roundings; false where a clamp between them would act.
bool chain(const NxoMatrixTrcRecord& source, const NxoMatrixTrcRecord& destination, const NxoMatrixShaperSteps& s,
           const double* rgb, double* out)
{
    const double full = xyzFull();
    double v[3];
    multiply(source.matrix, rgb, v);
    if (!within(v, 2.0))
        return false;
    // The body's words (0..2 over 65535) read as the engine's XYZ.
    for (double& x : v)
        x *= full / 2.0;
    const bool scaleBlack = s.singleProfile == 0;
    if (scaleBlack && source.version2 && isPerceptual(s.sourceIntent)) {
        nxoPerceptualBlackToV4(v, xyz);
        if (!within(v, full))
            return false;
    }
    if (s.adaptation != nullptr && !isPerceptual(s.sourceIntent)) {
        double adapted[3];
        multiply(s.adaptation, v, adapted);
        std::memcpy(v, adapted, sizeof v);
        if (!within(v, full))
            return false;
    }
    if (isAbsolute(s.sourceIntent))
        nxoScaleByWhites(d50, v, s.sourceWhite, v);
    if (isAbsolute(s.destinationIntent))
        nxoScaleByWhites(s.destinationWhite, v, d50, v);
    if (!within(v, full))
        return false;
    if (scaleBlack && destination.version2 && isPerceptual(s.destinationIntent)) {
        nxoPerceptualBlackFromV4(v, xyz);
        if (!within(v, full))
            return false;
    }
    for (double& x : v)
        x = x / full * 65535.0 * xyzUnitsPerWord;
    multiply(destination.matrix, v, out);
    return true;
}

// The affine map of chain, from its values at the origin and the unit
// vectors; false where a clamp would act at a corner of the cube (the map
// is affine, so its extremes over the cube lie at the corners).
bool foldChain(const NxoMatrixTrcRecord& source, const NxoMatrixTrcRecord& destination, const NxoMatrixShaperSteps& s,
               NxoMatrixShaperRun* run)
{
    double corner[8][3];
    for (int c = 0; c < 8; ++c) {
        const double rgb[3] = {double(c >> 2 & 1), double(c >> 1 & 1), double(c & 1)};
        if (!chain(source, destination, s, rgb, corner[c]))
            return false;
    }
    // Corners 4, 2 and 1 are the unit vectors of R, G and B.
    const int unit[3] = {4, 2, 1};
    for (int k = 0; k < 3; ++k) {
        run->offset[static_cast<std::size_t>(k)] = static_cast<float>(corner[0][k]);
        for (int j = 0; j < 3; ++j)
            run->matrix[static_cast<std::size_t>(3 * k + j)] = static_cast<float>(corner[unit[j]][k] - corner[0][k]);
    }
    return true;
}

bool sampleForward(const NxoCurveSet& trc, std::array<double, 256>* eight,
                   std::array<float, nxoMatrixShaperRunPoints + 1>* sixteen)
{
    for (int b = 0; b < 256; ++b) {
        // As the stage reads the byte's word.
        if (nxoEvalCurve(&trc, (b * 257) / 65535.0, &(*eight)[static_cast<std::size_t>(b)]) != nxoNoErr)
            return false;
    }
    for (int i = 0; i < nxoMatrixShaperRunPoints; ++i) {
        double y = 0.0;
        if (nxoEvalCurve(&trc, static_cast<double>(i) / (nxoMatrixShaperRunPoints - 1), &y) != nxoNoErr)
            return false;
        (*sixteen)[static_cast<std::size_t>(i)] = static_cast<float>(y);
    }
    (*sixteen)[nxoMatrixShaperRunPoints] = (*sixteen)[nxoMatrixShaperRunPoints - 1];
    return true;
}

// The byte the inverse stage makes of a linear value in an 8-bit pixel.
int byteOf(const NxoCurveSet& trc, double y)
{
    double x = 0.0;
    nxoEvalCurveInverseByte(&trc, y, &x);
    return nxoQuantize16(x, 0.0, 1.0) >> 8;
}

// Whether no byte the inverse stage makes shows where a parametric curve
// steps: the values on either side of its step (at d) give one byte, and
// so does every value between them, which goes to the nearer side.
bool stepUnseen(const NxoCurveSet& trc)
{
    const double d = trc.values[4];
    double below = 0.0;
    double at = 0.0;
    nxoEvalCurve(&trc, std::nextafter(d, 0.0), &below);
    nxoEvalCurve(&trc, d, &at);
    return byteOf(trc, below) == byteOf(trc, at);
}

// The least linear values giving each byte, where the bytes never fall as
// the linear value rises (checked where the guesses are sampled); false
// otherwise.
bool findByteSteps(const NxoCurveSet& trc, std::array<double, 257>* from, std::array<std::uint8_t, 4097>* guess)
{
    for (int i = 0; i <= 4096; ++i) {
        (*guess)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byteOf(trc, i / 4096.0));
        if (i > 0 && (*guess)[static_cast<std::size_t>(i)] < (*guess)[static_cast<std::size_t>(i) - 1])
            return false;
    }
    // Beyond 0..1 the inverse holds its ends.
    (*from)[0] = -HUGE_VAL;
    for (int k = 1; k <= 256; ++k) {
        if (k == 256 || byteOf(trc, 1.0) < k) {
            (*from)[static_cast<std::size_t>(k)] = HUGE_VAL;
            continue;
        }
        double lo = -1.0;
        double hi = 1.0;
        if (byteOf(trc, lo) >= k) {
            (*from)[static_cast<std::size_t>(k)] = -HUGE_VAL;
            continue;
        }
        // byteOf(lo) < k <= byteOf(hi), down to neighbouring doubles.
        for (int step = 0; step < 200; ++step) {
            const double mid = lo + (hi - lo) / 2;
            if (mid <= lo || mid >= hi)
                break;
            (byteOf(trc, mid) >= k ? hi : lo) = mid;
        }
        (*from)[static_cast<std::size_t>(k)] = hi;
        // A byte whose step comes before the last one's: the bytes fall.
        if (hi < (*from)[static_cast<std::size_t>(k) - 1])
            return false;
    }
    return true;
}

// Whether anything acts on the XYZ between the two bodies at these intents.
bool plainBetween(const NxoMatrixTrcRecord& source, const NxoMatrixTrcRecord& destination,
                  const NxoMatrixShaperSteps& s)
{
    const bool black = s.singleProfile == 0
                       && ((source.version2 && isPerceptual(s.sourceIntent))
                           || (destination.version2 && isPerceptual(s.destinationIntent)));
    const bool adapted = s.adaptation != nullptr && !isPerceptual(s.sourceIntent);
    return !black && !adapted && !isAbsolute(s.sourceIntent) && !isAbsolute(s.destinationIntent);
}

// The 8-bit run's tables from the TRCs at the byte values and the encoding
// tables (the stage's bytes of the linear words where they may lie across a
// step or clip from their words' high bytes).
void tabulateBytes(const std::array<std::array<double, 256>, 3>& linear, const NxoMatrixTrcRecord& destination,
                   NxoMatrixShaperRun* run)
{
    constexpr double scale = 65535.0 * (1 << nxoMatrixShaperRunBits);
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t b = 0; b < 256; ++b)
            for (std::size_t k = 0; k < 3; ++k)
                run->columns8[j][b][k] =
                    static_cast<std::int32_t>(std::lround(run->matrix[3 * k + j] * linear[j][b] * scale));
    for (std::size_t k = 0; k < 3; ++k) {
        run->offset8[k] =
            static_cast<std::int32_t>(std::lround(run->offset[k] * scale)) + (1 << (nxoMatrixShaperRunBits - 1));
        const NxoCurveSet& trc = destination.trc[k];
        const bool own = nxoInverseBytesBesideEdges(&trc);
        // Words alike give bytes alike where both take their words' high bytes.
        const bool alike = k > 0 && run->encode[k] == run->encode[k - 1]
                           && (nxoSameCurve(trc, destination.trc[k - 1])
                               || (!own && !nxoInverseBytesBesideEdges(&destination.trc[k - 1])));
        if (alike) {
            run->bytes[k] = run->bytes[k - 1];
            continue;
        }
        run->bytes[k].resize(65536);
        for (std::size_t i = 0; i < 65536; ++i)
            run->bytes[k][i] =
                static_cast<std::uint8_t>(own ? byteOf(trc, static_cast<double>(i) / 65535.0) : run->encode[k][i] >> 8);
    }
}

// The byte of a linear value: between the bytes of the guesses around it,
// mostly a step at most apart (then without a branch to mispredict).
std::uint8_t byteAt(const std::array<double, 257>& from, const std::array<std::uint8_t, 4097>& guess, double y)
{
    if (y >= 0.0 && y < 1.0) {
        const auto i = static_cast<std::size_t>(y * 4096.0);
        const int lo = guess[i];
        if (guess[i + 1] - lo <= 1)
            return static_cast<std::uint8_t>(lo + (y >= from[static_cast<std::size_t>(lo) + 1] ? 1 : 0));
    }
    const double p = y > 0.0 ? (y < 1.0 ? y * 4096.0 : 4096.0) : 0.0;
    int b = guess[static_cast<std::size_t>(p)];
    while (b < 255 && y >= from[static_cast<std::size_t>(b) + 1])
        ++b;
    while (b > 0 && y < from[static_cast<std::size_t>(b)])
        --b;
    return static_cast<std::uint8_t>(b);
}

// Output k's cells (as tabulateExactBytes) where its curve turns, from the
// stage's own bytes (byteOf) over the linear values bottom..top of each:
// the bytes at its ends and on either side of each piece change within it
// (beyond 0..1 the inverse holds its extremes). Where those never fall,
// the bytes rise across the cell; a cell whose bytes rise by one holds one
// step, found by halving, where that step lies in no other place (the steps
// in words are then the cells' own); any other that changes holds several.
void tabulateTurningCells(const NxoCurveSet& trc, double slack, std::vector<std::uint16_t>* cells,
                          std::array<float, 257>* stepWord)
{
    const std::vector<double> changes = nxoTablePieceChanges(&trc);
    std::array<double, 257> steps;
    steps.fill(std::nan(""));
    std::array<bool, 257> elsewhere{};
    std::vector<int> stepsTo(65536, 0);
    cells->assign(65536, 0);
    for (int i = 0; i < 65536; ++i) {
        const double bottom = i == 0 ? -1.0 : (i - slack) / 65535.0;
        const double top = i == 65535 ? 2.0 : (i + 1 + slack) / 65535.0;
        std::vector<int> bytes{byteOf(trc, bottom)};
        for (auto at = std::upper_bound(changes.begin(), changes.end(), bottom); at != changes.end() && *at <= top;
             ++at)
            for (const double y : {std::nextafter(*at, -HUGE_VAL), *at, std::nextafter(*at, HUGE_VAL)})
                bytes.push_back(byteOf(trc, std::clamp(y, bottom, top)));
        bytes.push_back(byteOf(trc, top));
        const int low = bytes.front();
        const int high = bytes.back();
        auto& cell = (*cells)[static_cast<std::size_t>(i)];
        cell = static_cast<std::uint16_t>(low);
        if (!std::is_sorted(bytes.begin(), bytes.end()) || high > low + 1) {
            cell |= nxoMatrixShaperSeveralStepsCell;
        } else if (high == low + 1) {
            double lo = bottom;
            double hi = top;
            while (std::nextafter(lo, hi) < hi) {
                const double middle = lo + (hi - lo) / 2;
                (byteOf(trc, middle) >= high ? hi : lo) = middle;
            }
            auto& step = steps[static_cast<std::size_t>(high)];
            elsewhere[static_cast<std::size_t>(high)] =
                elsewhere[static_cast<std::size_t>(high)] || (!std::isnan(step) && step != hi);
            step = hi;
            cell |= nxoMatrixShaperOneStepCell;
            stepsTo[static_cast<std::size_t>(i)] = high;
        }
    }
    for (std::size_t i = 0; i < 65536; ++i)
        if (stepsTo[i] != 0 && elsewhere[static_cast<std::size_t>(stepsTo[i])])
            (*cells)[i] = static_cast<std::uint16_t>(((*cells)[i] & 0xff) | nxoMatrixShaperSeveralStepsCell);
    for (std::size_t b = 0; b < 257; ++b)
        (*stepWord)[b] = std::isnan(steps[b]) ? 0.0f : static_cast<float>(steps[b] * 65535.0);
}

// The cells and leaps (NxoMatrixShaperRun::leapCells) of a table that
// turns. A leap at the very start of a cell is the previous cell's, at its
// end: that cell's last word already lies past it.
void findLeaps(const NxoCurveSet& trc, std::vector<std::uint16_t>* cells, std::vector<NxoMatrixShaperLeap>* leaps)
{
    cells->assign(65536, 0);
    leaps->clear();
    for (const double y : nxoTableInverseJumps(&trc)) {
        if (!(y > 0.0 && y <= 1.0))
            continue;
        const double word = y * 65535.0;
        double cell = std::floor(word);
        double at = word - cell;
        if (at == 0.0) {
            cell -= 1.0;
            at = 1.0;
        }
        std::uint16_t& marked = (*cells)[static_cast<std::size_t>(cell)];
        if (marked != 0 || leaps->size() + 1 >= nxoMatrixShaperSeveralLeaps) {
            marked = nxoMatrixShaperSeveralLeaps;
            continue;
        }
        double before = 0.0;
        double from = 0.0;
        nxoEvalCurveInverse(&trc, std::nextafter(y, 0.0), &before);
        nxoEvalCurveInverse(&trc, y, &from);
        leaps->push_back(
            {static_cast<float>(at), static_cast<float>(before * 65535.0), static_cast<float>(from * 65535.0)});
        marked = static_cast<std::uint16_t>(leaps->size());
    }
}

// The exact 8-bit run's tables: the XYZ words in fixed point, the
// destination's inverse primaries in floats with the error they make, the
// steps in words and the bytes of every linear word (linear8, the matrices,
// byteFrom and byteGuess set). sharedCells: channels whose inverse TRC is
// the previous channel's.
void tabulateExactBytes(NxoMatrixShaperRun* run, const std::array<bool, 3>& sharedCells)
{
    constexpr double xyzScale = 65535.0 / 2.0 * (1 << nxoMatrixShaperXyzBits);
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t b = 0; b < 256; ++b)
            for (std::size_t k = 0; k < 3; ++k)
                run->xyz8[j][b][k] = static_cast<std::int32_t>(
                    std::lround(run->sourceMatrix[3 * k + j] * run->linear8[j][b] * xyzScale));
    // Floats: each coefficient, product and sum rounds by at most half a
    // float step of its size, which for words up to 65535 stays under
    // 4 / 2^24 of the sum of the magnitudes; twice that, and the steps'
    // own rounding to floats.
    double widest = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (std::size_t j = 0; j < 3; ++j) {
            const double c = run->destinationMatrix[3 * k + j] * xyzUnitsPerWord * 65535.0;
            run->linearPerXyzWord[3 * k + j] = static_cast<float>(c);
            sum += std::abs(c);
        }
        widest = std::max(widest, sum);
    }
    const double slack = 2.0 * 4.0 / (1 << 24) * 65535.0 * widest + 0.01;
    run->cellSlack = static_cast<float>(slack);
    for (std::size_t k = 0; k < 3; ++k) {
        if (run->turning[k] != nullptr && !sharedCells[k]) {
            tabulateTurningCells(*run->turning[k], slack, &run->cells[k], &run->stepWord[k]);
            continue;
        }
        for (std::size_t b = 0; b < 257; ++b)
            run->stepWord[k][b] = run->turning[k] != nullptr
                                      ? run->stepWord[k - 1][b]
                                      : static_cast<float>(std::clamp(run->byteFrom[k][b] * 65535.0, -1e6, 1e6));
        if (sharedCells[k]) {
            run->cells[k] = run->cells[k - 1];
            continue;
        }
        // Cell i holds the linear words i..i + 1 and the slack around them;
        // the first and last also every value beyond.
        run->cells[k].resize(65536);
        for (int i = 0; i < 65536; ++i) {
            const double bottom = i == 0 ? -HUGE_VAL : (i - slack) / 65535.0;
            const double top = i == 65535 ? HUGE_VAL : (i + 1 + slack) / 65535.0;
            const int low = byteAt(run->byteFrom[k], run->byteGuess[k], bottom);
            const int high = byteAt(run->byteFrom[k], run->byteGuess[k], top);
            const int flag =
                high == low ? 0 : (high == low + 1 ? nxoMatrixShaperOneStepCell : nxoMatrixShaperSeveralStepsCell);
            run->cells[k][static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(low | flag);
        }
    }
}

} // namespace

std::unique_ptr<NxoMatrixShaperRun> nxoNewMatrixShaperRun(const NxoMatrixTrcRecord& source,
                                                          const NxoMatrixTrcRecord& destination,
                                                          const NxoMatrixShaperSteps& steps)
{
    const auto supported = [](int intent) { return intent >= 0 && intent <= 3; };
    if (!supported(steps.sourceIntent) || !supported(steps.destinationIntent))
        return nullptr;
    std::unique_ptr<NxoMatrixShaperRun> run(new (std::nothrow) NxoMatrixShaperRun);
    if (run == nullptr || !foldChain(source, destination, steps, run.get()))
        return nullptr;
    try {
        std::array<std::array<double, 256>, 3> linear8{};
        // Profiles commonly give the three channels one curve.
        std::array<bool, 3> sharedOut{};
        for (std::size_t c = 0; c < 3; ++c) {
            // Tables interpolated would not give the stages' words across a
            // source curve's step or where a destination curve's inverse
            // jumps, as it does where a parametric curve turns or steps (a
            // value in the step's gap goes to the nearer side).
            const NxoCurveSet& out = destination.trc[c];
            const bool outSteps = nxoParametricCurveSteps(out.parametricType - 1, out.values);
            if (nxoParametricCurveSteps(source.trc[c].parametricType - 1, source.trc[c].values)
                || (out.parametricType != 0 && nxoCurveTurns(&out)) || (outSteps && !stepUnseen(out)))
                return nullptr;
            // A table that turns is taken by exact 8-bit runs, whose cells
            // find where its inverse jumps, and where it turns within its
            // noise, by 16-bit runs that evaluate it where it leaps.
            run->turning[c] = out.turns != nullptr ? &out : nullptr;
            run->takesWords = run->takesWords && nxoTableWithinNoise(&out);
            const bool shared = c > 0 && nxoSameCurve(source.trc[c], source.trc[c - 1]);
            sharedOut[c] = c > 0 && nxoSameCurve(destination.trc[c], destination.trc[c - 1]);
            if (shared) {
                linear8[c] = linear8[c - 1];
                run->linear16[c] = run->linear16[c - 1];
            } else if (!sampleForward(source.trc[c], &linear8[c], &run->linear16[c])) {
                return nullptr;
            }
            if (sharedOut[c]) {
                run->encode[c] = run->encode[c - 1];
                run->leapCells[c] = run->leapCells[c - 1];
                run->leaps[c] = run->leaps[c - 1];
            } else if (!nxoSampleInverseCurve(destination.trc[c], &run->encode[c])) {
                return nullptr;
            } else if (run->turning[c] != nullptr) {
                findLeaps(out, &run->leapCells[c], &run->leaps[c]);
            }
        }
        tabulateBytes(linear8, destination, run.get());
        run->linear8 = linear8;
        std::copy(source.matrix, source.matrix + 9, run->sourceMatrix.begin());
        std::copy(destination.matrix, destination.matrix + 9, run->destinationMatrix.begin());
        run->exact8 = plainBetween(source, destination, steps);
        for (std::size_t c = 0; c < 3 && run->exact8; ++c) {
            if (sharedOut[c]) {
                run->byteFrom[c] = run->byteFrom[c - 1];
                run->byteGuess[c] = run->byteGuess[c - 1];
            } else if (run->turning[c] == nullptr) {
                run->exact8 = findByteSteps(destination.trc[c], &run->byteFrom[c], &run->byteGuess[c]);
            }
        }
        if (run->exact8)
            tabulateExactBytes(run.get(), sharedOut);
        else if (!nxoMatrixShaperRunTakesWords(*run))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return run;
}

namespace {

std::atomic<bool> avx2Allowed{true};

// Whether runs take the AVX2 paths: where the processor has AVX2 and
// tests have not turned them off.
bool wideVectors()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && avx2Allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// Four lanes, the fourth unused: the three channels of a pixel at once.
using Ints = std::int32_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));
using Words = std::uint32_t __attribute__((vector_size(16)));

Ints loadInts(const std::array<std::int32_t, 4>& a)
{
    Ints v;
    std::memcpy(&v, a.data(), sizeof v);
    return v;
}

// lo..hi lane by lane, one instruction each way where the target has them.
Floats clampLanes(Floats v, Floats lo, Floats hi)
{
#if defined(__SSE2__)
    return _mm_min_ps(_mm_max_ps(v, lo), hi);
#else
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
#endif
}

// Whether any lane of a comparison's result is set.
bool anyLane(Ints v)
{
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(v)) != 0;
#else
    return (v[0] | v[1] | v[2] | v[3]) != 0;
#endif
}

// The destination's linear value of output k from the source body's XYZ
// words, in the stage's own order of operations.
double linearOf(const NxoMatrixShaperRun& run, std::size_t k, const std::int32_t* words)
{
    const double* m = &run.destinationMatrix[3 * k];
    const double v[3] = {words[0] * xyzUnitsPerWord, words[1] * xyzUnitsPerWord, words[2] * xyzUnitsPerWord};
    return m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
}

// The byte the stage makes of output k's linear value: by the steps of
// its bytes, or where its curve turns, by evaluating it.
std::uint8_t exactByte(const NxoMatrixShaperRun& run, std::size_t k, double y)
{
    if (run.turning[k] != nullptr)
        return static_cast<std::uint8_t>(byteOf(*run.turning[k], y));
    return byteAt(run.byteFrom[k], run.byteGuess[k], y);
}

// One pixel's bytes exactly as the stages make them (run.exact8; out of
// line: rare).
__attribute__((noinline)) void exactPixel(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::uint8_t* out)
{
    const double* a = run.sourceMatrix.data();
    const double x[3] = {run.linear8[0][in[0]], run.linear8[1][in[1]], run.linear8[2][in[2]]};
    std::int32_t words[3];
    for (int k = 0; k < 3; ++k)
        words[k] = nxoQuantize16(a[3 * k] * x[0] + a[3 * k + 1] * x[1] + a[3 * k + 2] * x[2], 0.0, 2.0);
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = exactByte(run, k, linearOf(run, k, words));
}

// The byte of output k in a cell that holds a step: by the float linear
// word where it lies beyond the slack from the step, else by the stage's
// arithmetic.
std::uint8_t byteNearStep(const NxoMatrixShaperRun& run, std::size_t k, std::uint16_t cell, float word,
                          const std::int32_t* words)
{
    const int low = cell & 0xff;
    if ((cell & nxoMatrixShaperOneStepCell) != 0) {
        const float step = run.stepWord[k][static_cast<std::size_t>(low) + 1];
        if (word < step - run.cellSlack)
            return static_cast<std::uint8_t>(low);
        if (word >= step + run.cellSlack)
            return static_cast<std::uint8_t>(low + 1);
    }
    return exactByte(run, k, linearOf(run, k, words));
}

// The bytes of a pixel one of whose outputs lies in a cell that holds a
// step, from its XYZ words x and linear words y (out of line: rare).
__attribute__((noinline)) void nearSteps(const NxoMatrixShaperRun& run, Floats x, Floats y, std::uint16_t e0,
                                         std::uint16_t e1, std::uint16_t e2, std::uint8_t* out)
{
    constexpr std::uint16_t marked = nxoMatrixShaperOneStepCell | nxoMatrixShaperSeveralStepsCell;
    const std::int32_t words[3] = {static_cast<std::int32_t>(x[0]), static_cast<std::int32_t>(x[1]),
                                   static_cast<std::int32_t>(x[2])};
    const std::uint16_t e[3] = {e0, e1, e2};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = (e[k] & marked) != 0 ? byteNearStep(run, k, e[k], y[k], words) : static_cast<std::uint8_t>(e[k]);
}

// The exact 8-bit run (see the header); Stride 0 for any strides, else the
// strides of both.
template <std::size_t Stride>
void applyExact8(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                 std::size_t outStride, std::size_t count)
{
    if constexpr (Stride != 0)
        inStride = outStride = Stride;
    constexpr int bits = nxoMatrixShaperXyzBits;
    constexpr std::int32_t fraction = (1 << bits) - 1;
    // The fixed-point XYZ misses the real one by at most 1.5 of its steps
    // (three rounded table entries): its word is certain unless the
    // fraction lies within two steps of the rounding point. The sums carry
    // two steps more than the half, so those fractions are 0 to 3.
    constexpr std::int32_t guard = 2;
    const auto& c = run.xyz8;
    const auto& m = run.linearPerXyzWord;
    const Floats column[3] = {{m[0], m[3], m[6], 0.0f}, {m[1], m[4], m[7], 0.0f}, {m[2], m[5], m[8], 0.0f}};
    const std::uint16_t* cells[3] = {run.cells[0].data(), run.cells[1].data(), run.cells[2].data()};
    constexpr std::int32_t start = (1 << (bits - 1)) + guard;
    const Ints offset = {start, start, start, start};
    const Ints nearLimit = {2 * guard, 2 * guard, 2 * guard, 0};
    const Floats zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Floats top = {65535.0f, 65535.0f, 65535.0f, 65535.0f};
    constexpr std::uint16_t marked = nxoMatrixShaperOneStepCell | nxoMatrixShaperSeveralStepsCell;
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        const Ints s = offset + loadInts(c[0][in[0]]) + loadInts(c[1][in[1]]) + loadInts(c[2][in[2]]);
        if (anyLane((s & fraction) < nearLimit)) {
            // Written byte by byte, never read back: a copy of bytes just
            // stored would wait for them.
            std::uint8_t result[3];
            exactPixel(run, in, result);
            out[0] = result[0];
            out[1] = result[1];
            out[2] = result[2];
            continue;
        }
        // The stage's XYZ words (clamped to 0..65535 as it clamps them).
        const Floats x = clampLanes(__builtin_convertvector(s >> bits, Floats), zero, top);
        const Floats y = column[0] * x[0] + column[1] * x[1] + column[2] * x[2];
        const Ints cell = __builtin_convertvector(clampLanes(y, zero, top), Ints);
        const auto at = [&cell](int k) { return static_cast<std::uint32_t>(cell[k]); };
        const std::uint16_t e0 = cells[0][at(0)];
        const std::uint16_t e1 = cells[1][at(1)];
        const std::uint16_t e2 = cells[2][at(2)];
        if (((e0 | e1 | e2) & marked) == 0) {
            out[0] = static_cast<std::uint8_t>(e0);
            out[1] = static_cast<std::uint8_t>(e1);
            out[2] = static_cast<std::uint8_t>(e2);
            continue;
        }
        nearSteps(run, x, y, e0, e1, e2, out);
    }
}

#if defined(__x86_64__)

// Per input channel and byte, three outputs' fixed-point terms (a fourth
// for alignment).
using ByteTerms = std::array<std::array<std::array<std::int32_t, 4>, 256>, 3>;

// The sums of eight pixels' terms and start, each pixel's as the narrow
// loop makes them, turned so that output k of pixel j lies in lane j of
// sum[k].
__attribute__((target("avx2"))) inline void termSums(const ByteTerms& terms, __m128i start, const std::uint8_t* in,
                                                     std::size_t inStride, __m256i* sum)
{
    const auto row = [](const std::array<std::int32_t, 4>& r) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.data()));
    };
    __m128i s[8];
#pragma GCC unroll 8
    for (std::size_t j = 0; j < 8; ++j) {
        const std::uint8_t* pixel = in + j * inStride;
        s[j] = _mm_add_epi32(_mm_add_epi32(start, row(terms[0][pixel[0]])),
                             _mm_add_epi32(row(terms[1][pixel[1]]), row(terms[2][pixel[2]])));
    }
    // Pixels j and j + 4 in the halves, then transposed.
    __m256i t[4];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j)
        t[j] = _mm256_inserti128_si256(_mm256_castsi128_si256(s[j]), s[j + 4], 1);
    const __m256i low01 = _mm256_unpacklo_epi32(t[0], t[1]);
    const __m256i low23 = _mm256_unpacklo_epi32(t[2], t[3]);
    const __m256i high01 = _mm256_unpackhi_epi32(t[0], t[1]);
    const __m256i high23 = _mm256_unpackhi_epi32(t[2], t[3]);
    sum[0] = _mm256_unpacklo_epi64(low01, low23);
    sum[1] = _mm256_unpackhi_epi64(low01, low23);
    sum[2] = _mm256_unpacklo_epi64(high01, high23);
}

// Eight pixels of the exact 8-bit run from first, some of whose XYZ lies
// near a rounding point (a bit a pixel in near) or one of whose outputs
// lies in a cell that holds a step (two bits a pixel in steps, the cells'
// marks), left by the wide loop to be done again.
struct Redo {
    std::uint32_t first;
    std::uint32_t steps;
    std::uint32_t near;
};

constexpr std::size_t wideBlock = 256;

// The XYZ words, linear words and cells (their indices) of a block's
// pixels, channel by channel, and the pixels near a rounding point, a bit
// each.
struct BlockWords {
    alignas(32) float x[3][wideBlock];
    alignas(32) float y[3][wideBlock];
    alignas(32) std::uint32_t at[3][wideBlock];
    std::uint32_t near[wideBlock / 8];
};

// Does a block's listed pixels again (out of line: rare, and outside the
// wide loop's vector state).
__attribute__((noinline)) void redoBlock(const NxoMatrixShaperRun& run, const Redo* list, std::size_t listed,
                                         const BlockWords& words, const std::uint8_t* in, std::size_t inStride,
                                         std::uint8_t* out, std::size_t outStride)
{
    const Floats zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Floats top = {65535.0f, 65535.0f, 65535.0f, 65535.0f};
    for (const Redo* r = list; r != list + listed; ++r) {
        std::uint32_t marks = r->near;
        for (std::uint32_t j = 0; j < 8; ++j)
            marks |= ((r->steps >> (2 * j) & 3) != 0 ? 1u : 0u) << j;
        for (std::uint32_t lanes = marks; lanes != 0; lanes &= lanes - 1) {
            const std::uint32_t j = r->first + static_cast<std::uint32_t>(__builtin_ctz(lanes));
            std::uint8_t* pixel = out + j * outStride;
            if ((r->near >> (j - r->first) & 1) != 0) {
                exactPixel(run, in + j * inStride, pixel);
                continue;
            }
            const Floats x = {words.x[0][j], words.x[1][j], words.x[2][j], 0.0f};
            const Floats y = {words.y[0][j], words.y[1][j], words.y[2][j], 0.0f};
            const Ints cell = __builtin_convertvector(clampLanes(y, zero, top), Ints);
            std::uint16_t e[3];
            std::uint8_t bytes[3];
            // Cells of one step decided by the float linear word where it
            // lies beyond the slack from the step, without branches; the
            // rest as the narrow loop does them.
            unsigned unsure = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                e[k] = run.cells[k][static_cast<std::uint32_t>(cell[k])];
                const unsigned low = e[k] & 0xffu;
                const float step = run.stepWord[k][low + 1];
                const unsigned up = y[k] >= step + run.cellSlack ? 1 : 0;
                const unsigned down = y[k] < step - run.cellSlack ? 1 : 0;
                const unsigned one = (e[k] & nxoMatrixShaperOneStepCell) != 0 ? 1 : 0;
                bytes[k] = static_cast<std::uint8_t>(low + (one & up));
                unsure |= ((e[k] & nxoMatrixShaperSeveralStepsCell) != 0 ? 1 : 0) | (one & ~(up | down));
            }
            if (unsure != 0) {
                nearSteps(run, x, y, e[0], e[1], e[2], pixel);
                continue;
            }
            pixel[0] = bytes[0];
            pixel[1] = bytes[1];
            pixel[2] = bytes[2];
        }
    }
}

// The exact 8-bit run with AVX2 on whole blocks of eight pixels; returns how
// many pixels it did. Each pixel's XYZ sums as the narrow loop makes them,
// eight pixels' turned into one lane each for the floats (the same
// operations in the same order); then the cells read one by one (mostly
// from beyond the first-level cache, where gathers would hold up the loop).
// The pixels that need more are listed and done again after each block, so
// the loops hold no branch that would be mispredicted.
__attribute__((target("avx2"))) std::size_t applyExact8Avx2(const NxoMatrixShaperRun& run, const std::uint8_t* in,
                                                            std::size_t inStride, std::uint8_t* out,
                                                            std::size_t outStride, std::size_t count)
{
    constexpr int bits = nxoMatrixShaperXyzBits;
    constexpr std::int32_t guard = 2;
    const __m128i start = _mm_set1_epi32((1 << (bits - 1)) + guard);
    const __m256i fraction = _mm256_set1_epi32((1 << bits) - 1);
    const __m256i nearLimit = _mm256_set1_epi32(2 * guard);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 top = _mm256_set1_ps(65535.0f);
    const auto& m = run.linearPerXyzWord;
    const std::uint16_t* cells[3] = {run.cells[0].data(), run.cells[1].data(), run.cells[2].data()};
    static_assert((nxoMatrixShaperOneStepCell | nxoMatrixShaperSeveralStepsCell) >> 8 == 3);
    BlockWords words;
    Redo list[wideBlock / 8];
    const std::size_t whole = count - count % 8;
    for (std::size_t done = 0; done < whole; done += wideBlock) {
        const std::size_t n = std::min(wideBlock, whole - done);
        const std::uint8_t* blockIn = in + done * inStride;
        std::uint8_t* blockOut = out + done * outStride;
        for (std::size_t i = 0; i < n; i += 8) {
            __m256i sum[3];
            termSums(run.xyz8, start, blockIn + i * inStride, inStride, sum);
            __m256i near = _mm256_setzero_si256();
            __m256 x[3];
#pragma GCC unroll 3
            for (std::size_t k = 0; k < 3; ++k) {
                near = _mm256_or_si256(near, _mm256_cmpgt_epi32(nearLimit, _mm256_and_si256(sum[k], fraction)));
                x[k] = _mm256_min_ps(_mm256_max_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(sum[k], bits)), zero), top);
                _mm256_store_ps(&words.x[k][i], x[k]);
            }
#pragma GCC unroll 3
            for (std::size_t k = 0; k < 3; ++k) {
                __m256 y = _mm256_mul_ps(_mm256_set1_ps(m[3 * k]), x[0]);
                y = _mm256_add_ps(y, _mm256_mul_ps(_mm256_set1_ps(m[3 * k + 1]), x[1]));
                y = _mm256_add_ps(y, _mm256_mul_ps(_mm256_set1_ps(m[3 * k + 2]), x[2]));
                _mm256_store_ps(&words.y[k][i], y);
                _mm256_store_si256(reinterpret_cast<__m256i*>(&words.at[k][i]),
                                   _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(y, zero), top)));
            }
            words.near[i / 8] = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(near)));
        }
        // The cells in a loop of their own: its steps are short, so many
        // pixels' reads are under way at once.
        std::size_t listed = 0;
        for (std::size_t i = 0; i < n; i += 8) {
            // Two bits a pixel: the cells' step marks (above the byte).
            std::uint32_t steps = 0;
#pragma GCC unroll 8
            for (std::size_t j = 0; j < 8; ++j) {
                const std::uint32_t e0 = cells[0][words.at[0][i + j]];
                const std::uint32_t e1 = cells[1][words.at[1][i + j]];
                const std::uint32_t e2 = cells[2][words.at[2][i + j]];
                std::uint8_t* pixel = blockOut + (i + j) * outStride;
                pixel[0] = static_cast<std::uint8_t>(e0);
                pixel[1] = static_cast<std::uint8_t>(e1);
                pixel[2] = static_cast<std::uint8_t>(e2);
                steps |= ((e0 | e1 | e2) >> 8) << (2 * j);
            }
            const std::uint32_t nearLanes = words.near[i / 8];
            list[listed] = {static_cast<std::uint32_t>(i), steps, nearLanes};
            listed += (steps | nearLanes) != 0 ? 1 : 0;
        }
        redoBlock(run, list, listed, words, blockIn, inStride, blockOut, outStride);
    }
    return whole;
}

#endif

} // namespace

void nxoMatrixShaperRunApply8(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride,
                              std::uint8_t* out, std::size_t outStride, std::size_t count)
{
    if (run.exact8) {
#if defined(__x86_64__)
        if (wideVectors()) {
            const std::size_t done = applyExact8Avx2(run, in, inStride, out, outStride, count);
            in += done * inStride;
            out += done * outStride;
            count -= done;
        }
#endif
        // Packed pixels (the common case) with constant strides.
        if (inStride == 3 && outStride == 3)
            applyExact8<3>(run, in, inStride, out, outStride, count);
        else
            applyExact8<0>(run, in, inStride, out, outStride, count);
        return;
    }
    constexpr std::int32_t top = (65535 << nxoMatrixShaperRunBits) | ((1 << nxoMatrixShaperRunBits) - 1);
    const auto& c = run.columns8;
    const std::uint8_t* bytes[3] = {run.bytes[0].data(), run.bytes[1].data(), run.bytes[2].data()};
    const Ints offset = {run.offset8[0], run.offset8[1], run.offset8[2], 0};
    const Ints zero = {0, 0, 0, 0};
    const Ints high = {top, top, top, top};
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        Ints v = offset + loadInts(c[0][in[0]]) + loadInts(c[1][in[1]]) + loadInts(c[2][in[2]]);
        v = v < zero ? zero : v;
        v = v > high ? high : v;
        v >>= nxoMatrixShaperRunBits;
        out[0] = bytes[0][v[0]];
        out[1] = bytes[1][v[1]];
        out[2] = bytes[2][v[2]];
    }
}

namespace {

// The words of the n pixels of a block whose linear word (at, fraction)
// lies in a cell where the inverse of their channel's table leaps: the
// words of the leap's side interpolated, or where several leaps lie in
// the cell, the inverse itself (out of line: rare).
__attribute__((noinline)) void wordsAtLeaps(const NxoMatrixShaperRun& run, const Ints* at, const Floats* fraction,
                                            std::uint16_t* out, std::size_t outStride, std::size_t n)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<std::uint16_t>& cells = run.leapCells[k];
        if (cells.empty())
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            const auto cell = static_cast<std::size_t>(at[i][k]);
            const std::uint16_t marked = cells[cell];
            if (marked == 0)
                continue;
            const float f = fraction[i][k];
            std::uint16_t& word = out[i * outStride + k];
            if (marked == nxoMatrixShaperSeveralLeaps) {
                double x = 0.0;
                nxoEvalCurveInverse(run.turning[k], (static_cast<double>(cell) + static_cast<double>(f)) / 65535.0, &x);
                word = nxoQuantize16(x, 0.0, 1.0);
                continue;
            }
            const NxoMatrixShaperLeap& leap = run.leaps[k][marked - 1u];
            const auto first = static_cast<float>(run.encode[k][cell]);
            const auto last = static_cast<float>(run.encode[k][cell + 1]);
            const float w = f < leap.at ? first + (leap.before - first) * (f / leap.at)
                                        : leap.from + (last - leap.from) * ((f - leap.at) / (1.0f - leap.at));
            word = static_cast<std::uint16_t>(std::clamp(w + 0.5f, 0.0f, 65535.0f));
        }
    }
}

// Words i and i + 1 of a table, the first in the low half.
std::uint32_t wordPair(const std::uint16_t* table, std::int32_t i)
{
    std::uint16_t two[2];
    std::memcpy(two, table + i, sizeof two);
    return static_cast<std::uint32_t>(two[0]) | static_cast<std::uint32_t>(two[1]) << 16;
}

} // namespace

void nxoMatrixShaperRunApply16(const NxoMatrixShaperRun& run, const std::uint16_t* in, std::size_t inStride,
                               std::uint16_t* out, std::size_t outStride, std::size_t count)
{
    constexpr float scale = static_cast<float>(nxoMatrixShaperRunPoints - 1) / 65535.0f;
    const std::uint16_t* table[3] = {run.encode[0].data(), run.encode[1].data(), run.encode[2].data()};
    const float* linear[3] = {run.linear16[0].data(), run.linear16[1].data(), run.linear16[2].data()};
    const auto& m = run.matrix;
    // The matrix's columns and the offset, one output channel per lane.
    const Floats column[3] = {{m[0], m[3], m[6], 0.0f}, {m[1], m[4], m[7], 0.0f}, {m[2], m[5], m[8], 0.0f}};
    const Floats offset = {run.offset[0], run.offset[1], run.offset[2], 0.0f};
    const Floats zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Floats unit = {1.0f, 1.0f, 1.0f, 1.0f};
    const Floats words = unit * 65535.0f;
    // In blocks of three loops: the floats up to the inverse TRCs' indices,
    // their word pairs (a word and its neighbour in one read; in a loop of
    // their own, whose steps are short, so many reads are under way at
    // once), and their interpolation.
    constexpr std::size_t block = 256;
    Ints at[block];
    Floats fraction[block];
    Words pairs[block];
    const bool leaps = std::any_of(run.leapCells.begin(), run.leapCells.end(),
                                   [](const std::vector<std::uint16_t>& cells) { return !cells.empty(); });
    for (std::size_t done = 0; done < count; done += block) {
        const std::size_t n = std::min(block, count - done);
        const std::uint16_t* pixel = in + done * inStride;
        for (std::size_t i = 0; i < n; ++i, pixel += inStride) {
            // The source TRCs interpolated in their tables.
            const Floats p =
                Floats{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]), static_cast<float>(pixel[2]), 0.0f}
                * scale;
            const Ints j = __builtin_convertvector(p, Ints);
            const Floats f = p - __builtin_convertvector(j, Floats);
            const Floats lo = {linear[0][j[0]], linear[1][j[1]], linear[2][j[2]], 0.0f};
            const Floats hi = {linear[0][j[0] + 1], linear[1][j[1] + 1], linear[2][j[2] + 1], 0.0f};
            const Floats x = lo + f * (hi - lo);
            const Floats v = clampLanes(offset + column[0] * x[0] + column[1] * x[1] + column[2] * x[2], zero, unit);
            const Floats q = v * words;
            at[i] = __builtin_convertvector(q, Ints);
            fraction[i] = q - __builtin_convertvector(at[i], Floats);
        }
        for (std::size_t i = 0; i < n; ++i)
            pairs[i] =
                Words{wordPair(table[0], at[i][0]), wordPair(table[1], at[i][1]), wordPair(table[2], at[i][2]), 0};
        std::uint16_t* result = out + done * outStride;
        for (std::size_t i = 0; i < n; ++i, result += outStride) {
            // The inverse TRCs' words interpolated between neighbours,
            // rounded once.
            const Floats a = __builtin_convertvector(reinterpret_cast<Ints>(pairs[i] & 0xffff), Floats);
            const Floats b = __builtin_convertvector(reinterpret_cast<Ints>(pairs[i] >> 16), Floats);
            const Ints w = __builtin_convertvector(a + fraction[i] * (b - a) + 0.5f, Ints);
            // Word by word: a copy of words just stored would wait for them.
            result[0] = static_cast<std::uint16_t>(w[0]);
            result[1] = static_cast<std::uint16_t>(w[1]);
            result[2] = static_cast<std::uint16_t>(w[2]);
        }
        if (leaps)
            wordsAtLeaps(run, at, fraction, out + done * outStride, outStride, n);
    }
}

bool nxoMatrixShaperRunTakesWords(const NxoMatrixShaperRun& run)
{
    return run.takesWords;
}

void nxoMatrixShaperRunAllowAvx2(bool allow)
{
    avx2Allowed.store(allow, std::memory_order_relaxed);
}
