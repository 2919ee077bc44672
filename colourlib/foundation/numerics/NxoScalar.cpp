#include "foundation/numerics/NxoScalar.h"

#include <cmath>

namespace {

template <typename T>
void exchange(T* a, T* b)
{
    const T t = *a;
    *a = *b;
    *b = t;
}

std::uint8_t bitMask(int i)
{
    return static_cast<std::uint8_t>(0x80u >> (i % 8));
}

} // namespace

double nxoMaxDouble(const double* a, const double* b)
{
    return *b > *a ? *b : *a;
}

double nxoMinDouble(const double* a, const double* b)
{
    return *b < *a ? *b : *a;
}

std::int32_t nxoMaxInt(const std::int32_t* a, const std::int32_t* b)
{
    return *b > *a ? *b : *a;
}

void nxoSwapDouble(double* a, double* b)
{
    exchange(a, b);
}

void nxoSwapInt(std::int32_t* a, std::int32_t* b)
{
    exchange(a, b);
}

void nxoSwapShort(std::int16_t* a, std::int16_t* b)
{
    exchange(a, b);
}

double nxoSquare(double x)
{
    return x * x;
}

double nxoAbs(const double* x)
{
    return std::fabs(*x);
}

bool nxoIsFinite(double x)
{
    return std::isfinite(x);
}

bool nxoIsNotNaN(double x)
{
    return !std::isnan(x);
}

bool nxoNearlyEqual(double a, double b)
{
    return nxoNearlyEqualTol(a, b, 1e-6);
}

bool nxoNearlyEqualTol(double a, double b, double tol)
{
    return std::fabs(a - b) < tol;
}

bool nxoTestBit(const std::uint8_t* bytes, int i)
{
    return (bytes[i / 8] & bitMask(i)) != 0;
}

void nxoSetBit(std::uint8_t* bytes, int i, bool on)
{
    if (on)
        bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | bitMask(i));
    else
        bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] & ~bitMask(i));
}
