// A compiled chain run with AVX2 and fused multiply-adds in blocks whose rows
// are channels: each operation then takes four pixels a vector (eight with
// AVX-512) with no gathering of a channel from the pixels' rows. The
// arithmetic is that of the blocks of pixels in NxoChainRun.cpp, operation
// by operation, in the same order and without fused multiply-adds (the file
// is built without contraction), so the words are the same. Two steps are
// cheaper to the same bit: a word read back over 65535 (nxoUnitOfWord's
// sum with its second product fused), and a division by a constant b,
// q = a (1 / b) and one correction, q + (a - q b) (1 / b), the remainder
// exact in a fused multiply-add: with 1 / b rounded to nearest, that is the
// quotient rounded to nearest. The operations of either width are written
// once (NxoChainRunLanes.inc).
#include "profiles/NxoChainRunParts.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoWhitePoints.h"
#include "profiles/NxoLutStage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace {

using Kind = NxoChainOp::Kind;
constexpr std::size_t block = nxoChainBlock;
// Pixels written from this many bytes on go past the caches.
constexpr std::size_t streamedBytes = std::size_t{4} << 20;

// A block's channels, each a row of its pixels (the lanes past the last
// pixel rounded up to four hold zeros, or what the operations made of them).
struct Rows {
    alignas(64) double v[nxoMaxStageChannels][block];
};

using WordRows = std::int32_t[nxoMaxStageChannels][block];

// Each pixel's cell in a copied grid (its first point) and the weights of
// the cell's corners (cornerWeights), a row per corner.
template <int Inputs>
struct CellWeights {
    alignas(64) double w[1 << Inputs][block];
    alignas(64) std::uint32_t base[block];
};

// The corners' weights of four or eight pixels a vector (AVX2's or
// AVX-512's) from each input's fraction up its cell: corner c takes input
// j's upper point where bit n - 1 - j is set, and each input doubles the
// weights, as the stages multiply them.
template <int Inputs, typename Vector>
__attribute__((always_inline)) inline void cornerWeights(const Vector* up, const Vector& one, Vector* w)
{
    w[0] = one;
#pragma GCC unroll 4
    for (int j = 0; j < Inputs; ++j) {
        const Vector lo = one - up[j];
#pragma GCC unroll 8
        for (int k = (1 << j) - 1; k >= 0; --k) {
            w[2 * k + 1] = w[k] * up[j];
            w[2 * k] = w[k] * lo;
        }
    }
}

// Each function built for AVX2 or AVX-512 carries its own target attribute,
// which GCC and clang both honour (clang ignores GCC's target pragmas); those
// of NxoChainRunLanes.inc take ROWS_LANES, the target of the struct that
// includes it.
#define ROWS_AVX2 __attribute__((target("avx2,fma")))
#define ROWS_AVX512 __attribute__((target("avx512f,avx512bw,avx2,fma")))

// Four lanes, with AVX2 (the masked gathers: the plain ones leave GCC 12
// warning of unset operands).
struct Fours {
    using Doubles = __m256d;
    using Floats = __m128;
    using Ints = __m128i;
    static constexpr std::size_t lanes = 4;

    ROWS_AVX2 static Doubles load(const double* p) { return _mm256_load_pd(p); }
    ROWS_AVX2 static void store(double* p, Doubles v) { _mm256_store_pd(p, v); }
    ROWS_AVX2 static Doubles broadcast(double v) { return _mm256_set1_pd(v); }
    ROWS_AVX2 static Doubles zeros() { return _mm256_setzero_pd(); }
    ROWS_AVX2 static void storeInts(std::int32_t* p, Ints v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    ROWS_AVX2 static void storeInts(std::uint32_t* p, Ints v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    ROWS_AVX2 static Ints broadcastInts(int v) { return _mm_set1_epi32(v); }
    ROWS_AVX2 static Doubles max(Doubles a, Doubles b) { return _mm256_max_pd(a, b); }
    ROWS_AVX2 static Doubles min(Doubles a, Doubles b) { return _mm256_min_pd(a, b); }
    ROWS_AVX2 static Ints minInts(Ints a, Ints b) { return _mm_min_epi32(a, b); }
    ROWS_AVX2 static Doubles fmadd(Doubles a, Doubles b, Doubles c) { return _mm256_fmadd_pd(a, b, c); }
    ROWS_AVX2 static Doubles fnmadd(Doubles a, Doubles b, Doubles c) { return _mm256_fnmadd_pd(a, b, c); }
    ROWS_AVX2 static Doubles truncate(Doubles v) { return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    ROWS_AVX2 static Ints ints(Doubles v) { return _mm256_cvttpd_epi32(v); }
    ROWS_AVX2 static Doubles doubles(Ints k) { return _mm256_cvtepi32_pd(k); }
    ROWS_AVX2 static Doubles widen(Floats f) { return _mm256_cvtps_pd(f); }
    ROWS_AVX2 static Doubles gather(const double* t, Ints k)
    {
        return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), t, k, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
    }
    ROWS_AVX2 static Floats gatherFloats(const float* t, Ints k)
    {
        return _mm_mask_i32gather_ps(_mm_setzero_ps(), t, k, _mm_castsi128_ps(_mm_set1_epi32(-1)), 4);
    }
    ROWS_AVX2 static Doubles atLeast(Doubles a, Doubles b, Doubles yes, Doubles no)
    {
        return _mm256_blendv_pd(no, yes, _mm256_cmp_pd(a, b, _CMP_GE_OQ));
    }
    // Words w whose byte is 255 or 0 after the step up (w + 1), within a
    // word of a byte's step, are not settled in runs of bytes; values that
    // are not numbers never are.
    ROWS_AVX2 static int settledLanes(Doubles v, Doubles w, bool bytes)
    {
        const Ints next = _mm_add_epi32(ints(w + broadcast(0.5)), _mm_set1_epi32(1));
        const Ints nearStep = _mm_cmplt_epi32(_mm_and_si128(next, _mm_set1_epi32(255)), _mm_set1_epi32(2));
        const Doubles numbers = _mm256_and_pd(_mm256_cmp_pd(v, v, _CMP_ORD_Q), _mm256_cmp_pd(w, w, _CMP_ORD_Q));
        const Doubles settled =
            bytes ? _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(nearStep)), numbers) : numbers;
        return _mm256_movemask_pd(settled);
    }

#define ROWS_LANES ROWS_AVX2
#include "profiles/NxoChainRunLanes.inc"
#undef ROWS_LANES

    // The pixels' sums (four outputs a pixel) turned into rows over scale.
    template <int Outputs>
    ROWS_AVX2 static void sumsAsRows(const double (*sums)[4], Rows& x, double scale, std::size_t first, std::size_t end)
    {
        for (std::size_t i = first; i < end; i += 4) {
            const Doubles sum0 = load(sums[i]);
            const Doubles sum1 = load(sums[i + 1]);
            const Doubles sum2 = load(sums[i + 2]);
            const Doubles sum3 = load(sums[i + 3]);
            const Doubles low01 = _mm256_unpacklo_pd(sum0, sum1);
            const Doubles high01 = _mm256_unpackhi_pd(sum0, sum1);
            const Doubles low23 = _mm256_unpacklo_pd(sum2, sum3);
            const Doubles high23 = _mm256_unpackhi_pd(sum2, sum3);
            store(x.v[0] + i, divide(_mm256_permute2f128_pd(low01, low23, 0x20), scale));
            store(x.v[1] + i, divide(_mm256_permute2f128_pd(high01, high23, 0x20), scale));
            store(x.v[2] + i, divide(_mm256_permute2f128_pd(low01, low23, 0x31), scale));
            if (Outputs == 4)
                store(x.v[3] + i, divide(_mm256_permute2f128_pd(high01, high23, 0x31), scale));
        }
    }
};

// Eight lanes, with AVX-512 (the masked forms throughout: the plain ones
// leave GCC 12 warning of unset operands).
struct Eights {
    using Doubles = __m512d;
    using Floats = __m256;
    using Ints = __m256i;
    static constexpr std::size_t lanes = 8;
    static constexpr __mmask8 all = 0xff;

    ROWS_AVX512 static Doubles load(const double* p) { return _mm512_load_pd(p); }
    ROWS_AVX512 static void store(double* p, Doubles v) { _mm512_store_pd(p, v); }
    ROWS_AVX512 static Doubles broadcast(double v) { return _mm512_set1_pd(v); }
    ROWS_AVX512 static Doubles zeros() { return _mm512_setzero_pd(); }
    ROWS_AVX512 static void storeInts(std::int32_t* p, Ints v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    ROWS_AVX512 static void storeInts(std::uint32_t* p, Ints v)
    {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    }
    ROWS_AVX512 static Ints broadcastInts(int v) { return _mm256_set1_epi32(v); }
    ROWS_AVX512 static Doubles max(Doubles a, Doubles b) { return _mm512_maskz_max_pd(all, a, b); }
    ROWS_AVX512 static Doubles min(Doubles a, Doubles b) { return _mm512_maskz_min_pd(all, a, b); }
    ROWS_AVX512 static Ints minInts(Ints a, Ints b) { return _mm256_min_epi32(a, b); }
    ROWS_AVX512 static Doubles fmadd(Doubles a, Doubles b, Doubles c) { return _mm512_fmadd_pd(a, b, c); }
    ROWS_AVX512 static Doubles fnmadd(Doubles a, Doubles b, Doubles c) { return _mm512_fnmadd_pd(a, b, c); }
    ROWS_AVX512 static Doubles truncate(Doubles v)
    {
        return _mm512_maskz_roundscale_pd(all, v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
    ROWS_AVX512 static Ints ints(Doubles v) { return _mm512_maskz_cvttpd_epi32(all, v); }
    ROWS_AVX512 static Doubles doubles(Ints k) { return _mm512_maskz_cvtepi32_pd(all, k); }
    ROWS_AVX512 static Doubles widen(Floats f) { return _mm512_maskz_cvtps_pd(all, f); }
    ROWS_AVX512 static Doubles gather(const double* t, Ints k)
    {
        return _mm512_mask_i32gather_pd(zeros(), all, k, t, 8);
    }
    ROWS_AVX512 static Floats gatherFloats(const float* t, Ints k)
    {
        return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), t, k, _mm256_castsi256_ps(_mm256_set1_epi32(-1)), 4);
    }
    ROWS_AVX512 static Doubles atLeast(Doubles a, Doubles b, Doubles yes, Doubles no)
    {
        return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(a, b, _CMP_GE_OQ), no, yes);
    }
    // As Fours::settledLanes.
    ROWS_AVX512 static int settledLanes(Doubles v, Doubles w, bool bytes)
    {
        const Ints next = _mm256_add_epi32(ints(w + broadcast(0.5)), _mm256_set1_epi32(1));
        const Ints nearStep = _mm256_cmpgt_epi32(_mm256_set1_epi32(2), _mm256_and_si256(next, _mm256_set1_epi32(255)));
        const int numbers = _mm512_cmp_pd_mask(v, v, _CMP_ORD_Q) & _mm512_cmp_pd_mask(w, w, _CMP_ORD_Q);
        return bytes ? numbers & ~_mm256_movemask_ps(_mm256_castsi256_ps(nearStep)) : numbers;
    }

#define ROWS_LANES ROWS_AVX512
#include "profiles/NxoChainRunLanes.inc"
#undef ROWS_LANES

    // The pixels' sums (four outputs a pixel) turned into rows over scale:
    // channels 0 and 1, and 2 and 3, of four pixels two vectors hold picked
    // out, then each channel's halves put together.
    template <int Outputs>
    ROWS_AVX512 static void sumsAsRows(const double (*sums)[4], Rows& x, double scale, std::size_t first,
                                       std::size_t end)
    {
        const __m512i lowChannels = _mm512_set_epi64(13, 9, 5, 1, 12, 8, 4, 0);
        const __m512i highChannels = _mm512_set_epi64(15, 11, 7, 3, 14, 10, 6, 2);
        for (std::size_t i = first; i < end; i += 8) {
            const Doubles a = load(sums[i]);
            const Doubles b = load(sums[i + 2]);
            const Doubles c = load(sums[i + 4]);
            const Doubles d = load(sums[i + 6]);
            const Doubles first01 = _mm512_maskz_permutex2var_pd(all, a, lowChannels, b);
            const Doubles second01 = _mm512_maskz_permutex2var_pd(all, c, lowChannels, d);
            const Doubles first23 = _mm512_maskz_permutex2var_pd(all, a, highChannels, b);
            const Doubles second23 = _mm512_maskz_permutex2var_pd(all, c, highChannels, d);
            store(x.v[0] + i, divide(_mm512_maskz_shuffle_f64x2(all, first01, second01, 0x44), scale));
            store(x.v[1] + i, divide(_mm512_maskz_shuffle_f64x2(all, first01, second01, 0xee), scale));
            store(x.v[2] + i, divide(_mm512_maskz_shuffle_f64x2(all, first23, second23, 0x44), scale));
            if (Outputs == 4)
                store(x.v[3] + i, divide(_mm512_maskz_shuffle_f64x2(all, first23, second23, 0xee), scale));
        }
    }
};

// f(Eights{}, 0, split) over the lanes that make whole eights, where the
// processor has AVX-512, then f(Fours{}, split, end) over the rest.
template <typename Operation>
ROWS_AVX2 inline void byLanes(std::size_t end, const Operation& f)
{
    const std::size_t split = nxoChainRunTakesEights() ? end & ~std::size_t{7} : 0;
    if (split != 0)
        f(Eights{}, std::size_t{0}, split);
    f(Fours{}, split, end);
}

// A copied grid's point (its four values), widened.
ROWS_AVX2 inline __m256d pointAt(const float* p)
{
    return _mm256_cvtps_pd(_mm_loadu_ps(p));
}

ROWS_AVX2 inline __m256d pointAt(const double* p)
{
    return _mm256_loadu_pd(p);
}

// Each pixel's sums over a cell's corners, its outputs a vector, in the
// stages' order (no fused multiply-adds): a pixel at a time, whose sums are
// a short chain of their own, which the processor overlaps (eight corners)...
template <int Corners, typename Point, typename Weights>
ROWS_AVX2 void cornerSumsByPixel(const Point* points, const Weights& cw, const std::size_t* offsets, std::size_t lanes,
                                 double (*sums)[4])
{
    for (std::size_t i = 0; i < lanes; ++i) {
        const Point* const cell = points + cw.base[i];
        __m256d sum = _mm256_setzero_pd();
#pragma GCC unroll 16
        for (int c = 0; c < Corners; ++c)
            sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_broadcast_sd(cw.w[c] + i), pointAt(cell + offsets[c])));
        _mm256_store_pd(sums[i], sum);
    }
}

// ... or four pixels at a time in four chains, which sixteen corners, whose
// chains are twice as long, keep busier.
template <int Corners, typename Point, typename Weights>
ROWS_AVX2 void cornerSumsByFours(const Point* points, const Weights& cw, const std::size_t* offsets, std::size_t lanes,
                                 double (*sums)[4])
{
    for (std::size_t i = 0; i < lanes; i += 4) {
        const Point* const cells[4] = {points + cw.base[i], points + cw.base[i + 1], points + cw.base[i + 2],
                                       points + cw.base[i + 3]};
        __m256d sum0 = _mm256_setzero_pd();
        __m256d sum1 = _mm256_setzero_pd();
        __m256d sum2 = _mm256_setzero_pd();
        __m256d sum3 = _mm256_setzero_pd();
        for (int c = 0; c < Corners; ++c) {
            const std::size_t o = offsets[c];
            sum0 = _mm256_add_pd(sum0, _mm256_mul_pd(_mm256_broadcast_sd(cw.w[c] + i), pointAt(cells[0] + o)));
            sum1 = _mm256_add_pd(sum1, _mm256_mul_pd(_mm256_broadcast_sd(cw.w[c] + i + 1), pointAt(cells[1] + o)));
            sum2 = _mm256_add_pd(sum2, _mm256_mul_pd(_mm256_broadcast_sd(cw.w[c] + i + 2), pointAt(cells[2] + o)));
            sum3 = _mm256_add_pd(sum3, _mm256_mul_pd(_mm256_broadcast_sd(cw.w[c] + i + 3), pointAt(cells[3] + o)));
        }
        _mm256_store_pd(sums[i], sum0);
        _mm256_store_pd(sums[i + 1], sum1);
        _mm256_store_pd(sums[i + 2], sum2);
        _mm256_store_pd(sums[i + 3], sum3);
    }
}

// A copied grid of three or four inputs and three or four outputs: the
// cells and weights of a block's pixels first, then each pixel's sums over
// the corners, then the pixels' outputs turned into rows.
template <int Inputs, int Outputs, typename Point>
ROWS_AVX2 void clutRows(const NxoChainOp& op, const Point* points, Rows& x, std::size_t lanes, double scale)
{
    constexpr int corners = 1 << Inputs;
    CellWeights<Inputs> cw;
    byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
        width.template cellWeights<Inputs>(op, x, cw, first, end);
    });
    std::size_t offsets[corners];
    for (int c = 0; c < corners; ++c)
        offsets[c] = op.pointCorners[static_cast<std::size_t>(c)];
    alignas(64) double sums[block][4];
    if constexpr (Inputs == 3)
        cornerSumsByPixel<corners>(points, cw, offsets, lanes, sums);
    else
        cornerSumsByFours<corners>(points, cw, offsets, lanes, sums);
    byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
        width.template sumsAsRows<Outputs>(sums, x, scale, first, end);
    });
}

template <int Inputs>
ROWS_AVX2 void clutRowsOf(const NxoChainOp& op, Rows& x, std::size_t lanes, double scale)
{
    if (op.widePoints != nullptr) {
        if (op.clut->outputs == 3)
            clutRows<Inputs, 3>(op, op.widePoints, x, lanes, scale);
        else
            clutRows<Inputs, 4>(op, op.widePoints, x, lanes, scale);
    } else if (op.clut->outputs == 3) {
        clutRows<Inputs, 3>(op, op.points, x, lanes, scale);
    } else {
        clutRows<Inputs, 4>(op, op.points, x, lanes, scale);
    }
}

// An operation without a row form (scaled words, Lab from XYZ that are not
// words, a grid of other inputs or not copied) as blocks of pixels take it,
// its rows turned into pixels and back.
ROWS_AVX2 void asPixels(const NxoChainOp& op, Rows& x, std::size_t n, bool bytes)
{
    NxoChainPixels pixels;
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < nxoMaxStageChannels; ++c)
            pixels[i][c] = x.v[c][i];
    nxoChainApplyToPixels(op, pixels, n, bytes);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < nxoMaxStageChannels; ++c)
            x.v[c][i] = pixels[i][c];
}

// Channel c through its inverse TRC: where the run has the curve's samples,
// interpolated between them (Fours/Eights::inverseRow); every value of a
// curve without samples (or whose bytes are evaluated) one at a time as
// nxoChainInverse takes them.
ROWS_AVX2 void inverseRow(const NxoChainOp& op, std::size_t c, double* row, std::size_t n, std::size_t lanes,
                          bool bytes)
{
    if (op.inverseSamples[c] == nullptr || (bytes && op.bytesEvaluated[c])) {
        for (std::size_t i = 0; i < n; ++i)
            row[i] = nxoChainInverse(op, c, row[i], bytes);
        return;
    }
    byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
        width.inverseRow(op, c, row, n, bytes, first, end);
    });
}

// One operation on a block; a quantization of XYZ followed by Lab from its
// words (next) takes both at once: whether it took next. inUnit: the rows
// hold words over 65535 (a quantization left them), which curves then need
// not clip.
ROWS_AVX2 bool applyRow(const NxoChainOp& op, const NxoChainOp* next, Rows& x, std::size_t n, std::size_t lanes,
                        bool bytes, bool inUnit)
{
    if (op.kind == Kind::Quantize && op.channels == 3 && next != nullptr && next->kind == Kind::XyzToLab
        && next->fromWords) {
        byLanes(lanes,
                [&](auto width, std::size_t first, std::size_t end) { width.xyzWordsToLabRows(&op, x, first, end); });
        return true;
    }
    switch (op.kind) {
    case Kind::Scale:
        asPixels(op, x, n, bytes);
        break;
    case Kind::Affine:
        byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) { width.affineRows(op, x, first, end); });
        break;
    case Kind::Curves:
        for (int c = 0; c < op.channels; ++c)
            byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
                width.curveRow(op.curves[static_cast<std::size_t>(c)], x.v[c], inUnit, first, end);
            });
        break;
    case Kind::InverseCurves:
        for (std::size_t c = 0; c < 3; ++c)
            inverseRow(op, c, x.v[c], n, lanes, bytes);
        break;
    case Kind::Clut: {
        const double scale = op.clut->clut16 ? 65535.0 : 255.0;
        const NxoLutRecord& r = *op.clut;
        if (op.points != nullptr && r.inputs == 3)
            clutRowsOf<3>(op, x, lanes, scale);
        else if (op.points != nullptr && r.inputs == 4)
            clutRowsOf<4>(op, x, lanes, scale);
        else
            asPixels(op, x, n, bytes);
        break;
    }
    case Kind::LabToXyz:
        byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
            width.labToXyzRows(x, 1.0 / nxoChainXyzFull(), first, end);
        });
        break;
    case Kind::XyzToLab:
        if (op.fromWords)
            byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
                width.xyzWordsToLabRows(nullptr, x, first, end);
            });
        else
            asPixels(op, x, n, bytes);
        break;
    case Kind::Quantize:
        byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) { width.quantizeRows(op, x, first, end); });
        break;
    }
    return false;
}

// Four packed pixels of three or four words into the rows at i: the words
// grouped by channel, widened, over 65535.
template <int Channels>
ROWS_AVX2 void loadFour(const std::uint16_t* in, std::size_t i, Rows& x)
{
    __m128i rows[4];
    if constexpr (Channels == 4) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
        const __m128i low = _mm_unpacklo_epi16(first, second);
        const __m128i high = _mm_unpackhi_epi16(first, second);
        const __m128i channels01 = _mm_unpacklo_epi16(low, high);
        const __m128i channels23 = _mm_unpackhi_epi16(low, high);
        rows[0] = channels01;
        rows[1] = _mm_srli_si128(channels01, 8);
        rows[2] = channels23;
        rows[3] = _mm_srli_si128(channels23, 8);
    } else {
        // Twelve words: eight, then four.
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8));
        const __m128i channels01 = _mm_or_si128(
            _mm_shuffle_epi8(first, _mm_setr_epi8(0, 1, 6, 7, 12, 13, -1, -1, 2, 3, 8, 9, 14, 15, -1, -1)),
            _mm_shuffle_epi8(second, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, 4, 5)));
        rows[0] = channels01;
        rows[1] = _mm_srli_si128(channels01, 8);
        rows[2] = _mm_or_si128(
            _mm_shuffle_epi8(first, _mm_setr_epi8(4, 5, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
            _mm_shuffle_epi8(second, _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1)));
    }
    for (int c = 0; c < Channels; ++c)
        _mm256_store_pd(x.v[c] + i, Fours::unitOfWords(_mm_cvtepu16_epi32(rows[c])));
}

// Eight packed pixels of three or four words into the rows at i: each
// channel's words picked out of the pixels' and widened in one permutation.
template <int Channels>
ROWS_AVX512 void loadEight(const std::uint16_t* in, std::size_t i, Rows& x)
{
    constexpr __mmask32 pixels = Channels == 4 ? 0xffffffff : 0xffffff;
    const __m512i words = _mm512_maskz_loadu_epi16(pixels, in);
    for (int c = 0; c < Channels; ++c) {
        // Word k * Channels + c into the low half of 32-bit lane k.
        const __m512i pick =
            _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 7 * Channels + c, 6 * Channels + c, 5 * Channels + c,
                             4 * Channels + c, 3 * Channels + c, 2 * Channels + c, Channels + c, c);
        const __m512i lanes = _mm512_maskz_permutexvar_epi16(0x5555, pick, words);
        _mm512_store_pd(x.v[c] + i, Eights::unitOfWords(_mm512_maskz_extracti64x4_epi64(0xf, lanes, 0)));
    }
}

// Four packed pixels of four bytes into the rows at i: each channel's
// bytes gathered from its 256 values. (Three bytes a pixel gain nothing
// this way with AVX2's gathers.)
ROWS_AVX2 void lookUpFour(const double* values, const std::uint8_t* in, std::size_t i, Rows& x)
{
    const __m128i byChannel = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                               _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const __m128i rows[4] = {byChannel, _mm_srli_si128(byChannel, 4), _mm_srli_si128(byChannel, 8),
                             _mm_srli_si128(byChannel, 12)};
    for (int c = 0; c < 4; ++c)
        _mm256_store_pd(x.v[c] + i, Fours::gather(values + 256 * c, _mm_cvtepu8_epi32(rows[c])));
}

// Eight packed pixels of three bytes into the rows at i (28 bytes readable
// at in): each channel's bytes gathered from its 256 values, eight at a
// time, which AVX-512 takes in less time than one by one.
ROWS_AVX512 void lookUpEightOfThree(const double* values, const std::uint8_t* in, std::size_t i, Rows& x)
{
    // Each four pixels' bytes grouped by channel, four to a channel.
    const __m128i byChannel = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
    const __m128i first = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), byChannel);
    const __m128i second = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), byChannel);
    const __m128i firstRows[3] = {first, _mm_srli_si128(first, 4), _mm_srli_si128(first, 8)};
    const __m128i secondRows[3] = {second, _mm_srli_si128(second, 4), _mm_srli_si128(second, 8)};
    for (int c = 0; c < 3; ++c) {
        const __m256i index = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_cvtepu8_epi32(firstRows[c])),
                                                      _mm_cvtepu8_epi32(secondRows[c]), 1);
        _mm512_store_pd(x.v[c] + i, Eights::gather(values + 256 * c, index));
    }
}

// A block's pixels as rows: the tabulated values of bytes, or words over
// 65535. Channels is the run's inputs where 3 or 4, else 0 (then read from
// the run).
template <int Channels, typename Word>
ROWS_AVX2 void readPixels(const NxoChainRun& run, const Word* in, std::size_t inStride, std::size_t n,
                          std::size_t lanes, Rows& x, WordRows& words)
{
    const int channels = Channels != 0 ? Channels : run.inputs;
    if constexpr (sizeof(Word) == 1) {
        std::size_t first = 0;
        if constexpr (Channels == 4)
            if (inStride == 4)
                for (; first + 4 <= n; first += 4, in += 16)
                    lookUpFour(run.byteValues.data(), in, first, x);
        if constexpr (Channels == 3)
            if (inStride == 3 && nxoChainRunTakesEights())
                for (; first + 10 <= n; first += 8, in += 24)
                    lookUpEightOfThree(run.byteValues.data(), in, first, x);
        for (std::size_t i = first; i < n; ++i, in += inStride)
            for (int c = 0; c < channels; ++c)
                x.v[c][i] = run.byteValues[static_cast<std::size_t>(c) * 256 + in[c]];
    } else {
        std::size_t first = 0;
        if constexpr (Channels != 0)
            if (inStride == Channels) {
                if (nxoChainRunTakesEights())
                    for (; first + 8 <= n; first += 8, in += 8 * Channels)
                        loadEight<Channels>(in, first, x);
                for (; first + 4 <= n; first += 4, in += 4 * Channels)
                    loadFour<Channels>(in, first, x);
            }
        for (std::size_t i = first; i < n; ++i, in += inStride)
            for (int c = 0; c < channels; ++c)
                words[c][i] = in[c];
        for (int c = 0; c < channels; ++c) {
            std::fill(words[c] + n, words[c] + lanes, 0);
            for (std::size_t i = first; i < lanes; i += 4)
                _mm256_store_pd(x.v[c] + i,
                                Fours::unitOfWords(_mm_load_si128(reinterpret_cast<const __m128i*>(words[c] + i))));
        }
    }
}

// Sixteen bytes of pixels at out: where streamed (out aligned to sixteen),
// past the caches, which a run larger than they are would only fill with
// pixels it has done with, after reading each line in first to write it.
ROWS_AVX2 inline void store(__m128i* out, __m128i v, bool stream)
{
    if (stream)
        _mm_stream_si128(out, v);
    else
        _mm_storeu_si128(out, v);
}

// Four pixels' words from rows of three or four channels, packed as
// pixels (four channels streamed where stream says); where three, the
// twelve values written alone.
template <int Channels>
ROWS_AVX2 void storeFour(const WordRows& words, std::size_t i, std::uint16_t* out, bool stream)
{
    const auto row = [&](int c) {
        return c < Channels ? _mm_load_si128(reinterpret_cast<const __m128i*>(words[c] + i)) : _mm_setzero_si128();
    };
    const __m128i first = _mm_packus_epi32(row(0), row(1));
    const __m128i second = _mm_packus_epi32(row(2), row(3));
    const __m128i even = _mm_unpacklo_epi16(first, second);
    const __m128i odd = _mm_unpackhi_epi16(first, second);
    __m128i pixels01 = _mm_unpacklo_epi16(even, odd);
    __m128i pixels23 = _mm_unpackhi_epi16(even, odd);
    if constexpr (Channels == 4) {
        store(reinterpret_cast<__m128i*>(out), pixels01, stream);
        store(reinterpret_cast<__m128i*>(out + 8), pixels23, stream);
    } else {
        const __m128i drop = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
        pixels01 = _mm_shuffle_epi8(pixels01, drop);
        pixels23 = _mm_shuffle_epi8(pixels23, drop);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pixels01);
        std::memcpy(out + 4, reinterpret_cast<const char*>(&pixels01) + 8, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), pixels23);
        std::memcpy(out + 10, reinterpret_cast<const char*>(&pixels23) + 8, 4);
    }
}

template <int Channels>
ROWS_AVX2 void storeFour(const WordRows& words, std::size_t i, std::uint8_t* out, bool stream)
{
    const auto row = [&](int c) {
        return c < Channels ? _mm_srli_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(words[c] + i)), 8)
                            : _mm_setzero_si128();
    };
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(row(0), row(1)), _mm_packus_epi32(row(2), row(3)));
    if constexpr (Channels == 4) {
        const __m128i pixels =
            _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
        store(reinterpret_cast<__m128i*>(out), pixels, stream);
    } else {
        const __m128i pixels =
            _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pixels);
        std::memcpy(out + 8, reinterpret_cast<const char*>(&pixels) + 8, 4);
    }
}

// A block's rows as pixels: each value's nearest word, or that word's byte
// (its high byte, or the word over 257 for Lab). Where the run ends in a
// quantization of every output (quantize), its words, which are the words
// of the values it would leave. Channels as readPixels.
template <int Channels, typename Word>
ROWS_AVX2 void writePixels(const NxoChainRun& run, const NxoChainOp* quantize, const Rows& x, std::size_t n,
                           std::size_t lanes, WordRows& words, Word* out, std::size_t outStride, bool stream)
{
    const int channels = Channels != 0 ? Channels : run.outputs;
    byLanes(lanes, [&](auto width, std::size_t first, std::size_t end) {
        width.wordRows(quantize, channels, x, words, first, end);
    });
    if (sizeof(Word) == 1 && run.labOutput) {
        for (std::size_t i = 0; i < n; ++i, out += outStride)
            for (int c = 0; c < channels; ++c)
                out[c] = static_cast<Word>(words[c][i] / 257);
        return;
    }
    constexpr int shift = sizeof(Word) == 1 ? 8 : 0;
    std::size_t i = 0;
    if constexpr (Channels != 0)
        if (outStride == Channels)
            for (; i + 4 <= n; i += 4, out += 4 * Channels)
                storeFour<Channels>(words, i, out, stream);
    for (; i < n; ++i, out += outStride)
        for (int c = 0; c < channels; ++c)
            out[c] = static_cast<Word>(words[c][i] >> shift);
}

template <typename Word>
ROWS_AVX2 void applyRows(const NxoChainRun& run, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
                         std::size_t count)
{
    constexpr bool bytes = sizeof(Word) == 1;
    const auto read = run.inputs == 3   ? readPixels<3, Word>
                      : run.inputs == 4 ? readPixels<4, Word>
                                        : readPixels<0, Word>;
    const auto write = run.outputs == 3   ? writePixels<3, Word>
                       : run.outputs == 4 ? writePixels<4, Word>
                                          : writePixels<0, Word>;
    // The run's last quantization left to writing the pixels.
    const std::size_t first = bytes ? run.byteOps : 0;
    const NxoChainOp* last = run.ops.size() > first ? &run.ops.back() : nullptr;
    const NxoChainOp* quantize =
        last != nullptr && last->kind == Kind::Quantize && last->channels == run.outputs ? last : nullptr;
    const std::size_t end = run.ops.size() - (quantize != nullptr ? 1 : 0);
    // Runs of four channels larger than a core's caches stream their pixels
    // out (each block's pixels stay aligned to sixteen bytes, as the first
    // block's are).
    const bool stream = run.outputs == 4 && outStride == 4 && count * 4 * sizeof(Word) >= streamedBytes
                        && reinterpret_cast<std::uintptr_t>(out) % 16 == 0;
    // Zeros where no pixel has put a value yet: the operations then read
    // numbers in every lane and channel, the blocks' last lanes included.
    Rows x{};
    alignas(32) WordRows words;
    for (std::size_t done = 0; done < count; done += block) {
        const std::size_t n = std::min(block, count - done);
        const std::size_t lanes = (n + 3) & ~std::size_t{3};
        for (int c = 0; c < run.inputs; ++c)
            std::fill(x.v[c] + n, x.v[c] + lanes, 0.0);
        read(run, in, inStride, n, lanes, x, words);
        in += n * inStride;
        for (std::size_t o = first; o < end; ++o) {
            // Words read, or quantized, over 65535 (bytes start from the
            // tabulated values, which may lie anywhere).
            const bool inUnit = o > first ? run.ops[o - 1].kind == Kind::Quantize : !bytes;
            if (applyRow(run.ops[o], o + 1 < end ? &run.ops[o + 1] : nullptr, x, n, lanes, bytes, inUnit))
                ++o;
        }
        write(run, quantize, x, n, lanes, words, out, outStride, stream);
        out += n * outStride;
    }
    if (stream)
        _mm_sfence();
}

} // namespace

void nxoChainRunRows8(const NxoChainRun& run, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count)
{
    applyRows(run, in, inStride, out, outStride, count);
}

void nxoChainRunRows16(const NxoChainRun& run, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count)
{
    applyRows(run, in, inStride, out, outStride, count);
}
