/*
 * Fits k coefficients to n samples. It forms the k x k normal equations from the basis vectors,
 * inverts them with the matrix routines and multiplies the inverse into the right-hand side.
 * nxoLeastSquares can fall back to Gauss-Jordan and can shrink k from the end.
 * nxoLeastSquaresSubset calls it again on copies of the basis with chosen vectors removed:
 * nextSubset enumerates the removed index sets, and spreadCoefficients puts zeros back in their
 * places. Scratch buffers are allocated on each call.
 */
#include "foundation/numerics/NxoLeastSquares.h"

#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>

namespace {

std::size_t product(int a, int b)
{
    // Computing in size_t keeps i * n from overflowing int when offsets are taken.
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
}

// Builds the k x k normal equations in G and rhs; false when a sum is not
// finite (a NaN or infinite sample, basis value or weight).
bool buildNormalEquations(int k, int n, const double* basis, const double* data, const double* weights, double* g,
                          double* rhs, double* weighted)
{
    for (int i = 0; i < k; ++i) {
        const double* bi = basis + product(i, n);
        // weighted holds w .* b_i, so each weight enters both G and rhs exactly once.
        if (weights)
            nxoVecMul(n, bi, weights, weighted);
        else
            nxoVecCopy(n, bi, weighted);
        for (int j = 0; j < k; ++j)
            g[i * k + j] = nxoVecDot(n, weighted, basis + product(j, n));
        rhs[i] = nxoVecDot(n, weighted, data);
    }
    for (int i = 0; i < k; ++i) {
        if (!std::isfinite(rhs[i]))
            return false;
        for (int j = 0; j < k; ++j)
            if (!std::isfinite(g[i * k + j]))
                return false;
    }
    return true;
}

// Advances the ascending index set (size r, values below k) to the next one
// in lexicographic order; false after the last.
bool nextSubset(int* set, int r, int k)
{
    int pos = r - 1;
    // Finds the rightmost position that is not yet at its largest value, k - r + pos. Example with
    // k = 4 and r = 2: {0,1} → {0,2} → {0,3} → {1,2} → {1,3} → {2,3}, then false.
    while (pos >= 0 && set[pos] == k - r + pos)
        --pos;
    if (pos < 0)
        return false;
    ++set[pos];
    for (int i = pos + 1; i < r; ++i)
        set[i] = set[i - 1] + 1;
    return true;
}

// Spreads the k - r fitted coefficients over k positions, with 0 at every
// left-out index (ascending).
void spreadCoefficients(int k, const int* leftOut, int r, double* coef)
{
    // Because leftOut is ascending, each insertion index already accounts for the earlier ones.
    // Example with k = 4, leftOut = {1,3} and fitted {p,q}: the result is {p,0,q,0}.
    int fitted = k - r;
    for (int i = 0; i < r; ++i) {
        const int index = leftOut[i];
        for (int j = fitted; j > index; --j)
            coef[j] = coef[j - 1];
        coef[index] = 0.0;
        ++fitted;
    }
}

} // namespace

NxoErr nxoLeastSquares(int k, int n, const double* basis, const double* data, const double* weights, double* coef,
                       bool retry, bool drop)
{
    // k stays below nxoMatMaxOrder because nxoMatInvertGaussJordan refuses larger orders.
    if (k < 1 || n < 1 || k >= nxoMatMaxOrder || !basis || !data || !coef)
        return nxoErrBadArgument;
    NxoScratch g(product(k, k));
    NxoScratch inverse(product(k, k));
    NxoScratch rhs(static_cast<std::size_t>(k));
    NxoScratch weighted(static_cast<std::size_t>(n));
    if (!g.ok() || !inverse.ok() || !rhs.ok() || !weighted.ok())
        return nxoErrNoMemory;
    // Zeroing first means that coefficients dropped by shrinking k stay 0, and that every
    // coefficient is 0 when no system inverts.
    nxoVecFill(k, coef, 0.0);

    NxoErr err = nxoNoErr;
    while (k > 0) {
        // G is rebuilt each round because its i * k + j layout depends on k; only the first k
        // basis vectors are used.
        if (!buildNormalEquations(k, n, basis, data, weights, g.get(), rhs.get(), weighted.get()))
            return nxoErrBadArgument;
        err = nxoMatInvert(k, g.get(), inverse.get());
        if (err != nxoNoErr && retry)
            err = nxoMatInvertGaussJordan(k, g.get(), inverse.get());
        // Writes only the first k coefficients; the dropped ones remain 0.
        if (err == nxoNoErr)
            return nxoMatVecMul(k, inverse.get(), rhs.get(), coef);
        if (!drop)
            break;
        --k;
    }
    return err;
}

NxoErr nxoLeastSquaresSubset(int k, int n, const double* basis, const double* data, const double* weights, double* coef)
{
    NxoErr err = nxoLeastSquares(k, n, basis, data, weights, coef, true, false);
    // Only inversion failures go on to the subset search.
    if (err == nxoNoErr || err == nxoErrBadArgument || err == nxoErrNoMemory)
        return err;
    // r runs up to k - 1, so at least one vector is always kept. For k = 1 the search is skipped
    // and the first code is returned.
    for (int r = 1; r < k; ++r) {
        const int kept = k - r;
        // The reduced basis is sized for kept vectors, so it is reallocated for each r.
        NxoScratch reduced(product(kept, n));
        NxoScratchArray<int> leftOut(static_cast<std::size_t>(r));
        if (!reduced.ok() || !leftOut.ok())
            return nxoErrNoMemory;
        for (int i = 0; i < r; ++i)
            leftOut[i] = i;
        do {
            int slot = 0;
            // Walks leftOut in step with i, copying every vector not in it into the next slot.
            for (int i = 0, next = 0; i < k; ++i) {
                if (next < r && leftOut[next] == i) {
                    ++next;
                    continue;
                }
                nxoVecCopy(n, basis + product(i, n), reduced.get() + product(slot++, n));
            }
            // The kept coefficients land in coef[0..kept-1]; spreadCoefficients then opens gaps
            // for the left-out ones.
            err = nxoLeastSquares(kept, n, reduced.get(), data, weights, coef, true, false);
            if (err == nxoNoErr) {
                spreadCoefficients(k, leftOut.get(), r, coef);
                return err;
            }
            if (err == nxoErrBadArgument || err == nxoErrNoMemory)
                return err;
        } while (nextSubset(leftOut.get(), r, k));
    }
    return err;
}
