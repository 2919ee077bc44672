// What the two ways of running a compiled chain share: blocks of pixels
// whose rows are pixels (NxoChainRun.cpp), or, with AVX2, blocks whose rows
// are channels (NxoChainRunRows.cpp). Both take the same operations on the
// same values, so both give the stages' words.
#pragma once

#include "profiles/NxoChainRun.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <vector>

// Pixels a block holds.
constexpr std::size_t nxoChainBlock = 256;

// Whether runs take the AVX2 paths: where the processor has AVX2 and
// tests have not turned them off.
bool nxoChainRunWide();

// The full scale of the engine's XYZ words (0 to 100 scale).
double nxoChainXyzFull();

// The CIELAB function of every XYZ word over D50's X, Y and Z, as the
// stages take it.
const std::array<std::vector<double>, 3>& nxoChainLabFOfWords();

// Channel c of an InverseCurves operation at one value: sampled where the
// run has the curve's samples (and, in runs of bytes, the word lies clear of
// a byte's step, or the step's linear value settles the byte), else
// evaluated as the stages evaluate it.
double nxoChainInverse(const NxoChainOp& op, std::size_t c, double x, bool bytes);

// w / 65535 for a word w, without a division and to the same bit:
// 1 / 65535 is 2^-16 + 2^-32 + 2^-48 + ... in binary, so w times the first
// three terms is exact, the rest adds below the last bit, and the quotient
// (w's bits repeated) never lies near a rounding tie.
constexpr double nxoWordUnitHigh = 0x1.00010001p-16;
constexpr double nxoWordUnitLow = 0x1.000100010001p-64;

inline double nxoUnitOfWord(std::uint32_t w)
{
    const auto x = static_cast<double>(w);
    return x * nxoWordUnitHigh + x * nxoWordUnitLow;
}

// cellPoint of a grid of g points at four values: their points in index,
// their fractions returned (the same comparisons, products and truncations
// as one value at a time).
__attribute__((target("avx2"))) inline __m256d nxoChainCellPoints(int g, __m256d v, int* index)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    v = _mm256_blendv_pd(zero, v, _mm256_cmp_pd(v, zero, _CMP_GT_OQ));
    v = _mm256_blendv_pd(v, one, _mm256_cmp_pd(v, one, _CMP_GT_OQ));
    const __m256d p = _mm256_mul_pd(_mm256_set1_pd(g - 1), v);
    __m128i points = _mm256_cvttpd_epi32(p);
    const __m256d frac = _mm256_sub_pd(p, _mm256_cvtepi32_pd(points));
    const __m128i last = _mm_set1_epi32(g - 2);
    const __m128i over = _mm_cmpgt_epi32(points, last);
    points = _mm_blendv_epi8(points, last, over);
    _mm_store_si128(reinterpret_cast<__m128i*>(index), points);
    return _mm256_blendv_pd(frac, one, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(over)));
}

// Whether runs of the chain take the rows: the processor has AVX2 and fused
// multiply-adds, tests have not turned AVX2 off, and every operation has a
// row form.
bool nxoChainRunTakesRows(const NxoChainRun& run);
// The run in blocks of channel rows, with AVX2 (nxoChainRunApply8/16's
// arguments).
void nxoChainRunRows8(const NxoChainRun& run, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count);
void nxoChainRunRows16(const NxoChainRun& run, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count);
