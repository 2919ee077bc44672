// Count-first vector kernels on caller-owned arrays of doubles.
//
// The element count comes first, output arrays come last; an output may be
// the same array as an input. Sums and dot products of more than 32 terms are
// pairwise to keep rounding error low for long spectra.
#pragma once

#include <cstdint>

double nxoVecSum(int n, const double* v);
// Stores the n double arguments that follow in dst, in order.
void nxoVecSetValues(int n, double* dst, ...);
void nxoVecFill(int n, double* v, double value);
// Limits v[i] to [lo, hi]; with lo > hi a value below lo gives hi.
void nxoVecClamp(int n, const double* v, double lo, double hi, double* out);
void nxoVecSwap(int n, double* a, double* b);
// Overlap allowed; nothing for n <= 0. The source comes first.
void nxoVecCopy(int n, const double* src, double* dst);
void nxoVecAdd(int n, const double* a, const double* b, double* out);
inline void nxoVecLinComb(int n, double alpha, const double* a, double beta, const double* b, double* out);
inline void nxoVecSub(int n, const double* a, const double* b, double* out);
inline double nxoVecDot(int n, const double* a, const double* b);
double nxoVecDistSq(int n, const double* a, const double* b);
double nxoVecDist(int n, const double* a, const double* b);
void nxoVecMul(int n, const double* a, const double* b, double* out);
// a[i] / b[i]; 3.4e38 where b[i] is 0.
void nxoVecDiv(int n, const double* a, const double* b, double* out);
void nxoVecScale(int n, const double* v, double s, double* out);
inline double nxoVecNormSq(int n, const double* v);
double nxoVecNorm(int n, const double* v);
// 0 unless the product of the norms is above 1.2e-6.
double nxoVecCosine(int n, const double* a, const double* b);
// A zero vector is copied unchanged.
void nxoVecNormalize(int n, const double* v, double* out);
// Bit i set where v[i] < 0; only the first 16 elements can set bits.
std::uint16_t nxoVecNegativeMask(int n, const double* v);

// The kernels that the colour searches and weight solvers call in their
// innermost loops are defined here, so the compiler can inline them.

namespace nxo_vector_detail {

constexpr int pairwiseLimit = 32;

template <typename Term>
double pairwiseSum(int first, int n, const Term& term)
{
    if (n > pairwiseLimit) {
        const int half = n / 2;
        return pairwiseSum(first, half, term) + pairwiseSum(first + half, n - half, term);
    }
    double sum = 0.0;
    for (int i = first; i < first + n; ++i)
        sum += term(i);
    return sum;
}

} // namespace nxo_vector_detail

inline void nxoVecLinComb(int n, double alpha, const double* a, double beta, const double* b, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = alpha * a[i] + beta * b[i];
}

inline void nxoVecSub(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}

inline double nxoVecDot(int n, const double* a, const double* b)
{
    const auto term = [a, b](int i) { return a[i] * b[i]; };
    if (n > nxo_vector_detail::pairwiseLimit)
        return nxo_vector_detail::pairwiseSum(0, n, term);
    // pairwiseSum's own short sum, written out so it inlines.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += term(i);
    return sum;
}

inline double nxoVecNormSq(int n, const double* v)
{
    return nxoVecDot(n, v, v);
}
