#include "foundation/numerics/NxoSmoothingSpline.h"

#include "foundation/numerics/NxoBandSolver.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int minimumIntervals = 6;

bool validInput(int n, const double* x, const double* y, const double* w)
{
    for (int i = 0; i <= n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !(w[i] > 0.0))
            return false;
        if (i < n && !(x[i + 1] > x[i] && std::isfinite(x[i + 1] - x[i])))
            return false;
    }
    return true;
}

} // namespace

NxoErr nxoSmoothingSpline(int n, const double* x, const double* y, const double* w, double* a, double* b, double* c,
                          double* d)
{
    if (n < minimumIntervals || !x || !y || !w || !a || !b || !c || !d || !validInput(n, x, y, w))
        return nxoErrMatrixOrder;
    const int m = n - 1;
    NxoScratch h(static_cast<std::size_t>(n));
    NxoScratch g(static_cast<std::size_t>(n));
    NxoScratch bandScratch(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
    NxoScratch rhs(static_cast<std::size_t>(m));
    if (!h.ok() || !g.ok() || !bandScratch.ok() || !rhs.ok())
        return nxoErrNoMemory;
    for (int i = 0; i < n; ++i) {
        h[i] = x[i + 1] - x[i];
        g[i] = 1.0 / h[i];
    }
    double* q = b; // 6 / w, kept in b[0..n] until b is computed
    double* u = d; // g[j-1] + g[j], kept in d[1..n-1]
    for (int i = 0; i <= n; ++i)
        q[i] = 6.0 / w[i];
    for (int j = 1; j < n; ++j)
        u[j] = g[j - 1] + g[j];

    // Five diagonals, row stride m: (j, j + k) at band[m j + 2 + k].
    double* band = bandScratch.get();
    auto at = [band, m](int i, int k) -> double& { return band[static_cast<std::size_t>(m) * i + 2 + k]; };
    for (int j = 0; j < m; ++j) {
        at(j, 0) = 2.0 * (h[j] + h[j + 1]) + q[j] * g[j] * g[j] + q[j + 2] * g[j + 1] * g[j + 1]
                   + q[j + 1] * u[j + 1] * u[j + 1];
        const double first =
            j + 1 < m ? h[j + 1] - q[j + 1] * g[j + 1] * u[j + 1] - g[j + 1] * q[j + 2] * u[j + 2] : 0.0;
        const double second = j + 2 < m ? q[j + 2] * g[j + 1] * g[j + 2] : 0.0;
        at(j, 1) = first;
        at(j, 2) = second;
        at(j, -1) = j >= 1 ? at(j - 1, 1) : 0.0;
        at(j, -2) = j >= 2 ? at(j - 2, 2) : 0.0;
        rhs[j] = 3.0 * ((y[j + 2] - y[j + 1]) * g[j + 1] - (y[j + 1] - y[j]) * g[j]);
    }
    const NxoErr err = nxoSolveBand(false, m, 2, 2, band, rhs.get());
    if (err != nxoNoErr)
        return err;

    c[0] = 0.0;
    c[n] = 0.0;
    for (int j = 0; j < m; ++j)
        c[j + 1] = rhs[j];
    a[0] = y[0] - (q[0] / 3.0) * g[0] * c[1];
    for (int k = 1; k < n; ++k)
        a[k] = y[k] - (q[k] / 3.0) * (c[k - 1] * g[k - 1] - u[k] * c[k] + c[k + 1] * g[k]);
    a[n] = y[n] - (q[n] / 3.0) * (c[n - 1] - c[n]) * g[n - 1];
    for (int k = 0; k < n; ++k) {
        b[k] = (a[k + 1] - a[k]) * g[k] - h[k] * (2.0 * c[k] + c[k + 1]) / 3.0;
        d[k] = g[k] * (c[k + 1] - c[k]) / 3.0;
    }
    return nxoNoErr;
}
