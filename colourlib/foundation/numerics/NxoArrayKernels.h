// Count-last array kernels: the destination comes first and the element
// count last. The family exists for double and, with the suffix F, for float;
// the float kernels compute in extended precision and store floats (the norm
// takes its square root in single precision).
//
// Rectangular matrices are row-major: element (i, j) of an r x c matrix is at
// i x c + j. Gaussian elimination never moves rows: it exchanges entries of
// two caller-supplied integer arrays of n entries, the row offsets (element
// offset of the row at each position) and the permutation (right-hand-side
// entry of each position). A zero pivot is the only failure; it is reported
// through the singular flag and x is then not written.
//
// nxoArrWeightedLeastSquares fits A x = b (rows x cols) with the rows weighted
// by w, the square roots of the statistical weights: A and b are scaled in
// place and the normal equations are solved in G (cols x cols) and rhs (cols).
// A square system is solved directly without weights. ok is 0 for fewer rows
// than columns (nothing is done, result 0) or a singular system; the result is
// the singular flag.
#pragma once

// double
// dst[i] += s x src[i]
void nxoArrAxpy(double* dst, double s, const double* src, int n);
void nxoArrFill(double* dst, double value, int n);
void nxoArrAdd(double* dst, const double* a, const double* b, int n);
void nxoArrAddInPlace(double* dst, const double* a, int n);
void nxoArrSub(double* dst, const double* a, const double* b, int n);
void nxoArrSubInPlace(double* dst, const double* a, int n);
// left to right
double nxoArrSum(const double* v, int n);
double nxoArrNorm(const double* v, int n);
double nxoArrDot(const double* a, const double* b, int n);
void nxoArrScaleMatrix(double* dst, double s, const double* src, int rows, int cols);
void nxoArrScaleMatrixInPlace(double* v, double s, int rows, int cols);
void nxoArrScaleTo(double* dst, double s, const double* src, int n);
void nxoArrScale(double* v, double s, int n);
void nxoArrLinComb(double* dst, double alpha, const double* a, double beta, const double* b, int n);
void nxoArrMul(double* dst, const double* a, const double* b, int n);
// a[i] x= b[i]
void nxoArrMulElements(double* a, const double* b, int n);
// no guard against 0
void nxoArrDiv(double* dst, const double* a, const double* b, int n);
// row i of A starts at stride x i
void nxoArrMatVec(double* dst, const double* A, const double* x, int rows, int cols, int stride);
// dst (cols) = A^T x
void nxoArrTransposedMatVec(double* dst, const double* A, const double* x, int rows, int cols);
// front to back
void nxoArrCopy(double* dst, const double* src, int n);
void nxoArrCopyMatrix(double* dst, const double* src, int rows, int cols);
// dst must be neither A nor B
void nxoArrMatMul(double* dst, const double* A, const double* B, int rows, int inner, int cols);
// dst is cols x rows
void nxoArrTranspose(double* dst, const double* src, int rows, int cols);
// G (cols x cols) = A^T A
void nxoArrGram(const double* A, int rows, int cols, double* G);
// A and b change
void nxoArrSolveGauss(double* b, double* A, double* x, int n, int* singular, int* offsets, int* perm);
// singular also without memory for the index arrays
void nxoArrSolve(double* b, double* A, double* x, int n, int* singular);
int nxoArrWeightedLeastSquares(const double* w, double* b, double* A, double* x, int rows, int cols, double* G,
                               double* rhs, int* offsets, int* perm, int* ok);

// float
void nxoArrAxpyF(float* dst, float s, const float* src, int n);
void nxoArrFillF(float* dst, float value, int n);
void nxoArrAddF(float* dst, const float* a, const float* b, int n);
void nxoArrAddInPlaceF(float* dst, const float* a, int n);
void nxoArrSubF(float* dst, const float* a, const float* b, int n);
void nxoArrSubInPlaceF(float* dst, const float* a, int n);
float nxoArrSumF(const float* v, int n);
float nxoArrNormF(const float* v, int n);
float nxoArrDotF(const float* a, const float* b, int n);
void nxoArrScaleMatrixF(float* dst, float s, const float* src, int rows, int cols);
void nxoArrScaleMatrixInPlaceF(float* v, float s, int rows, int cols);
void nxoArrScaleToF(float* dst, float s, const float* src, int n);
void nxoArrScaleF(float* v, float s, int n);
void nxoArrLinCombF(float* dst, float alpha, const float* a, float beta, const float* b, int n);
void nxoArrMulF(float* dst, const float* a, const float* b, int n);
void nxoArrMulElementsF(float* a, const float* b, int n);
void nxoArrDivF(float* dst, const float* a, const float* b, int n);
void nxoArrMatVecF(float* dst, const float* A, const float* x, int rows, int cols, int stride);
void nxoArrTransposedMatVecF(float* dst, const float* A, const float* x, int rows, int cols);
void nxoArrCopyF(float* dst, const float* src, int n);
void nxoArrCopyMatrixF(float* dst, const float* src, int rows, int cols);
void nxoArrMatMulF(float* dst, const float* A, const float* B, int rows, int inner, int cols);
void nxoArrTransposeF(float* dst, const float* src, int rows, int cols);
void nxoArrGramF(const float* A, int rows, int cols, float* G);
void nxoArrSolveGaussF(float* b, float* A, float* x, int n, int* singular, int* offsets, int* perm);
void nxoArrSolveF(float* b, float* A, float* x, int n, int* singular);
int nxoArrWeightedLeastSquaresF(const float* w, float* b, float* A, float* x, int rows, int cols, float* G, float* rhs,
                                int* offsets, int* perm, int* ok);
