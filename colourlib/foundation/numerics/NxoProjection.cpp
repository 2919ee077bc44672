#include "foundation/numerics/NxoProjection.h"

#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int maxVectors = nxoGeometryMaxVectors;

const double* vectorAt(const double* base, int i, int d)
{
    return base + static_cast<std::size_t>(i) * static_cast<std::size_t>(d);
}

} // namespace

NxoErr nxoProjectOntoSpan(int d, int k, const double* vectors, const double* p, double* proj, double* coef)
{
    if (d < k || k < 0 || k > maxVectors || (k > 0 && !vectors) || !p)
        return nxoErrBadArgument;
    if (k == 0) {
        if (proj)
            nxoVecFill(d, proj, 0.0);
        return nxoNoErr;
    }
    double g[maxVectors * maxVectors] = {};
    if (d == k) {
        // A basis of the whole space: p is its own projection.
        if (coef) {
            const NxoErr err = nxoMatInvert(k, vectors, g);
            if (err != nxoNoErr)
                return err;
            nxoMatTranspose(k, g);
            nxoMatVecMul(k, g, p, coef);
        }
        if (proj)
            nxoVecCopy(d, p, proj);
        return nxoNoErr;
    }
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j)
            g[i * k + j] = g[j * k + i] = nxoVecDot(d, vectorAt(vectors, i, d), vectorAt(vectors, j, d));
    const NxoErr err = nxoMatInvert(k, g, g);
    if (err != nxoNoErr)
        return err;
    double rhs[maxVectors];
    double c[maxVectors];
    for (int i = 0; i < k; ++i)
        rhs[i] = nxoVecDot(d, p, vectorAt(vectors, i, d));
    nxoMatVecMul(k, g, rhs, c);
    if (coef)
        nxoVecCopy(k, c, coef);
    if (proj) {
        nxoVecFill(d, proj, 0.0);
        for (int j = 0; j < k; ++j)
            nxoVecLinComb(d, 1.0, proj, c[j], vectorAt(vectors, j, d), proj);
    }
    return nxoNoErr;
}

NxoErr nxoProjectOntoAffineHull(int d, int k, const double* points, const double* p, double* proj, double* coef)
{
    if (d < 1 || k < 1 || !points || !p)
        return nxoErrBadArgument;
    // The caller's points stay untouched: the differences go to scratch.
    NxoScratch differences(static_cast<std::size_t>(k) * static_cast<std::size_t>(d));
    NxoScratch shifted(static_cast<std::size_t>(d));
    if (!differences.ok() || !shifted.ok())
        return nxoErrNoMemory;
    const double* origin = points;
    for (int j = 1; j < k; ++j)
        nxoVecSub(d, vectorAt(points, j, d), origin, differences.get() + static_cast<std::size_t>(j - 1) * d);
    nxoVecSub(d, p, origin, shifted.get());
    const NxoErr err = nxoProjectOntoSpan(d, k - 1, differences.get(), shifted.get(), proj, coef);
    if (err == nxoNoErr && proj)
        nxoVecAdd(d, proj, origin, proj);
    return err;
}

NxoErr nxoNearestAffinePoint(int d, int k, const double* points, double* nearest, double* weights)
{
    if (d < 1 || d > maxVectors || k < 1 || k > maxVectors + 1 || !points)
        return nxoErrBadArgument;
    if (d + 1 < k) {
        if (nearest)
            nxoVecFill(d, nearest, 0.0);
        if (weights)
            nxoVecFill(k, weights, 0.0);
        return nxoNoErr;
    }
    const int m = k - 1;
    const double* p0 = points;
    double diff[maxVectors * maxVectors]; // p_0 - p_i, i = 1..k-1
    for (int i = 1; i < k; ++i)
        nxoVecSub(d, p0, vectorAt(points, i, d), diff + (i - 1) * d);
    double w[maxVectors + 1];
    w[0] = 1.0;
    if (m > 0) {
        double g[maxVectors * maxVectors] = {};
        double rhs[maxVectors];
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j)
                g[i * m + j] = nxoVecDot(d, diff + i * d, diff + j * d);
            rhs[i] = nxoVecDot(d, p0, diff + i * d);
        }
        const NxoErr err = nxoMatInvert(m, g, g);
        if (err != nxoNoErr)
            return err;
        nxoMatVecMul(m, g, rhs, w + 1);
        w[0] = 1.0 - nxoVecSum(m, w + 1);
    }
    if (weights)
        nxoVecCopy(k, w, weights);
    if (nearest) {
        double mix[maxVectors] = {};
        for (int j = 0; j < k; ++j)
            nxoVecLinComb(d, 1.0, mix, w[j], vectorAt(points, j, d), mix);
        nxoVecCopy(d, mix, nearest);
    }
    return nxoNoErr;
}

NxoErr nxoIntersectLines(int d, const double* P, const double* D, const double* Q, const double* E, double* out)
{
    if (d < 1 || !P || !D || !Q || !E || !out)
        return nxoErrBadArgument;
    for (int i = 0; i < d; ++i)
        for (int j = i + 1; j < d; ++j) {
            const double det = D[i] * E[j] - D[j] * E[i];
            if (std::fabs(det) > nxoZeroThreshold) {
                const double t = ((P[j] - Q[j]) * E[i] - (P[i] - Q[i]) * E[j]) / det;
                nxoVecLinComb(d, 1.0, P, t, D, out);
                return nxoNoErr;
            }
        }
    nxoVecFill(d, out, nxoInfinity);
    return nxoNoErr;
}

NxoErr nxoNormalizeOrFail(int d, double* v)
{
    if (d < 1 || !v)
        return nxoErrBadArgument;
    const double length = nxoVecNorm(d, v);
    if (!(length >= nxoZeroThreshold))
        return nxoErrBadArgument;
    nxoVecScale(d, v, 1.0 / length, v);
    return nxoNoErr;
}
