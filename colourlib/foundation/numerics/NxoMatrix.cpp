/*
 * Dense n x n matrix routines on row-major arrays, with element i, j at i * n + j: scaling,
 * product, matrix-vector product, transpose, copy and inversion. nxoMatInvert uses closed forms
 * for orders 1 to 3 and otherwise nxoMatInvertGaussJordan. That routine copies into the output and
 * runs invertInPlace, an elimination by exchange steps with full pivoting; the row and column
 * permutations are recorded and then undone by undoPivoting. The pivot records and the
 * matrix-vector buffer are fixed arrays of nxoMatMaxOrder entries, which is why those routines
 * check the order. nxoMatDivideRight forms b x a^-1 from these.
 */
#include "foundation/numerics/NxoMatrix.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

NxoErr invertInPlace(int n, const double* a, double* inv);

std::size_t elementCount(int n)
{
    return static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}

// Exchanges two rows (byColumns false) or two columns of an n x n matrix.
void exchangeLines(int n, double* m, int p, int q, bool byColumns)
{
    for (int k = 0; k < n; ++k) {
        // Chooses the elements in columns p and q of row k, or in rows p and q of column k.
        double& x = byColumns ? m[k * n + p] : m[p * n + k];
        double& y = byColumns ? m[k * n + q] : m[q * n + k];
        const double t = x;
        x = y;
        y = t;
    }
}

// Returns the largest absolute row sum, the infinity norm.
double largestAbsRowSum(int n, const double* m)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += std::fabs(m[i * n + j]);
        if (sum > largest)
            largest = sum;
    }
    return largest;
}

// sum over i, j of |(a x inv)[i][j]|, minus n.
double inverseResidual(int n, const double* a, const double* inv)
{
    // For an exact inverse the product is the identity, whose absolute entries sum to n, so the
    // result is 0; error off the diagonal raises it.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double element = 0.0;
            for (int k = 0; k < n; ++k)
                element += a[i * n + k] * inv[k * n + j];
            sum += std::fabs(element);
        }
    return sum - n;
}

// Moves the row (or column) whose pivot record is p to position p, keeping
// the records in step.
void bringIntoPlace(int n, double* inv, int* records, int p, bool byColumns)
{
    // The search starts at p because the positions below p are already settled.
    for (int q = p; q < n; ++q) {
        if (records[q] != p)
            continue;
        if (q != p) {
            exchangeLines(n, inv, p, q, byColumns);
            // The records are swapped along with the lines, so later searches still find their
            // owners.
            records[q] = records[p];
            records[p] = p;
        }
        return;
    }
}

// Brings the rows and columns of an in-place full-pivoting inverse back into
// order: the row pivoted in column p goes to row p, the column pivoted in
// row p to column p.
void undoPivoting(int n, double* inv, int* rowPivotColumn, int* columnPivotRow)
{
    for (int p = 0; p < n; ++p) {
        bringIntoPlace(n, inv, rowPivotColumn, p, false);
        bringIntoPlace(n, inv, columnPivotRow, p, true);
    }
}

} // namespace

void nxoMatScale(int n, const double* a, double s, double* out)
{
    // n <= 0 writes nothing.
    const std::size_t count = n > 0 ? elementCount(n) : 0;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = s * a[i];
}

void nxoMatMul(int n, const double* a, const double* b, double* c)
{
    // c is written while a and b are still being read, so it must be a separate array.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += a[i * n + k] * b[k * n + j];
            c[i * n + j] = sum;
        }
}

NxoErr nxoMatVecMul(int n, const double* a, const double* x, double* y)
{
    if (n > nxoMatMaxOrder)
        return nxoErrBadArgument;
    // The result buffer lets y be the same array as x.
    std::array<double, nxoMatMaxOrder> result;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += a[i * n + k] * x[k];
        result[i] = sum;
    }
    for (int i = 0; i < n; ++i)
        y[i] = result[i];
    return nxoNoErr;
}

void nxoMatTranspose(int n, double* a)
{
    // Swapping each upper-triangle element with its mirror transposes in place.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double t = a[i * n + j];
            a[i * n + j] = a[j * n + i];
            a[j * n + i] = t;
        }
}

void nxoMatCopy(int n, const double* src, double* dst)
{
    if (n > 0)
        nxoBlockMove(src, dst, elementCount(n) * sizeof(double));
}

NxoErr nxoMatInvertGaussJordan(int n, const double* a, double* inv, double* residual, double* condition)
{
    if (n < 1 || n >= nxoMatMaxOrder)
        return nxoErrMatrixOrder;
    // A 1 x 1 matrix with an entry near zero returns nxoErrMatrixOrder here; nxoMatInvert returns
    // nxoErrSingularMatrix for the same case.
    if (n == 1) {
        if (std::fabs(a[0]) < nxoZeroThreshold)
            return nxoErrMatrixOrder;
        inv[0] = 1.0 / a[0];
        if (residual)
            *residual = 0.0;
        if (condition)
            *condition = 1.0;
        return nxoNoErr;
    }

    // The residual and condition read a again at the end: keep a copy of it
    // when the inverse is being built over it.
    double* original = nullptr;
    // The copy is needed only when inv overwrites a and either result is asked for.
    if ((residual || condition) && inv == a) {
        original = static_cast<double*>(nxoAllocPtr(elementCount(n) * sizeof(double)));
        if (!original)
            return nxoErrNoMemory;
        nxoMatCopy(n, a, original);
    }
    const NxoErr code = invertInPlace(n, a, inv);
    const double* source = original ? original : a;
    if (code == nxoNoErr && residual)
        *residual = inverseResidual(n, source, inv);
    if (code == nxoNoErr && condition)
        *condition = largestAbsRowSum(n, source) * largestAbsRowSum(n, inv);
    nxoFreePtr(original);
    return code;
}

namespace {

NxoErr invertInPlace(int n, const double* a, double* inv)
{
    // Elimination works on inv, so a is left unchanged unless the two are the same array.
    nxoMatCopy(n, a, inv);
    // Pivot records: the column pivoted in each row, the row pivoted in each
    // column; -1 while not yet pivoted.
    std::array<int, nxoMatMaxOrder> rowPivotColumn;
    std::array<int, nxoMatMaxOrder> columnPivotRow;
    for (int i = 0; i < n; ++i)
        rowPivotColumn[i] = columnPivotRow[i] = -1;

    for (int step = 0; step < n; ++step) {
        int r = -1;
        int c = -1;
        double largest = -1.0;
        // Full pivoting: the largest magnitude among rows and columns not yet pivoted.
        for (int i = 0; i < n; ++i) {
            if (rowPivotColumn[i] >= 0)
                continue;
            for (int j = 0; j < n; ++j) {
                if (columnPivotRow[j] >= 0)
                    continue;
                const double value = std::fabs(inv[i * n + j]);
                if (value > largest) {
                    largest = value;
                    r = i;
                    c = j;
                }
            }
        }
        // The negated test also catches NaN entries, for which largest stays -1.
        if (!(largest >= nxoFineZeroThreshold))
            return nxoErrSingularMatrix;
        rowPivotColumn[r] = c;
        columnPivotRow[c] = r;

        // Exchange step at (r, c).
        const double reciprocal = 1.0 / inv[r * n + c];
        for (int q = 0; q < n; ++q) {
            if (q == r)
                continue;
            const double f = inv[q * n + c] * reciprocal;
            for (int s = 0; s < n; ++s)
                inv[q * n + s] -= f * inv[r * n + s];
            inv[q * n + c] = f;
        }
        for (int s = 0; s < n; ++s)
            inv[r * n + s] = -reciprocal * inv[r * n + s];
        inv[r * n + c] = reciprocal;
    }

    // Undoing the permutations turns the exchanged tableau into the true inverse.
    undoPivoting(n, inv, rowPivotColumn.data(), columnPivotRow.data());
    return nxoNoErr;
}

} // namespace

NxoErr nxoMatInvert2(const double* a, double* inv)
{
    const double det = a[0] * a[3] - a[1] * a[2];
    const double s = std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]) + std::fabs(a[3]);
    // det is compared with the mean absolute entry times nxoZeroThreshold. For example,
    // [[1,2],[2,4]] has det 0 and is singular.
    if (det == 0.0 || std::fabs(det) < (s / 4.0) * nxoZeroThreshold)
        return nxoErrSingularMatrix;
    // The result is staged first so that inv may be the same array as a.
    const double result[4] = {a[3] / det, -a[1] / det, -a[2] / det, a[0] / det};
    for (int i = 0; i < 4; ++i)
        inv[i] = result[i];
    return nxoNoErr;
}

NxoErr nxoMatInvert3(const double* a, double* inv)
{
    // Cofactors, laid out as the adjugate (the transposed cofactor matrix).
    const double adj[9] = {
        a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
        a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
        a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
    };
    // adj[0], adj[3] and adj[6] are the cofactors of a[0], a[1] and a[2], so this is the expansion
    // along the first row.
    const double det = a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6];
    double s = 0.0;
    for (int i = 0; i < 9; ++i)
        s += std::fabs(a[i]);
    if (det == 0.0 || std::fabs(det) < (s / 9.0) * nxoZeroThreshold)
        return nxoErrSingularMatrix;
    // adj is complete before inv is written, so inv may be the same array as a.
    for (int i = 0; i < 9; ++i)
        inv[i] = adj[i] / det;
    return nxoNoErr;
}

NxoErr nxoMatInvert(int n, const double* a, double* inv)
{
    switch (n) {
    case 1:
        // The negated test also rejects NaN.
        if (!(std::fabs(a[0]) > nxoZeroThreshold))
            return nxoErrSingularMatrix;
        inv[0] = 1.0 / a[0];
        return nxoNoErr;
    case 2:
        return nxoMatInvert2(a, inv);
    case 3:
        return nxoMatInvert3(a, inv);
    default:
        // Orders of 4 and up go here, as do n <= 0, which Gauss-Jordan rejects with
        // nxoErrMatrixOrder.
        return nxoMatInvertGaussJordan(n, a, inv);
    }
}

NxoErr nxoMatDivideRight(int n, const double* a, const double* b, double* c)
{
    if (n < 1)
        return nxoErrMatrixOrder;
    // The inverse goes into scratch, so a is only read.
    auto* scratch = static_cast<double*>(nxoAllocPtr(elementCount(n) * sizeof(double)));
    if (!scratch)
        return nxoErrNoMemory;
    const NxoErr code = nxoMatInvert(n, a, scratch);
    if (code == nxoNoErr)
        nxoMatMul(n, b, scratch, c);
    nxoFreePtr(scratch);
    return code;
}
