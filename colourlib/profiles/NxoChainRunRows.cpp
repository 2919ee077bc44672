// A compiled chain run with AVX2 and fused multiply-adds in blocks whose rows
// are channels: each operation then takes four pixels a vector with no
// gathering of a channel from the pixels' rows. The arithmetic is that of the blocks of pixels in
// NxoChainRun.cpp, operation by operation, in the same order and without
// fused multiply-adds (the file is built without contraction), so the words
// are the same. Two steps are cheaper to the same bit: a word read back over
// 65535 takes nxoUnitOfWord, and a division by a constant b takes
// q = a (1 / b) and one correction, q + (a - q b) (1 / b), the remainder
// exact in a fused multiply-add: with 1 / b rounded to nearest, that is the
// quotient rounded to nearest.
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

#define ROWS_AVX2 __attribute__((target("avx2,fma")))
#define ROWS_AVX512 __attribute__((target("avx512f,avx512bw,avx2,fma")))

ROWS_AVX2 inline __m256d unitOfWords(__m128i words)
{
    const __m256d x = _mm256_cvtepi32_pd(words);
    return _mm256_fmadd_pd(x, _mm256_set1_pd(nxoWordUnitLow), _mm256_mul_pd(x, _mm256_set1_pd(nxoWordUnitHigh)));
}

ROWS_AVX2 inline __m256d divide(__m256d a, double b)
{
    const __m256d divisor = _mm256_set1_pd(b);
    const __m256d reciprocal = _mm256_set1_pd(1.0 / b);
    const __m256d q = _mm256_mul_pd(a, reciprocal);
    return _mm256_fmadd_pd(_mm256_fnmadd_pd(q, divisor, a), reciprocal, q);
}

// max(v, 0) keeps 0 where v is not a number, as the clip to 0..1 does.
ROWS_AVX2 inline __m256d clipToUnit(__m256d v)
{
    return _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(1.0));
}

// The nearest words of four values (0 to 1).
ROWS_AVX2 inline __m128i word(const double* row)
{
    return _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(row), _mm256_set1_pd(65535.0)), _mm256_set1_pd(0.5)));
}

ROWS_AVX2 inline __m256d gather(const double* t, __m128i index)
{
    // (The masked form: the plain one leaves GCC 12 warning of an unset
    // operand.)
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), t, index, all, 8);
}

ROWS_AVX512 inline __m512d unitOfWords8(__m256i words)
{
    const __m512d x = _mm512_maskz_cvtepi32_pd(0xff, words);
    return _mm512_fmadd_pd(x, _mm512_set1_pd(nxoWordUnitLow), _mm512_mul_pd(x, _mm512_set1_pd(nxoWordUnitHigh)));
}

ROWS_AVX512 inline __m512d divide8(__m512d a, double b)
{
    const __m512d divisor = _mm512_set1_pd(b);
    const __m512d reciprocal = _mm512_set1_pd(1.0 / b);
    const __m512d q = _mm512_mul_pd(a, reciprocal);
    return _mm512_fmadd_pd(_mm512_fnmadd_pd(q, divisor, a), reciprocal, q);
}

// A row's values eight at a time through a curve's table of count entries,
// as curveRow takes four (the masked forms: the plain ones leave GCC 12
// warning of unset operands); the lanes it took, a multiple of eight.
ROWS_AVX512 std::size_t curveRowByEights(const NxoChainCurve& curve, double* row, std::size_t lanes, bool inUnit)
{
    constexpr __mmask8 all = 0xff;
    const double* t = curve.table;
    const __m512d last = _mm512_set1_pd(curve.count - 1);
    const __m256i top = _mm256_set1_epi32(curve.count - 2);
    std::size_t i = 0;
    for (; i + 8 <= lanes; i += 8) {
        const __m512d v = _mm512_load_pd(row + i);
        const __m512d p =
            _mm512_mul_pd(last, inUnit ? v
                                       : _mm512_maskz_min_pd(all, _mm512_maskz_max_pd(all, v, _mm512_setzero_pd()),
                                                             _mm512_set1_pd(1.0)));
        const __m256i k = _mm256_min_epi32(_mm512_maskz_cvttpd_epi32(all, p), top);
        const __m512d below = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), all, k, t, 8);
        const __m512d above = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), all, k, t + 1, 8);
        _mm512_store_pd(row + i,
                        _mm512_add_pd(below, _mm512_mul_pd(_mm512_sub_pd(above, below),
                                                           _mm512_sub_pd(p, _mm512_maskz_cvtepi32_pd(all, k)))));
    }
    return i;
}

ROWS_AVX2 void curveRow(const NxoChainCurve& curve, double* row, std::size_t lanes, bool inUnit)
{
    const double* t = curve.table;
    if (curve.mode == 1) {
        const __m256d last = _mm256_set1_pd(curve.count - 1);
        const __m128i top = _mm_set1_epi32(curve.count - 2);
        const std::size_t eights = nxoChainRunTakesEights() ? curveRowByEights(curve, row, lanes, inUnit) : 0;
        for (std::size_t i = eights; i < lanes; i += 4) {
            const __m256d v = _mm256_load_pd(row + i);
            const __m256d p = _mm256_mul_pd(last, inUnit ? v : clipToUnit(v));
            const __m128i k = _mm_min_epi32(_mm256_cvttpd_epi32(p), top);
            const __m256d below = gather(t, k);
            const __m256d above = gather(t + 1, k);
            _mm256_store_pd(row + i, _mm256_add_pd(below, _mm256_mul_pd(_mm256_sub_pd(above, below),
                                                                        _mm256_sub_pd(p, _mm256_cvtepi32_pd(k)))));
        }
    } else if (curve.mode == 2) {
        const __m256d first = _mm256_set1_pd(t[0]);
        const __m256d rise = _mm256_set1_pd(t[1] - t[0]);
        for (std::size_t i = 0; i < lanes; i += 4)
            _mm256_store_pd(row + i, _mm256_add_pd(first, _mm256_mul_pd(rise, _mm256_load_pd(row + i))));
    }
}

// Each output row the same sums in the same order as one row at a time
// (((m0 x + m1 y) + m2 z) + offset), clamped to lo..hi with a value that
// is not a number kept.
ROWS_AVX512 std::size_t affineRowsByEights(const NxoChainOp& op, Rows& x, std::size_t lanes)
{
    constexpr __mmask8 all = 0xff;
    const auto& m = op.matrix;
    const __m512d lo = _mm512_set1_pd(op.lo);
    const __m512d hi = _mm512_set1_pd(op.hi);
    std::size_t i = 0;
    for (; i + 8 <= lanes; i += 8) {
        const __m512d v0 = _mm512_load_pd(x.v[0] + i);
        const __m512d v1 = _mm512_load_pd(x.v[1] + i);
        const __m512d v2 = _mm512_load_pd(x.v[2] + i);
        for (std::size_t r = 0; r < 3; ++r) {
            const __m512d y =
                _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(m[3 * r]), v0),
                                                          _mm512_mul_pd(_mm512_set1_pd(m[3 * r + 1]), v1)),
                                            _mm512_mul_pd(_mm512_set1_pd(m[3 * r + 2]), v2)),
                              _mm512_set1_pd(m[9 + r]));
            _mm512_store_pd(x.v[r] + i, _mm512_maskz_min_pd(all, hi, _mm512_maskz_max_pd(all, lo, y)));
        }
    }
    return i;
}

ROWS_AVX2 void affineRows(const NxoChainOp& op, Rows& x, std::size_t lanes)
{
    const auto& m = op.matrix;
    const __m256d lo = _mm256_set1_pd(op.lo);
    const __m256d hi = _mm256_set1_pd(op.hi);
    const std::size_t eights = nxoChainRunTakesEights() ? affineRowsByEights(op, x, lanes) : 0;
    for (std::size_t i = eights; i < lanes; i += 4) {
        const __m256d v0 = _mm256_load_pd(x.v[0] + i);
        const __m256d v1 = _mm256_load_pd(x.v[1] + i);
        const __m256d v2 = _mm256_load_pd(x.v[2] + i);
        for (std::size_t r = 0; r < 3; ++r) {
            const __m256d y =
                _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(m[3 * r]), v0),
                                                          _mm256_mul_pd(_mm256_set1_pd(m[3 * r + 1]), v1)),
                                            _mm256_mul_pd(_mm256_set1_pd(m[3 * r + 2]), v2)),
                              _mm256_set1_pd(m[9 + r]));
            _mm256_store_pd(x.v[r] + i, _mm256_min_pd(hi, _mm256_max_pd(lo, y)));
        }
    }
}

// A quantization's words: of clamp(v, 0, top) * factor, rounded or
// truncated (clipped to 65535 first), four or eight values a vector.
template <int Lanes>
struct LaneTypes;
template <>
struct LaneTypes<4> {
    using Doubles = __m256d;
};
template <>
struct LaneTypes<8> {
    using Doubles = __m512d;
};

template <int Lanes>
struct Quantization {
    using Doubles = typename LaneTypes<Lanes>::Doubles;
    Doubles top;
    Doubles factor;
    Doubles half;
};

template <int Lanes>
__attribute__((always_inline)) inline Quantization<Lanes> quantizationOf(const NxoChainOp& op)
{
    const typename Quantization<Lanes>::Doubles zero{};
    return {zero + op.top, zero + op.factor, zero + (op.round ? 0.5 : 0.0)};
}

ROWS_AVX2 inline __m128i wordsOf(const Quantization<4>& q, __m256d v)
{
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), q.top);
    return _mm256_cvttpd_epi32(
        _mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(v, q.factor), q.half), _mm256_set1_pd(65535.0)));
}

ROWS_AVX512 inline __m256i wordsOf(const Quantization<8>& q, __m512d v)
{
    constexpr __mmask8 all = 0xff;
    v = _mm512_maskz_min_pd(all, _mm512_maskz_max_pd(all, v, _mm512_setzero_pd()), q.top);
    return _mm512_maskz_cvttpd_epi32(
        all, _mm512_maskz_min_pd(all, _mm512_add_pd(_mm512_mul_pd(v, q.factor), q.half), _mm512_set1_pd(65535.0)));
}

// The words read back over 65535, eight at a time with AVX-512; the lanes
// it took, a multiple of eight.
ROWS_AVX512 std::size_t quantizeRowsByEights(const NxoChainOp& op, Rows& x, std::size_t lanes)
{
    const auto q = quantizationOf<8>(op);
    const std::size_t eights = lanes & ~std::size_t{7};
    for (int c = 0; c < op.channels; ++c) {
        double* row = x.v[c];
        for (std::size_t i = 0; i < eights; i += 8)
            _mm512_store_pd(row + i, unitOfWords8(wordsOf(q, _mm512_load_pd(row + i))));
    }
    return eights;
}

// The words read back over 65535.
ROWS_AVX2 void quantizeRows(const NxoChainOp& op, Rows& x, std::size_t lanes)
{
    const auto q = quantizationOf<4>(op);
    const std::size_t eights = nxoChainRunTakesEights() ? quantizeRowsByEights(op, x, lanes) : 0;
    for (int c = 0; c < op.channels; ++c) {
        double* row = x.v[c];
        for (std::size_t i = eights; i < lanes; i += 4)
            _mm256_store_pd(row + i, unitOfWords(wordsOf(q, _mm256_load_pd(row + i))));
    }
}

// The point below four values in a grid (last: its last point, g - 1), in
// below, and the values' fractions of the way up from it, returned: the
// blocks of pixels' truncation, capped at the last point but one, which
// gives a value at the top what the blocks give it (that point, and a
// fraction of 1).
ROWS_AVX2 inline __m256d cellPoint(__m256d last, __m256d lastButOne, __m256d v, __m256d* below)
{
    const __m256d p = _mm256_mul_pd(last, clipToUnit(v));
    *below = _mm256_min_pd(_mm256_round_pd(p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), lastButOne);
    return _mm256_sub_pd(p, *below);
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

// Each pixel's cell in a copied grid (its first point) and the weights of
// the cell's corners (cornerWeights), four pixels a vector.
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

// A block's cells and weights (CellWeights) eight pixels at a time with
// AVX-512; the lanes it took, a multiple of eight.
template <int Inputs>
ROWS_AVX512 std::size_t cellWeightsByEights(const NxoChainOp& op, const Rows& x, std::size_t lanes,
                                            CellWeights<Inputs>& cw)
{
    constexpr __mmask8 all = 0xff;
    __m512d last[Inputs];
    __m512d lastButOne[Inputs];
    __m512d strides[Inputs];
    for (int j = 0; j < Inputs; ++j) {
        last[j] = _mm512_set1_pd(op.clut->grid[j] - 1);
        lastButOne[j] = _mm512_set1_pd(op.clut->grid[j] - 2);
        strides[j] = _mm512_set1_pd(op.pointStrides[static_cast<std::size_t>(j)]);
    }
    const __m512d one = _mm512_set1_pd(1.0);
    std::size_t i = 0;
    for (; i + 8 <= lanes; i += 8) {
        __m512d first = _mm512_setzero_pd();
        __m512d up[Inputs];
#pragma GCC unroll 4
        for (int j = 0; j < Inputs; ++j) {
            const __m512d v = _mm512_load_pd(x.v[j] + i);
            const __m512d p =
                _mm512_mul_pd(last[j], _mm512_maskz_min_pd(all, _mm512_maskz_max_pd(all, v, _mm512_setzero_pd()), one));
            const __m512d below = _mm512_maskz_min_pd(
                all, _mm512_maskz_roundscale_pd(all, p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), lastButOne[j]);
            up[j] = _mm512_sub_pd(p, below);
            first = _mm512_add_pd(first, _mm512_mul_pd(below, strides[j]));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(cw.base + i), _mm512_maskz_cvttpd_epi32(all, first));
        __m512d w[1 << Inputs];
        cornerWeights<Inputs>(up, one, w);
#pragma GCC unroll 16
        for (int c = 0; c < (1 << Inputs); ++c)
            _mm512_store_pd(cw.w[c] + i, w[c]);
    }
    return i;
}

template <int Inputs>
ROWS_AVX2 void cellWeights(const NxoChainOp& op, const Rows& x, std::size_t lanes, CellWeights<Inputs>& cw)
{
    __m256d last[Inputs];
    __m256d lastButOne[Inputs];
    __m256d strides[Inputs];
    for (int j = 0; j < Inputs; ++j) {
        last[j] = _mm256_set1_pd(op.clut->grid[j] - 1);
        lastButOne[j] = _mm256_set1_pd(op.clut->grid[j] - 2);
        strides[j] = _mm256_set1_pd(op.pointStrides[static_cast<std::size_t>(j)]);
    }
    // Grids of three inputs take eight pixels at a time where they can (four
    // inputs gain nothing so).
    std::size_t i = 0;
    if constexpr (Inputs == 3)
        if (nxoChainRunTakesEights())
            i = cellWeightsByEights<Inputs>(op, x, lanes, cw);
    for (; i < lanes; i += 4) {
        __m256d first = _mm256_setzero_pd();
        __m256d up[Inputs];
#pragma GCC unroll 4
        for (int j = 0; j < Inputs; ++j) {
            __m256d below;
            up[j] = cellPoint(last[j], lastButOne[j], _mm256_load_pd(x.v[j] + i), &below);
            first = _mm256_add_pd(first, _mm256_mul_pd(below, strides[j]));
        }
        const __m128i cell = _mm256_cvttpd_epi32(first);
        _mm_store_si128(reinterpret_cast<__m128i*>(cw.base + i), cell);
        __m256d w[1 << Inputs];
        cornerWeights<Inputs>(up, _mm256_set1_pd(1.0), w);
#pragma GCC unroll 16
        for (int c = 0; c < (1 << Inputs); ++c)
            _mm256_store_pd(cw.w[c] + i, w[c]);
    }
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

// The pixels' sums turned into rows over scale, eight pixels at a time with
// AVX-512; the lanes it took, a multiple of eight.
template <int Outputs>
ROWS_AVX512 std::size_t sumsAsRowsByEights(const double (*sums)[4], Rows& x, std::size_t lanes, double scale)
{
    constexpr __mmask8 all = 0xff;
    // Channels 0 and 1, and 2 and 3, of four pixels two vectors hold.
    const __m512i lowChannels = _mm512_set_epi64(13, 9, 5, 1, 12, 8, 4, 0);
    const __m512i highChannels = _mm512_set_epi64(15, 11, 7, 3, 14, 10, 6, 2);
    std::size_t i = 0;
    for (; i + 8 <= lanes; i += 8) {
        const __m512d a = _mm512_load_pd(sums[i]);
        const __m512d b = _mm512_load_pd(sums[i + 2]);
        const __m512d c = _mm512_load_pd(sums[i + 4]);
        const __m512d d = _mm512_load_pd(sums[i + 6]);
        const __m512d first01 = _mm512_maskz_permutex2var_pd(all, a, lowChannels, b);
        const __m512d second01 = _mm512_maskz_permutex2var_pd(all, c, lowChannels, d);
        const __m512d first23 = _mm512_maskz_permutex2var_pd(all, a, highChannels, b);
        const __m512d second23 = _mm512_maskz_permutex2var_pd(all, c, highChannels, d);
        _mm512_store_pd(x.v[0] + i, divide8(_mm512_maskz_shuffle_f64x2(all, first01, second01, 0x44), scale));
        _mm512_store_pd(x.v[1] + i, divide8(_mm512_maskz_shuffle_f64x2(all, first01, second01, 0xee), scale));
        _mm512_store_pd(x.v[2] + i, divide8(_mm512_maskz_shuffle_f64x2(all, first23, second23, 0x44), scale));
        if (Outputs == 4)
            _mm512_store_pd(x.v[3] + i, divide8(_mm512_maskz_shuffle_f64x2(all, first23, second23, 0xee), scale));
    }
    return i;
}

// A copied grid of three or four inputs and three or four outputs: the
// cells and weights of a block's pixels first, then each pixel's sums over
// the corners, then the pixels' outputs turned into rows.
template <int Inputs, int Outputs, typename Point>
ROWS_AVX2 void clutRows(const NxoChainOp& op, const Point* points, Rows& x, std::size_t lanes, double scale)
{
    constexpr int corners = 1 << Inputs;
    CellWeights<Inputs> cw;
    cellWeights<Inputs>(op, x, lanes, cw);
    std::size_t offsets[corners];
    for (int c = 0; c < corners; ++c)
        offsets[c] = op.pointCorners[static_cast<std::size_t>(c)];
    alignas(64) double sums[block][4];
    if constexpr (Inputs == 3)
        cornerSumsByPixel<corners>(points, cw, offsets, lanes, sums);
    else
        cornerSumsByFours<corners>(points, cw, offsets, lanes, sums);
    const std::size_t eights = nxoChainRunTakesEights() ? sumsAsRowsByEights<Outputs>(sums, x, lanes, scale) : 0;
    for (std::size_t i = eights; i < lanes; i += 4) {
        const __m256d sum0 = _mm256_load_pd(sums[i]);
        const __m256d sum1 = _mm256_load_pd(sums[i + 1]);
        const __m256d sum2 = _mm256_load_pd(sums[i + 2]);
        const __m256d sum3 = _mm256_load_pd(sums[i + 3]);
        const __m256d low01 = _mm256_unpacklo_pd(sum0, sum1);
        const __m256d high01 = _mm256_unpackhi_pd(sum0, sum1);
        const __m256d low23 = _mm256_unpacklo_pd(sum2, sum3);
        const __m256d high23 = _mm256_unpackhi_pd(sum2, sum3);
        _mm256_store_pd(x.v[0] + i, divide(_mm256_permute2f128_pd(low01, low23, 0x20), scale));
        _mm256_store_pd(x.v[1] + i, divide(_mm256_permute2f128_pd(high01, high23, 0x20), scale));
        _mm256_store_pd(x.v[2] + i, divide(_mm256_permute2f128_pd(low01, low23, 0x31), scale));
        if (Outputs == 4)
            _mm256_store_pd(x.v[3] + i, divide(_mm256_permute2f128_pd(high01, high23, 0x31), scale));
    }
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

struct RowWords {
    ROWS_AVX2 __m128i operator()(const double* row) const { return word(row); }
};

struct QuantizedWords {
    Quantization<4> q;
    ROWS_AVX2 __m128i operator()(const double* row) const { return wordsOf(q, _mm256_load_pd(row)); }
};

// Lab from the CIELAB function of X, Y and Z, as the stages take it from
// XYZ words (the function's values read from a table), each on the scale
// of the Lab words; words(row) gives the XYZ words at row: the rows' own
// (RowWords), or a quantization's of the rows (QuantizedWords, which the
// quantization then need not store).
ROWS_AVX512 std::size_t quantizedXyzToLabByEights(const NxoChainOp& op, Rows& x, std::size_t lanes)
{
    constexpr __mmask8 all = 0xff;
    const auto q = quantizationOf<8>(op);
    const auto& f = nxoChainLabFOfWords();
    const __m512d zero = _mm512_setzero_pd();
    std::size_t i = 0;
    for (; i + 8 <= lanes; i += 8) {
        const __m512d fx = _mm512_mask_i32gather_pd(zero, all, wordsOf(q, _mm512_load_pd(x.v[0] + i)), f[0].data(), 8);
        const __m512d fy = _mm512_mask_i32gather_pd(zero, all, wordsOf(q, _mm512_load_pd(x.v[1] + i)), f[1].data(), 8);
        const __m512d fz = _mm512_mask_i32gather_pd(zero, all, wordsOf(q, _mm512_load_pd(x.v[2] + i)), f[2].data(), 8);
        __m512d L = _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(116.0), fy), _mm512_set1_pd(16.0));
        L = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(L, zero, _CMP_LT_OQ), L, zero);
        const __m512d a = _mm512_mul_pd(_mm512_set1_pd(500.0), _mm512_sub_pd(fx, fy));
        const __m512d b = _mm512_mul_pd(_mm512_set1_pd(200.0), _mm512_sub_pd(fy, fz));
        const __m512d offset = _mm512_set1_pd(128.0);
        _mm512_store_pd(x.v[0] + i, divide8(L, 100.0));
        _mm512_store_pd(x.v[1] + i, divide8(_mm512_add_pd(a, offset), 255.0));
        _mm512_store_pd(x.v[2] + i, divide8(_mm512_add_pd(b, offset), 255.0));
    }
    return i;
}

template <typename WordsAt>
ROWS_AVX2 void xyzWordsToLabRows(Rows& x, std::size_t first, std::size_t lanes, const WordsAt& words)
{
    const auto& f = nxoChainLabFOfWords();
    const __m256d zero = _mm256_setzero_pd();
    for (std::size_t i = first; i < lanes; i += 4) {
        const __m256d fx = gather(f[0].data(), words(x.v[0] + i));
        const __m256d fy = gather(f[1].data(), words(x.v[1] + i));
        const __m256d fz = gather(f[2].data(), words(x.v[2] + i));
        __m256d L = _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(116.0), fy), _mm256_set1_pd(16.0));
        L = _mm256_blendv_pd(L, zero, _mm256_cmp_pd(L, zero, _CMP_LT_OQ));
        const __m256d a = _mm256_mul_pd(_mm256_set1_pd(500.0), _mm256_sub_pd(fx, fy));
        const __m256d b = _mm256_mul_pd(_mm256_set1_pd(200.0), _mm256_sub_pd(fy, fz));
        const __m256d offset = _mm256_set1_pd(128.0);
        _mm256_store_pd(x.v[0] + i, divide(L, 100.0));
        _mm256_store_pd(x.v[1] + i, divide(_mm256_add_pd(a, offset), 255.0));
        _mm256_store_pd(x.v[2] + i, divide(_mm256_add_pd(b, offset), 255.0));
    }
}

ROWS_AVX2 inline __m256d labFInverse(__m256d u)
{
    const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(u, u), u);
    const __m256d line =
        _mm256_mul_pd(_mm256_sub_pd(u, _mm256_set1_pd(nxoLabSixteenOver116)), _mm256_set1_pd(nxoLabInverseKappa));
    return _mm256_blendv_pd(line, cube, _mm256_cmp_pd(u, _mm256_set1_pd(nxoLabSixOver29), _CMP_GE_OQ));
}

// XYZ (over the XYZ words' full scale) from Lab words, as nxoLabToXYZ
// takes it.
ROWS_AVX2 void labToXyzRows(Rows& x, std::size_t lanes, double toUnit)
{
    const __m256d offset = _mm256_set1_pd(128.0);
    const __m256d range = _mm256_set1_pd(255.0);
    const __m256d unit = _mm256_set1_pd(toUnit);
    for (std::size_t i = 0; i < lanes; i += 4) {
        const __m256d L = _mm256_mul_pd(_mm256_load_pd(x.v[0] + i), _mm256_set1_pd(100.0));
        const __m256d a = _mm256_sub_pd(_mm256_mul_pd(_mm256_load_pd(x.v[1] + i), range), offset);
        const __m256d b = _mm256_sub_pd(_mm256_mul_pd(_mm256_load_pd(x.v[2] + i), range), offset);
        const __m256d fy = _mm256_mul_pd(_mm256_add_pd(L, _mm256_set1_pd(16.0)), _mm256_set1_pd(1.0 / 116.0));
        const __m256d fx = _mm256_add_pd(fy, _mm256_mul_pd(_mm256_set1_pd(0.002), a));
        const __m256d fz = _mm256_sub_pd(fy, _mm256_mul_pd(_mm256_set1_pd(0.005), b));
        const __m256d xyz[3] = {_mm256_mul_pd(_mm256_set1_pd(nxoWhiteD50[0]), labFInverse(fx)),
                                _mm256_mul_pd(_mm256_set1_pd(nxoWhiteD50[1]), labFInverse(fy)),
                                _mm256_mul_pd(_mm256_set1_pd(nxoWhiteD50[2]), labFInverse(fz))};
        for (std::size_t k = 0; k < 3; ++k)
            _mm256_store_pd(x.v[k] + i, _mm256_mul_pd(xyz[k], unit));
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
// interpolated between them four at a time; the values they do not settle
// (not numbers, and in runs of bytes words within a word of a byte's step),
// and every value of a curve without samples, one at a time as
// nxoChainInverse takes them.
ROWS_AVX2 void inverseRow(const NxoChainOp& op, std::size_t c, double* row, std::size_t n, std::size_t lanes,
                          bool bytes)
{
    const float* samples = op.inverseSamples[c];
    if (samples == nullptr) {
        for (std::size_t i = 0; i < n; ++i)
            row[i] = nxoChainInverse(op, c, row[i], bytes);
        return;
    }
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (std::size_t i = 0; i < lanes; i += 4) {
        const __m256d v = _mm256_load_pd(row + i);
        const __m256d p = _mm256_mul_pd(clipToUnit(v), _mm256_set1_pd(65535.0));
        const __m128i at = _mm256_cvttpd_epi32(p);
        const __m128 below = _mm_mask_i32gather_ps(_mm_setzero_ps(), samples, at, all, 4);
        const __m128 above = _mm_mask_i32gather_ps(_mm_setzero_ps(), samples + 1, at, all, 4);
        const __m256d w =
            _mm256_add_pd(_mm256_cvtps_pd(below), _mm256_mul_pd(_mm256_cvtps_pd(_mm_sub_ps(above, below)),
                                                                _mm256_sub_pd(p, _mm256_cvtepi32_pd(at))));
        // Words whose byte is 255 or 0 after the step up: within a word
        // of a byte's step.
        const __m128i next =
            _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(w, _mm256_set1_pd(0.5))), _mm_set1_epi32(1));
        const __m128i nearStep = _mm_cmplt_epi32(_mm_and_si128(next, _mm_set1_epi32(255)), _mm_set1_epi32(2));
        const __m256d numbers = _mm256_and_pd(_mm256_cmp_pd(v, v, _CMP_ORD_Q), _mm256_cmp_pd(w, w, _CMP_ORD_Q));
        const __m256d settled =
            bytes ? _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(nearStep)), numbers) : numbers;
        const int sampled = _mm256_movemask_pd(settled);
        _mm256_store_pd(row + i, divide(w, 65535.0));
        if (sampled != 0xf)
            for (std::size_t k = 0; k < 4 && i + k < n; ++k)
                if ((sampled & (1 << k)) == 0)
                    row[i + k] = nxoChainInverse(op, c, v[k], bytes);
    }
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
        const std::size_t eights = nxoChainRunTakesEights() ? quantizedXyzToLabByEights(op, x, lanes) : 0;
        xyzWordsToLabRows(x, eights, lanes, QuantizedWords{quantizationOf<4>(op)});
        return true;
    }
    switch (op.kind) {
    case Kind::Scale:
        asPixels(op, x, n, bytes);
        break;
    case Kind::Affine:
        affineRows(op, x, lanes);
        break;
    case Kind::Curves:
        for (int c = 0; c < op.channels; ++c)
            curveRow(op.curves[static_cast<std::size_t>(c)], x.v[c], lanes, inUnit);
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
        labToXyzRows(x, lanes, 1.0 / nxoChainXyzFull());
        break;
    case Kind::XyzToLab:
        if (op.fromWords)
            xyzWordsToLabRows(x, 0, lanes, RowWords());
        else
            asPixels(op, x, n, bytes);
        break;
    case Kind::Quantize:
        quantizeRows(op, x, lanes);
        break;
    }
    return false;
}

using Words = std::int32_t[nxoMaxStageChannels][block];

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
        _mm256_store_pd(x.v[c] + i, unitOfWords(_mm_cvtepu16_epi32(rows[c])));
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
        _mm512_store_pd(x.v[c] + i, unitOfWords8(_mm512_maskz_extracti64x4_epi64(0xf, lanes, 0)));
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
        _mm256_store_pd(x.v[c] + i, gather(values + 256 * c, _mm_cvtepu8_epi32(rows[c])));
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
        _mm512_store_pd(x.v[c] + i, _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, index, values + 256 * c, 8));
    }
}

// A block's pixels as rows: the tabulated values of bytes, or words over
// 65535. Channels is the run's inputs where 3 or 4, else 0 (then read from
// the run).
template <int Channels, typename Word>
ROWS_AVX2 void readPixels(const NxoChainRun& run, const Word* in, std::size_t inStride, std::size_t n,
                          std::size_t lanes, Rows& x, Words& words)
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
                                unitOfWords(_mm_load_si128(reinterpret_cast<const __m128i*>(words[c] + i))));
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
ROWS_AVX2 void storeFour(const Words& words, std::size_t i, std::uint16_t* out, bool stream)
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
ROWS_AVX2 void storeFour(const Words& words, std::size_t i, std::uint8_t* out, bool stream)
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

// The words of a block's rows in a quantization, eight at a time with
// AVX-512; the lanes it took, a multiple of eight.
ROWS_AVX512 std::size_t wordsByEights(const NxoChainOp& quantize, int channels, const Rows& x, std::size_t lanes,
                                      Words& words)
{
    const auto q = quantizationOf<8>(quantize);
    const std::size_t eights = lanes & ~std::size_t{7};
    for (int c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < eights; i += 8)
            _mm256_store_si256(reinterpret_cast<__m256i*>(words[c] + i), wordsOf(q, _mm512_load_pd(x.v[c] + i)));
    return eights;
}

// A block's rows as pixels: each value's nearest word, or that word's byte
// (its high byte, or the word over 257 for Lab). Where the run ends in a
// quantization of every output (quantize), its words, which are the words
// of the values it would leave. Channels as readPixels.
template <int Channels, typename Word>
ROWS_AVX2 void writePixels(const NxoChainRun& run, const NxoChainOp* quantize, const Rows& x, std::size_t n,
                           std::size_t lanes, Words& words, Word* out, std::size_t outStride, bool stream)
{
    const int channels = Channels != 0 ? Channels : run.outputs;
    if (quantize != nullptr) {
        const auto q = quantizationOf<4>(*quantize);
        const std::size_t eights = nxoChainRunTakesEights() ? wordsByEights(*quantize, channels, x, lanes, words) : 0;
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = eights; i < lanes; i += 4)
                _mm_store_si128(reinterpret_cast<__m128i*>(words[c] + i), wordsOf(q, _mm256_load_pd(x.v[c] + i)));
    } else {
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < lanes; i += 4)
                _mm_store_si128(reinterpret_cast<__m128i*>(words[c] + i), word(x.v[c] + i));
    }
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
    alignas(32) Words words;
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
