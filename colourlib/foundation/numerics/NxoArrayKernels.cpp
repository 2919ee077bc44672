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
    for (int i = 0; i < n; ++i)
        total += v[i];
    return static_cast<T>(total);
}

template <typename T>
T norm(const T* v, int n)
{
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
        offsets[i] = i * n;
        perm[i] = i;
    }
    for (int i = 0; i < n; ++i) {
        int best = i;
        T largest = std::fabs(A[offsets[i] + i]);
        for (int p = i + 1; p < n; ++p) {
            const T value = std::fabs(A[offsets[p] + i]);
            if (value > largest) {
                largest = value;
                best = p;
            }
        }
        if (largest == 0) {
            *singular = 1;
            return;
        }
        std::swap(offsets[i], offsets[best]);
        std::swap(perm[i], perm[best]);
        const T* pivotRow = A + offsets[i];
        for (int j = i + 1; j < n; ++j) {
            T* row = A + offsets[j];
            const W<T> f = -static_cast<W<T>>(row[i]) / pivotRow[i];
            for (int k = i + 1; k < n; ++k)
                row[k] = static_cast<T>(row[k] + f * pivotRow[k]);
            b[perm[j]] = static_cast<T>(b[perm[j]] + f * b[perm[i]]);
        }
    }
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
    const std::size_t entries = n > 0 ? static_cast<std::size_t>(n) : 1;
    int* offsets = static_cast<int*>(std::malloc(entries * sizeof(int)));
    int* perm = static_cast<int*>(std::malloc(entries * sizeof(int)));
    if (offsets == nullptr || perm == nullptr)
        *singular = 1;
    else
        solveGauss(b, A, x, n, singular, offsets, perm);
    std::free(offsets);
    std::free(perm);
}

template <typename T>
int weightedLeastSquares(const T* w, T* b, T* A, T* x, int rows, int cols, T* G, T* rhs, int* offsets, int* perm,
                         int* ok)
{
    *ok = 1;
    if (rows < cols) {
        *ok = 0;
        return 0;
    }
    int singular = 0;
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
        solveGauss(rhs, G, x, cols, &singular, offsets, perm);
    } else {
        solveGauss(b, A, x, cols, &singular, offsets, perm);
    }
    if (singular)
        *ok = 0;
    return singular;
}

} // namespace

void nxoArrAxpy(double* dst, double s, const double* src, int n)
{
    axpy(dst, s, src, n);
}

void nxoArrFill(double* dst, double value, int n)
{
    fill(dst, value, n);
}

void nxoArrAdd(double* dst, const double* a, const double* b, int n)
{
    add(dst, a, b, n);
}

void nxoArrAddInPlace(double* dst, const double* a, int n)
{
    add(dst, dst, a, n);
}

void nxoArrSub(double* dst, const double* a, const double* b, int n)
{
    sub(dst, a, b, n);
}

void nxoArrSubInPlace(double* dst, const double* a, int n)
{
    sub(dst, dst, a, n);
}

double nxoArrSum(const double* v, int n)
{
    return sum(v, n);
}

double nxoArrNorm(const double* v, int n)
{
    return norm(v, n);
}

double nxoArrDot(const double* a, const double* b, int n)
{
    return static_cast<double>(dotWide(a, b, n));
}

void nxoArrScaleMatrix(double* dst, double s, const double* src, int rows, int cols)
{
    scaleTo(dst, s, src, rows * cols);
}

void nxoArrScaleMatrixInPlace(double* v, double s, int rows, int cols)
{
    scaleTo(v, s, v, rows * cols);
}

void nxoArrScaleTo(double* dst, double s, const double* src, int n)
{
    scaleTo(dst, s, src, n);
}

void nxoArrScale(double* v, double s, int n)
{
    scaleTo(v, s, v, n);
}

void nxoArrLinComb(double* dst, double alpha, const double* a, double beta, const double* b, int n)
{
    linComb(dst, alpha, a, beta, b, n);
}

void nxoArrMul(double* dst, const double* a, const double* b, int n)
{
    mul(dst, a, b, n);
}

void nxoArrMulElements(double* a, const double* b, int n)
{
    mul(a, a, b, n);
}

void nxoArrDiv(double* dst, const double* a, const double* b, int n)
{
    div(dst, a, b, n);
}

void nxoArrMatVec(double* dst, const double* A, const double* x, int rows, int cols, int stride)
{
    matVec(dst, A, x, rows, cols, stride);
}

void nxoArrTransposedMatVec(double* dst, const double* A, const double* x, int rows, int cols)
{
    transposedMatVec(dst, A, x, rows, cols);
}

void nxoArrCopy(double* dst, const double* src, int n)
{
    copy(dst, src, n);
}

void nxoArrCopyMatrix(double* dst, const double* src, int rows, int cols)
{
    copy(dst, src, rows * cols);
}

void nxoArrMatMul(double* dst, const double* A, const double* B, int rows, int inner, int cols)
{
    matMul(dst, A, B, rows, inner, cols);
}

void nxoArrTranspose(double* dst, const double* src, int rows, int cols)
{
    transpose(dst, src, rows, cols);
}

void nxoArrGram(const double* A, int rows, int cols, double* G)
{
    gram(A, rows, cols, G);
}

void nxoArrSolveGauss(double* b, double* A, double* x, int n, int* singular, int* offsets, int* perm)
{
    solveGauss(b, A, x, n, singular, offsets, perm);
}

void nxoArrSolve(double* b, double* A, double* x, int n, int* singular)
{
    solve(b, A, x, n, singular);
}

int nxoArrWeightedLeastSquares(const double* w, double* b, double* A, double* x, int rows, int cols, double* G,
                               double* rhs, int* offsets, int* perm, int* ok)
{
    return weightedLeastSquares(w, b, A, x, rows, cols, G, rhs, offsets, perm, ok);
}

void nxoArrAxpyF(float* dst, float s, const float* src, int n)
{
    axpy(dst, s, src, n);
}

void nxoArrFillF(float* dst, float value, int n)
{
    fill(dst, value, n);
}

void nxoArrAddF(float* dst, const float* a, const float* b, int n)
{
    add(dst, a, b, n);
}

void nxoArrAddInPlaceF(float* dst, const float* a, int n)
{
    add(dst, dst, a, n);
}

void nxoArrSubF(float* dst, const float* a, const float* b, int n)
{
    sub(dst, a, b, n);
}

void nxoArrSubInPlaceF(float* dst, const float* a, int n)
{
    sub(dst, dst, a, n);
}

float nxoArrSumF(const float* v, int n)
{
    return sum(v, n);
}

float nxoArrNormF(const float* v, int n)
{
    return norm(v, n);
}

float nxoArrDotF(const float* a, const float* b, int n)
{
    return static_cast<float>(dotWide(a, b, n));
}

void nxoArrScaleMatrixF(float* dst, float s, const float* src, int rows, int cols)
{
    scaleTo(dst, s, src, rows * cols);
}

void nxoArrScaleMatrixInPlaceF(float* v, float s, int rows, int cols)
{
    scaleTo(v, s, v, rows * cols);
}

void nxoArrScaleToF(float* dst, float s, const float* src, int n)
{
    scaleTo(dst, s, src, n);
}

void nxoArrScaleF(float* v, float s, int n)
{
    scaleTo(v, s, v, n);
}

void nxoArrLinCombF(float* dst, float alpha, const float* a, float beta, const float* b, int n)
{
    linComb(dst, alpha, a, beta, b, n);
}

void nxoArrMulF(float* dst, const float* a, const float* b, int n)
{
    mul(dst, a, b, n);
}

void nxoArrMulElementsF(float* a, const float* b, int n)
{
    mul(a, a, b, n);
}

void nxoArrDivF(float* dst, const float* a, const float* b, int n)
{
    div(dst, a, b, n);
}

void nxoArrMatVecF(float* dst, const float* A, const float* x, int rows, int cols, int stride)
{
    matVec(dst, A, x, rows, cols, stride);
}

void nxoArrTransposedMatVecF(float* dst, const float* A, const float* x, int rows, int cols)
{
    transposedMatVec(dst, A, x, rows, cols);
}

void nxoArrCopyF(float* dst, const float* src, int n)
{
    copy(dst, src, n);
}

void nxoArrCopyMatrixF(float* dst, const float* src, int rows, int cols)
{
    copy(dst, src, rows * cols);
}

void nxoArrMatMulF(float* dst, const float* A, const float* B, int rows, int inner, int cols)
{
    matMul(dst, A, B, rows, inner, cols);
}

void nxoArrTransposeF(float* dst, const float* src, int rows, int cols)
{
    transpose(dst, src, rows, cols);
}

void nxoArrGramF(const float* A, int rows, int cols, float* G)
{
    gram(A, rows, cols, G);
}

void nxoArrSolveGaussF(float* b, float* A, float* x, int n, int* singular, int* offsets, int* perm)
{
    solveGauss(b, A, x, n, singular, offsets, perm);
}

void nxoArrSolveF(float* b, float* A, float* x, int n, int* singular)
{
    solve(b, A, x, n, singular);
}

int nxoArrWeightedLeastSquaresF(const float* w, float* b, float* A, float* x, int rows, int cols, float* G, float* rhs,
                                int* offsets, int* perm, int* ok)
{
    return weightedLeastSquares(w, b, A, x, rows, cols, G, rhs, offsets, perm, ok);
}
