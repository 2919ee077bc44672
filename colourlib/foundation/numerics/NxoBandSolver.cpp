/*
 * Solves a banded linear system in place by LU factorisation without pivoting. factorise turns the
 * stored band into a unit lower factor, kept as multipliers in the lower band, and an upper
 * factor. nxoSolveBand then runs forward and back substitution on the right-hand side. Setting
 * reuse skips factorisation, so a band factorised by an earlier call can solve further right-hand
 * sides.
 */
#include "foundation/numerics/NxoBandSolver.h"

#include "foundation/numerics/NxoNumericConstants.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

struct Band {
    double* values;
    int m;
    int ml;

    double& at(int i, int j) const
    {
        // Row i starts at m * i and its diagonal sits at offset ml; for m = 5, ml = 1 the element
        // (2, 3) is at 10 + 1 + 1 = 12.
        return values[static_cast<std::size_t>(m) * i + static_cast<std::size_t>(ml + (j - i))];
    }
};

NxoErr factorise(const Band& band, int mu)
{
    const int m = band.m;
    for (int i = 0; i < m; ++i) {
        const double pivot = band.at(i, i);
        // The last pivot is tested too: a zero there would divide the
        // solution by zero.
        if (!(std::fabs(pivot) >= nxoFineZeroThreshold))
            return nxoErrSmallPivot;
        // Near the bottom of the matrix the band is clipped so that rows and columns never pass m
        // - 1.
        const int rows = std::min(band.ml, m - 1 - i);
        const int columns = std::min(mu, m - 1 - i);
        for (int r = i + 1; r <= i + rows; ++r) {
            const double l = band.at(r, i) / pivot;
            // The multiplier overwrites the entry it eliminates, which is how the lower factor is
            // stored.
            band.at(r, i) = l;
            for (int k = 1; k <= columns; ++k)
                band.at(r, i + k) -= l * band.at(i, i + k);
        }
    }
    return nxoNoErr;
}

} // namespace

NxoErr nxoSolveBand(bool reuse, int m, int ml, int mu, double* band, double* rhs)
{
    if (m < 3 || ml < 0 || mu < 0 || m < ml + mu + 1 || !band || !rhs)
        return nxoErrMatrixOrder;
    const Band b{band, m, ml};
    if (!reuse) {
        const NxoErr err = factorise(b, mu);
        if (err != nxoNoErr)
            return err;
    }
    // Forward substitution with the unit lower factor: its implied diagonal of ones means no
    // division is needed here.
    for (int i = 1; i < m; ++i)
        for (int j = std::max(0, i - ml); j < i; ++j)
            rhs[i] -= b.at(i, j) * rhs[j];
    for (int i = m - 1; i >= 0; --i) {
        double sum = rhs[i];
        for (int j = i + 1; j <= std::min(m - 1, i + mu); ++j)
            sum -= b.at(i, j) * rhs[j];
        rhs[i] = sum / b.at(i, i);
    }
    return nxoNoErr;
}
