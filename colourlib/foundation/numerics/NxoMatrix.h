// Square-matrix kernels: n x n doubles in row-major order, element (i, j)
// at a[i * n + j]. The order n comes first.
#pragma once

#include "foundation/NxoResult.h"

// Largest order nxoMatVecMul works on; Gauss-Jordan needs n below it.
constexpr int nxoMatMaxOrder = 10240;

void nxoMatScale(int n, const double* a, double s, double* out);
// c = a x b; c must not be a or b.
void nxoMatMul(int n, const double* a, const double* b, double* c);
// y = a x x; y may be x. 20003 when n exceeds nxoMatMaxOrder (y untouched).
NxoErr nxoMatVecMul(int n, const double* a, const double* x, double* y);
void nxoMatTranspose(int n, double* a);
void nxoMatCopy(int n, const double* src, double* dst);

// Gauss-Jordan elimination with full pivoting. 20103 when n < 1 or
// n >= nxoMatMaxOrder (or a 1 x 1 matrix too close to 0), 20104 when singular
// (inv then partly written). residual = sum |a x inv| - n and condition =
// (largest row sum of |a|) x (largest row sum of |inv|), each when asked for.
// inv may be a.
NxoErr nxoMatInvertGaussJordan(int n, const double* a, double* inv, double* residual = nullptr,
                               double* condition = nullptr);
// Closed forms; 20104 when the determinant is 0 or tiny against the mean
// absolute element, and inv is then not written. inv may be a.
NxoErr nxoMatInvert2(const double* a, double* inv);
NxoErr nxoMatInvert3(const double* a, double* inv);
// 1 x 1 directly, 2 x 2 and 3 x 3 in closed form, larger by Gauss-Jordan.
NxoErr nxoMatInvert(int n, const double* a, double* inv);
// c = b x inverse(a); c must not be b. 21002 without scratch memory.
NxoErr nxoMatDivideRight(int n, const double* a, const double* b, double* c);
