/*
 * Element-wise kernels over caller-owned double arrays, mostly plain loops; nxoVecSum and the
 * norms go through the header's pairwise summation instead. nxoVecNorm, nxoVecCosine and
 * nxoVecNormalize build on one another, and nxoVecCopy hands the byte move to nxoBlockMove.
 */
#include "foundation/numerics/NxoVector.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <cmath>
#include <cstdarg>

double nxoVecSum(int n, const double* v)
{
    // Runs longer than 32 terms are split in halves, so a 100-term sum becomes four sums of 25
    // added in pairs.
    return nxo_vector_detail::pairwiseSum(0, n, [v](int i) { return v[i]; });
}

void nxoVecSetValues(int n, double* dst, ...)
{
    // va_arg reads doubles, so each variadic argument must be a double or a float (floats
    // promote); an int argument is not converted.
    va_list args;
    va_start(args, dst);
    for (int i = 0; i < n; ++i)
        dst[i] = va_arg(args, double);
    va_end(args);
}

void nxoVecFill(int n, double* v, double value)
{
    for (int i = 0; i < n; ++i)
        v[i] = value;
}

void nxoVecClamp(int n, const double* v, double lo, double hi, double* out)
{
    for (int i = 0; i < n; ++i) {
        const double x = v[i];
        // A NaN passes through, since it compares false against both bounds.
        out[i] = x < lo ? (lo > hi ? hi : lo) : (x > hi ? hi : x);
    }
}

void nxoVecSwap(int n, double* a, double* b)
{
    for (int i = 0; i < n; ++i) {
        const double t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

void nxoVecCopy(int n, const double* src, double* dst)
{
    if (n > 0)
        nxoBlockMove(src, dst, static_cast<std::size_t>(n) * sizeof(double));
}

void nxoVecAdd(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

double nxoVecDistSq(int n, const double* a, const double* b)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

double nxoVecDist(int n, const double* a, const double* b)
{
    return std::sqrt(nxoVecDistSq(n, a, b));
}

void nxoVecMul(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

void nxoVecDiv(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = b[i] == 0.0 ? nxoInfinity : a[i] / b[i];
}

void nxoVecScale(int n, const double* v, double s, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = s * v[i];
}

double nxoVecNorm(int n, const double* v)
{
    return std::sqrt(nxoVecNormSq(n, v));
}

double nxoVecCosine(int n, const double* a, const double* b)
{
    const double p = nxoVecNorm(n, a) * nxoVecNorm(n, b);
    // The negated test also returns 0 when either norm is NaN.
    if (!(p > nxoZeroThreshold))
        return 0.0;
    // This dot product is a plain loop, unlike nxoVecDot.
    double dot = 0.0;
    for (int i = 0; i < n; ++i)
        dot += a[i] * b[i];
    return dot / p;
}

void nxoVecNormalize(int n, const double* v, double* out)
{
    const double norm = nxoVecNorm(n, v);
    if (!(norm > 0.0)) {
        nxoVecCopy(n, v, out);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = v[i] / norm;
}

std::uint16_t nxoVecNegativeMask(int n, const double* v)
{
    std::uint16_t mask = 0;
    // Stopping at bit 15 keeps the shift inside the 16-bit mask; NaN never sets a bit.
    for (int i = 0; i < n && i < 16; ++i)
        if (v[i] < 0.0)
            mask = static_cast<std::uint16_t>(mask | (1u << i));
    return mask;
}
