/*
 * Implements the count-last array kernels once as templates and defines the public double and
 * float names through a macro. Every loop accumulates in W<T> (double for double, long double for
 * float) and rounds back to T only when it stores a value. Gaussian elimination swaps row-offset
 * and permutation entries instead of moving data. The least-squares and allocating solvers build
 * on it, together with gram and transposedMatVec. A count of zero or less makes every loop do
 * nothing.
 */
#include "foundation/numerics/NxoArrayKernels.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The type in which a family computes: float works in extended precision.
template <typename T>
struct Wide {
    using type = double;
};
// For float the kernels compute in long double, so sums and products are rounded once, on the
// store.
template <>
struct Wide<float> {
    using type = long double;
};
template <typename T>
using W = typename Wide<T>::type;

template <typename T>
void axpy(T* dst, T s, const T* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(dst[i] + static_cast<W<T>>(s) * src[i]);
}

template <typename T>
void fill(T* dst, T value, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

template <typename T>
void add(T* dst, const T* a, const T* b, int n)
{
    // The in-place forms call add(dst, dst, a). That works because each element is read before it
    // is written, at the same index.
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(static_cast<W<T>>(a[i]) + b[i]);
}

template <typename T>
void sub(T* dst, const T* a, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(static_cast<W<T>>(a[i]) - b[i]);
}

template <typename T>
W<T> dotWide(const T* a, const T* b, int n)
{
    W<T> sum = 0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<W<T>>(a[i]) * b[i];
    return sum;
}

template <typename T>
T sum(const T* v, int n)
{
    W<T> total = 0;
    // Accumulates left to right in the wide type; a count of zero or less returns 0.
    for (int i = 0; i < n; ++i)
        total += v[i];
    return static_cast<T>(total);
}

template <typename T>
T norm(const T* v, int n)
{
    // The wide dot product is rounded to T before the root is taken. For v = {3, 4}: 25, then 5.
    return std::sqrt(static_cast<T>(dotWide(v, v, n)));
}

template <typename T>
void scaleTo(T* dst, T s, const T* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(static_cast<W<T>>(s) * src[i]);
}

template <typename T>
void linComb(T* dst, T alpha, const T* a, T beta, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(static_cast<W<T>>(alpha) * a[i] + static_cast<W<T>>(beta) * b[i]);
}

template <typename T>
void mul(T* dst, const T* a, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(static_cast<W<T>>(a[i]) * b[i]);
}

template <typename T>
void div(T* dst, const T* a, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(static_cast<W<T>>(a[i]) / b[i]);
}

template <typename T>
void matVec(T* dst, const T* A, const T* x, int rows, int cols, int stride)
{
    for (int i = 0; i < rows; ++i)
        dst[i] = static_cast<T>(dotWide(A + static_cast<long>(stride) * i, x, cols));
}

template <typename T>
void transposedMatVec(T* dst, const T* A, const T* x, int rows, int cols)
{
    for (int i = 0; i < cols; ++i) {
        W<T> total = 0;
        for (int j = 0; j < rows; ++j)
            total += static_cast<W<T>>(A[static_cast<long>(j) * cols + i]) * x[j];
        dst[i] = static_cast<T>(total);
    }
}

template <typename T>
void copy(T* dst, const T* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
}

template <typename T>
void matMul(T* dst, const T* A, const T* B, int rows, int inner, int cols)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            W<T> total = 0;
            for (int k = 0; k < inner; ++k)
                total += static_cast<W<T>>(A[static_cast<long>(i) * inner + k]) * B[static_cast<long>(k) * cols + j];
            dst[static_cast<long>(i) * cols + j] = static_cast<T>(total);
        }
    }
}

template <typename T>
void transpose(T* dst, const T* src, int rows, int cols)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j)
            dst[static_cast<long>(j) * rows + i] = src[static_cast<long>(i) * cols + j];
    }
}

template <typename T>
void gram(const T* A, int rows, int cols, T* G)
{
    for (int j = 0; j < cols; ++j) {
        // Only entries with k >= j are computed, and each one is written to both (j, k) and (k,
        // j), since A^T A is symmetric.
        for (int k = j; k < cols; ++k) {
            W<T> total = 0;
            for (int r = 0; r < rows; ++r)
                total += static_cast<W<T>>(A[static_cast<long>(r) * cols + j]) * A[static_cast<long>(r) * cols + k];
            G[static_cast<long>(j) * cols + k] = static_cast<T>(total);
            G[static_cast<long>(k) * cols + j] = static_cast<T>(total);
        }
    }
}

template <typename T>
void solveGauss(T* b, T* A, T* x, int n, int* singular, int* offsets, int* perm)
{
    *singular = 0;
    for (int i = 0; i < n; ++i) {
        // Positions start as the natural row order: offsets are row starts i * n, and perm is the
        // identity.
        offsets[i] = i * n;
        perm[i] = i;
    }
    for (int i = 0; i < n; ++i) {
        int best = i;
        // Partial pivoting: among positions i..n-1, the row with the largest magnitude in column i
        // becomes the pivot.
        T largest = std::fabs(A[offsets[i] + i]);
        for (int p = i + 1; p < n; ++p) {
            const T value = std::fabs(A[offsets[p] + i]);
            if (value > largest) {
                largest = value;
                best = p;
            }
        }
        // Only an exact zero counts as singular. The return comes before back substitution, so x
        // is untouched, but A and b may already be partly eliminated.
        if (largest == 0) {
            *singular = 1;
            return;
        }
        // Swapping the offset and permutation entries exchanges the two rows logically without
        // moving their elements.
        std::swap(offsets[i], offsets[best]);
        std::swap(perm[i], perm[best]);
        const T* pivotRow = A + offsets[i];
        for (int j = i + 1; j < n; ++j) {
            T* row = A + offsets[j];
            // The factor is formed in W<T>. Column i below the pivot is never written, because
            // back substitution reads only entries with k > j.
            const W<T> f = -static_cast<W<T>>(row[i]) / pivotRow[i];
            for (int k = i + 1; k < n; ++k)
                row[k] = static_cast<T>(row[k] + f * pivotRow[k]);
            // b is indexed through perm so that the right-hand side follows the row exchanges;
            // after positions 0 and 2 swap, perm[0] is 2.
            b[perm[j]] = static_cast<T>(b[perm[j]] + f * b[perm[i]]);
        }
    }
    // Back substitution runs from the last position upward; each x[k] with k > j is already solved
    // when row j uses it.
    for (int j = n - 1; j >= 0; --j) {
        const T* row = A + offsets[j];
        W<T> total = b[perm[j]];
        for (int k = j + 1; k < n; ++k)
            total -= static_cast<W<T>>(x[k]) * row[k];
        x[j] = static_cast<T>(total / row[j]);
    }
}

template <typename T>
void solve(T* b, T* A, T* x, int n, int* singular)
{
    // At least one entry is requested, so that n = 0 cannot be mistaken for an allocation failure
    // when malloc(0) returns null.
    const std::size_t entries = n > 0 ? static_cast<std::size_t>(n) : 1;
    int* offsets = static_cast<int*>(std::malloc(entries * sizeof(int)));
    int* perm = static_cast<int*>(std::malloc(entries * sizeof(int)));
    // An allocation failure is reported through the same singular flag as a zero pivot.
    if (offsets == nullptr || perm == nullptr)
        *singular = 1;
    else
        solveGauss(b, A, x, n, singular, offsets, perm);
    // std::free of a null pointer does nothing, so both arrays can be freed after a partial
    // failure.
    std::free(offsets);
    std::free(perm);
}

template <typename T>
int weightedLeastSquares(const T* w, T* b, T* A, T* x, int rows, int cols, T* G, T* rhs, int* offsets, int* perm,
                         int* ok)
{
    *ok = 1;
    // With fewer rows than columns nothing is changed, and the result is 0 even though ok is 0.
    if (rows < cols) {
        *ok = 0;
        return 0;
    }
    int singular = 0;
    // Overdetermined case: each row of A and b is multiplied by w[i], which turns the weighted fit
    // into the normal equations G x = A^T b. For example, 3 rows and 2 columns give a 2x2 G.
    if (rows > cols) {
        for (int i = 0; i < rows; ++i) {
            T* row = A + static_cast<long>(i) * cols;
            for (int k = 0; k < cols; ++k)
                row[k] = static_cast<T>(static_cast<W<T>>(row[k]) * w[i]);
        }
        gram(A, rows, cols, G);
        for (int i = 0; i < rows; ++i)
            b[i] = static_cast<T>(static_cast<W<T>>(b[i]) * w[i]);
        transposedMatVec(rhs, A, b, rows, cols);
        // G and rhs are overwritten by the elimination, and offsets and perm need cols entries.
        solveGauss(rhs, G, x, cols, &singular, offsets, perm);
    } else {
        // A square system ignores w and is eliminated in place in A and b.
        solveGauss(b, A, x, cols, &singular, offsets, perm);
    }
    if (singular)
        *ok = 0;
    return singular;
}

} // namespace

// The public entry points of one family: element type T, name suffix SUFFIX
// (empty for double). Both families forward to the same templates above.
// clang-format off
#define NXO_ARRAY_KERNEL_FAMILY(T, SUFFIX)                                                                             \
    void nxoArrAxpy##SUFFIX(T* dst, T s, const T* src, int n) { axpy(dst, s, src, n); }                                \
    void nxoArrFill##SUFFIX(T* dst, T value, int n) { fill(dst, value, n); }                                           \
    void nxoArrAdd##SUFFIX(T* dst, const T* a, const T* b, int n) { add(dst, a, b, n); }                               \
    void nxoArrAddInPlace##SUFFIX(T* dst, const T* a, int n) { add(dst, dst, a, n); }                                  \
    void nxoArrSub##SUFFIX(T* dst, const T* a, const T* b, int n) { sub(dst, a, b, n); }                               \
    void nxoArrSubInPlace##SUFFIX(T* dst, const T* a, int n) { sub(dst, dst, a, n); }                                  \
    T nxoArrSum##SUFFIX(const T* v, int n) { return sum(v, n); }                                                       \
    T nxoArrNorm##SUFFIX(const T* v, int n) { return norm(v, n); }                                                     \
    T nxoArrDot##SUFFIX(const T* a, const T* b, int n) { return static_cast<T>(dotWide(a, b, n)); }                    \
    void nxoArrScaleMatrix##SUFFIX(T* dst, T s, const T* src, int rows, int cols)                                      \
        { scaleTo(dst, s, src, rows * cols); }                                                                         \
    void nxoArrScaleMatrixInPlace##SUFFIX(T* v, T s, int rows, int cols) { scaleTo(v, s, v, rows * cols); }            \
    void nxoArrScaleTo##SUFFIX(T* dst, T s, const T* src, int n) { scaleTo(dst, s, src, n); }                          \
    void nxoArrScale##SUFFIX(T* v, T s, int n) { scaleTo(v, s, v, n); }                                                \
    void nxoArrLinComb##SUFFIX(T* dst, T alpha, const T* a, T beta, const T* b, int n)                                 \
        { linComb(dst, alpha, a, beta, b, n); }                                                                        \
    void nxoArrMul##SUFFIX(T* dst, const T* a, const T* b, int n) { mul(dst, a, b, n); }                               \
    void nxoArrMulElements##SUFFIX(T* a, const T* b, int n) { mul(a, a, b, n); }                                       \
    void nxoArrDiv##SUFFIX(T* dst, const T* a, const T* b, int n) { div(dst, a, b, n); }                               \
    void nxoArrMatVec##SUFFIX(T* dst, const T* A, const T* x, int rows, int cols, int stride)                          \
        { matVec(dst, A, x, rows, cols, stride); }                                                                     \
    void nxoArrTransposedMatVec##SUFFIX(T* dst, const T* A, const T* x, int rows, int cols)                            \
        { transposedMatVec(dst, A, x, rows, cols); }                                                                   \
    void nxoArrCopy##SUFFIX(T* dst, const T* src, int n) { copy(dst, src, n); }                                        \
    void nxoArrCopyMatrix##SUFFIX(T* dst, const T* src, int rows, int cols) { copy(dst, src, rows * cols); }           \
    void nxoArrMatMul##SUFFIX(T* dst, const T* A, const T* B, int rows, int inner, int cols)                           \
        { matMul(dst, A, B, rows, inner, cols); }                                                                      \
    void nxoArrTranspose##SUFFIX(T* dst, const T* src, int rows, int cols) { transpose(dst, src, rows, cols); }        \
    void nxoArrGram##SUFFIX(const T* A, int rows, int cols, T* G) { gram(A, rows, cols, G); }                          \
    void nxoArrSolveGauss##SUFFIX(T* b, T* A, T* x, int n, int* singular, int* offsets, int* perm)                     \
        { solveGauss(b, A, x, n, singular, offsets, perm); }                                                           \
    void nxoArrSolve##SUFFIX(T* b, T* A, T* x, int n, int* singular) { solve(b, A, x, n, singular); }                  \
    int nxoArrWeightedLeastSquares##SUFFIX(const T* w, T* b, T* A, T* x, int rows, int cols, T* G, T* rhs,             \
                                           int* offsets, int* perm, int* ok)                                           \
        { return weightedLeastSquares(w, b, A, x, rows, cols, G, rhs, offsets, perm, ok); }
// clang-format on

NXO_ARRAY_KERNEL_FAMILY(double, )
NXO_ARRAY_KERNEL_FAMILY(float, F)

#undef NXO_ARRAY_KERNEL_FAMILY
