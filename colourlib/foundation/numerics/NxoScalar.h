// Small scalar helpers of the numeric kernels.
#pragma once

#include <cstdint>

// The larger or smaller value; the first one on a tie.
double nxoMaxDouble(const double* a, const double* b);
double nxoMinDouble(const double* a, const double* b);
std::int32_t nxoMaxInt(const std::int32_t* a, const std::int32_t* b);
void nxoSwapDouble(double* a, double* b);
void nxoSwapInt(std::int32_t* a, std::int32_t* b);
void nxoSwapShort(std::int16_t* a, std::int16_t* b);
double nxoSquare(double x);
double nxoAbs(const double* x);
bool nxoIsFinite(double x);
bool nxoIsNotNaN(double x);
// |a - b| < 1e-6, and |a - b| < tol.
bool nxoNearlyEqual(double a, double b);
bool nxoNearlyEqualTol(double a, double b, double tol);
// Bit i of a byte string, the most significant bit of byte i / 8 first.
bool nxoTestBit(const std::uint8_t* bytes, int i);
void nxoSetBit(std::uint8_t* bytes, int i, bool on);
