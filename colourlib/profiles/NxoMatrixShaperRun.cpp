#include "profiles/NxoMatrixShaperRun.h"

#include "profiles/NxoChainRun.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoPerceptualBlack.h"
#include "profiles/NxoPixelEncodings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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

// The byte the inverse stage makes of a linear value: the high byte of its
// rounded word.
int byteOf(const NxoCurveSet& trc, double y)
{
    double x = 0.0;
    nxoEvalCurveInverse(&trc, y, &x);
    return nxoQuantize16(x, 0.0, 1.0) >> 8;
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

// Where the byte of a linear word could differ from the bytes a few words
// away: the fixed-point value and the stages' lie within as many words as
// half an XYZ word moves the destination's linear value (the stages round
// the XYZ between them to words), and two more.
void markNearSteps(NxoMatrixShaperRun* run)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const double* m = &run->destinationMatrix[3 * k];
        const double moved = (std::abs(m[0]) + std::abs(m[1]) + std::abs(m[2])) * 0.5 * xyzUnitsPerWord * 65535.0;
        const int nearWords = static_cast<int>(std::ceil(moved)) + 2;
        const std::vector<std::uint8_t>& b = run->bytes[k];
        run->nearStep[k].assign(65536, 0);
        for (int i = 0; i < 65536; ++i)
            run->nearStep[k][static_cast<std::size_t>(i)] =
                b[static_cast<std::size_t>(std::max(i - nearWords, 0))]
                != b[static_cast<std::size_t>(std::min(i + nearWords, 65535))];
    }
}

// The 8-bit run's tables from the TRCs at the byte values and the encoding
// tables.
void tabulateBytes(const std::array<std::array<double, 256>, 3>& linear, NxoMatrixShaperRun* run)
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
        if (k > 0 && run->encode[k] == run->encode[k - 1]) {
            run->bytes[k] = run->bytes[k - 1];
            continue;
        }
        run->bytes[k].resize(65536);
        for (std::size_t i = 0; i < 65536; ++i)
            run->bytes[k][i] = static_cast<std::uint8_t>(run->encode[k][i] >> 8);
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
        for (std::size_t c = 0; c < 3; ++c) {
            // Profiles commonly give the three channels one curve.
            const std::size_t same = c > 0 && nxoSameCurve(source.trc[c], source.trc[c - 1]) ? c - 1 : c;
            const std::size_t sameOut = c > 0 && nxoSameCurve(destination.trc[c], destination.trc[c - 1]) ? c - 1 : c;
            if (same != c) {
                linear8[c] = linear8[same];
                run->linear16[c] = run->linear16[same];
            } else if (!sampleForward(source.trc[c], &linear8[c], &run->linear16[c])) {
                return nullptr;
            }
            if (sameOut != c)
                run->encode[c] = run->encode[sameOut];
            else if (!nxoSampleInverseCurve(destination.trc[c], &run->encode[c]))
                return nullptr;
        }
        tabulateBytes(linear8, run.get());
        run->linear8 = linear8;
        std::copy(source.matrix, source.matrix + 9, run->sourceMatrix.begin());
        std::copy(destination.matrix, destination.matrix + 9, run->destinationMatrix.begin());
        run->exact8 = plainBetween(source, destination, steps);
        for (std::size_t c = 0; c < 3 && run->exact8; ++c) {
            const std::size_t sameOut = c > 0 && nxoSameCurve(destination.trc[c], destination.trc[c - 1]) ? c - 1 : c;
            if (sameOut != c) {
                run->byteFrom[c] = run->byteFrom[sameOut];
                run->byteGuess[c] = run->byteGuess[sameOut];
            } else {
                run->exact8 = findByteSteps(destination.trc[c], &run->byteFrom[c], &run->byteGuess[c]);
            }
        }
        markNearSteps(run.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return run;
}

namespace {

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

// One pixel's bytes exactly as the stages make them (run.exact8).
void exactPixel(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::uint8_t* out)
{
    const double* a = run.sourceMatrix.data();
    const double* m = run.destinationMatrix.data();
    const double x[3] = {run.linear8[0][in[0]], run.linear8[1][in[1]], run.linear8[2][in[2]]};
    // The source body's XYZ words and the destination body's reading of
    // them, in the stages' own order of operations.
    double v[3];
    for (int k = 0; k < 3; ++k) {
        const double y = a[3 * k] * x[0] + a[3 * k + 1] * x[1] + a[3 * k + 2] * x[2];
        v[k] = nxoQuantize16(y, 0.0, 2.0) * xyzUnitsPerWord;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        const double y = m[3 * k] * v[0] + m[3 * k + 1] * v[1] + m[3 * k + 2] * v[2];
        out[k] = byteAt(run.byteFrom[k], run.byteGuess[k], y);
    }
}

} // namespace

namespace {

// Four lanes, the fourth unused: the three channels of a pixel at once.
using Ints = std::int32_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));

Ints loadInts(const std::array<std::int32_t, 4>& a)
{
    Ints v;
    std::memcpy(&v, a.data(), sizeof v);
    return v;
}

} // namespace

void nxoMatrixShaperRunApply8(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride,
                              std::uint8_t* out, std::size_t outStride, std::size_t count)
{
    constexpr std::int32_t top = (65535 << nxoMatrixShaperRunBits) | ((1 << nxoMatrixShaperRunBits) - 1);
    const auto& c = run.columns8;
    const std::uint8_t* bytes[3] = {run.bytes[0].data(), run.bytes[1].data(), run.bytes[2].data()};
    const Ints offset = {run.offset8[0], run.offset8[1], run.offset8[2], 0};
    const Ints zero = {0, 0, 0, 0};
    const Ints high = {top, top, top, top};
    const std::uint8_t* near[3] = {run.nearStep[0].data(), run.nearStep[1].data(), run.nearStep[2].data()};
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        Ints v = offset + loadInts(c[0][in[0]]) + loadInts(c[1][in[1]]) + loadInts(c[2][in[2]]);
        v = v < zero ? zero : v;
        v = v > high ? high : v;
        v >>= nxoMatrixShaperRunBits;
        std::uint8_t result[3] = {bytes[0][v[0]], bytes[1][v[1]], bytes[2][v[2]]};
        // Near a step the stages' roundings decide the byte: their own
        // arithmetic, for the few pixels there.
        if (run.exact8 && (near[0][v[0]] | near[1][v[1]] | near[2][v[2]]) != 0)
            exactPixel(run, in, result);
        std::memcpy(out, result, 3);
    }
}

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
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        // The source TRCs interpolated in their tables.
        const Floats p =
            Floats{static_cast<float>(in[0]), static_cast<float>(in[1]), static_cast<float>(in[2]), 0.0f} * scale;
        const Ints at = __builtin_convertvector(p, Ints);
        const Floats f = p - __builtin_convertvector(at, Floats);
        const Floats lo = {linear[0][at[0]], linear[1][at[1]], linear[2][at[2]], 0.0f};
        const Floats hi = {linear[0][at[0] + 1], linear[1][at[1] + 1], linear[2][at[2] + 1], 0.0f};
        const Floats x = lo + f * (hi - lo);
        Floats v = offset + column[0] * x[0] + column[1] * x[1] + column[2] * x[2];
        v = v < zero ? zero : v;
        v = v > unit ? unit : v;
        // The inverse TRCs' words interpolated between neighbours, rounded
        // once.
        const Floats q = v * words;
        const Ints k = __builtin_convertvector(q, Ints);
        const Floats g = q - __builtin_convertvector(k, Floats);
        const Floats a = {static_cast<float>(table[0][k[0]]), static_cast<float>(table[1][k[1]]),
                          static_cast<float>(table[2][k[2]]), 0.0f};
        const Floats b = {static_cast<float>(table[0][k[0] + 1]), static_cast<float>(table[1][k[1] + 1]),
                          static_cast<float>(table[2][k[2] + 1]), 0.0f};
        const Ints w = __builtin_convertvector(a + g * (b - a) + 0.5f, Ints);
        const std::uint16_t result[3] = {static_cast<std::uint16_t>(w[0]), static_cast<std::uint16_t>(w[1]),
                                         static_cast<std::uint16_t>(w[2])};
        std::memcpy(out, result, sizeof result);
    }
}
