/*
 * Chooses weights over packed d-dimensional points so that their weighted sum lands at or near the
 * origin; nxoSimplexWeights aims at a given target instead. The methods are inverse-distance
 * weights, exact affine weights by projection, minimum-norm and prior-biased affine weights from a
 * bordered moment matrix, and a refinement that shrinks the weighted sum one point at a time.
 * nxoConvexWeights chains them. It uses exact affine weights for at most d + 1 points when they
 * pass the range check, and otherwise starts the refinement from biased weights.
 */
#include "foundation/numerics/NxoConvexWeights.h"

#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoProjection.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>

namespace {

// The cap on the outer sweeps of nxoRefineConvexWeights.
constexpr int refineSweeps = 100;
// The upper bound accepted for an exact affine weight when non-negative weights are required.
constexpr double upperWeightLimit = 1.0000012;

const double* pointAt(const double* points, int d, int j)
{
    return points + static_cast<std::size_t>(d) * j;
}

// A dimension fixed at compile time (dims > 0) unrolls the inner loop.
template <int dims>
void mixIntoFixed(int d, int n, const double* points, const double* w, double* mixed)
{
    // The stride between points equals the dimension, so a fixed dims must match d, which the
    // switch below ensures.
    const int count = dims > 0 ? dims : d;
    nxoVecFill(count, mixed, 0.0);
    for (int j = 0; j < n; ++j)
        nxoVecLinComb(count, 1.0, mixed, w[j], pointAt(points, count, j), mixed);
}

// The weighted sum of the points, summed point by point in order.
void mixInto(int d, int n, const double* points, const double* w, double* mixed)
{
    switch (d) {
    case 3:
        mixIntoFixed<3>(d, n, points, w, mixed);
        break;
    case 4:
        mixIntoFixed<4>(d, n, points, w, mixed);
        break;
    default:
        mixIntoFixed<0>(d, n, points, w, mixed);
    }
}

void reportLength(int d, int n, const double* points, const double* w, double* lengthSq)
{
    // The sum is computed again only when the caller asks for its squared length.
    if (lengthSq)
        nxoMixVectors(d, n, points, w, nullptr, lengthSq);
}

// The (d + 1) x (d + 1) bordered matrix: point moments, the border from
// prior (or 1 when null) and the corner; inverted in place.
NxoErr borderedInverse(int d, int n, const double* points, const double* prior, double* k)
{
    const int m = d + 1;
    nxoVecFill(m * m, k, 0.0);
    for (int j = 0; j < n; ++j) {
        const double* p = pointAt(points, d, j);
        const double q = prior ? prior[j] : 1.0;
        for (int a = 0; a < d; ++a) {
            for (int b = 0; b < d; ++b)
                k[a * m + b] += p[a] * p[b];
            // With a_j = (p_j, q_j), this accumulates K = sum a_j a_j^T, building only the top
            // rows and the right column.
            k[a * m + d] += p[a] * q;
        }
        k[d * m + d] += q * q;
    }
    // The bottom row mirrors the right column, which makes K symmetric.
    for (int a = 0; a < d; ++a)
        k[d * m + a] = k[a * m + d];
    return nxoMatInvert(m, k, k);
}

// w_k = Kinv[d][d] q_k + sum over j of Kinv[d][j] p_k[j].
void borderedWeights(int d, int n, const double* points, const double* prior, const double* kinv, double* w)
{
    const int m = d + 1;
    // Applying row d of K^-1 to each a_j gives w = A^T K^-1 e_d. When K inverts, this is the
    // minimum-norm solution of sum w_j p_j = 0 and sum w_j q_j = 1.
    for (int j = 0; j < n; ++j) {
        const double* p = pointAt(points, d, j);
        double sum = kinv[d * m + d] * (prior ? prior[j] : 1.0);
        for (int a = 0; a < d; ++a)
            sum += kinv[d * m + a] * p[a];
        w[j] = sum;
    }
}

} // namespace

void nxoNormalizeWeights(int n, double* w)
{
    if (n < 1 || !w)
        return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Negative weights are set to 0, and the negated test catches NaN weights too.
        if (!(w[i] >= 0.0))
            w[i] = 0.0;
        sum += w[i];
    }
    // Weights that already sum to 1 within the threshold are left as they are.
    if (std::fabs(sum - 1.0) <= nxoZeroThreshold)
        return;
    // For {2, -1, NaN, 2} the sum becomes 4 and the result is {0.5, 0, 0, 0.5}. A sum that is tiny
    // or not finite gives every weight 1 / n.
    if (std::isfinite(sum) && std::fabs(sum) > nxoZeroThreshold) {
        for (int i = 0; i < n; ++i)
            w[i] /= sum;
    } else {
        nxoVecFill(n, w, 1.0 / n);
    }
}

void nxoMixVectors(int d, int n, const double* points, const double* w, double* mixed, double* lengthSq)
{
    if (d < 1 || n < 0 || !points || !w)
        return;
    NxoScratch mix(static_cast<std::size_t>(d));
    if (!mix.ok())
        return;
    // The sum is built in scratch and copied afterwards, so mixed may overlap points or w. Bad
    // arguments or a scratch failure return without writing either output.
    mixInto(d, n, points, w, mix.get());
    if (mixed)
        nxoVecCopy(d, mix.get(), mixed);
    if (lengthSq)
        *lengthSq = nxoVecNormSq(d, mix.get());
}

void nxoAddToEachVector(int d, int n, double* points, double s, const double* v)
{
    if (!points || !v)
        return;
    for (int j = 0; j < n; ++j) {
        double* p = points + static_cast<std::size_t>(d) * j;
        // Each point moves in place by s * v.
        nxoVecLinComb(d, 1.0, p, s, v, p);
    }
}

NxoErr nxoInverseDistanceWeights(int d, int n, const double* points, double power, double* lengthSq, double* w)
{
    if (d < 1 || n < 1 || !points || !w)
        return nxoErrBadArgument;
    // A non-positive power falls back to 2.
    if (power <= 0.0)
        power = 2.0;
    for (int i = 0; i < n; ++i) {
        double r = nxoVecNormSq(d, pointAt(points, d, i));
        if (power != 2.0)
            r = std::pow(r, power / 2.0);
        // A point at the origin takes all the weight, and the fill also clears weights already set
        // for earlier points.
        if (r < nxoZeroThreshold) {
            nxoVecFill(n, w, 0.0);
            w[i] = 1.0;
            reportLength(d, n, points, w, lengthSq);
            return nxoNoErr;
        }
        w[i] = 1.0 / r;
    }
    // For squared norms 1 and 4 at power 2, the raw weights 1 and 0.25 become 0.8 and 0.2.
    nxoNormalizeWeights(n, w);
    reportLength(d, n, points, w, lengthSq);
    return nxoNoErr;
}

NxoErr nxoAffineWeights(int d, int n, const double* points, double* w, double* lengthSq)
{
    // More than d + 1 points are rejected by this exact method.
    if (d < 1 || n < 1 || !points || !w || d + 1 < n)
        return nxoErrBadArgument;
    if (n < 2) {
        w[0] = 1.0;
        reportLength(d, n, points, w, lengthSq);
        return nxoNoErr;
    }
    // The differences p_j - p_0 go to scratch; the caller's points stay.
    NxoScratch differences(static_cast<std::size_t>(d) * (n - 1));
    NxoScratch target(static_cast<std::size_t>(d));
    if (!differences.ok() || !target.ok())
        return nxoErrNoMemory;
    for (int j = 1; j < n; ++j)
        nxoVecSub(d, pointAt(points, d, j), points, differences.get() + static_cast<std::size_t>(d) * (j - 1));
    nxoVecScale(d, points, -1.0, target.get());
    // The coefficients of -p_0 on the differences go to w[1..n-1]. With w[0] = 1 minus their sum,
    // sum w_j p_j = p_0 + sum w_j (p_j - p_0).
    const NxoErr err = nxoProjectOntoSpan(d, n - 1, differences.get(), target.get(), nullptr, w + 1);
    if (err != nxoNoErr)
        return err;
    w[0] = 1.0 - nxoVecSum(n - 1, w + 1);
    reportLength(d, n, points, w, lengthSq);
    return nxoNoErr;
}

NxoErr nxoMinNormAffineWeights(int d, int n, const double* points, double* w, double* lengthSq)
{
    if (d < 1 || n < 1 || !points || !w)
        return nxoErrBadArgument;
    NxoScratch k(static_cast<std::size_t>(d + 1) * (d + 1));
    if (!k.ok())
        return nxoErrNoMemory;
    // Without a prior every q_j is 1, so the constraint is that the weights themselves sum to 1.
    const NxoErr err = borderedInverse(d, n, points, nullptr, k.get());
    if (err != nxoNoErr)
        return err;
    borderedWeights(d, n, points, nullptr, k.get(), w);
    reportLength(d, n, points, w, lengthSq);
    return nxoNoErr;
}

NxoErr nxoBiasedAffineWeights(int d, int n, const double* points, double* w, double* lengthSq)
{
    if (d < 1 || n < 1 || !points || !w)
        return nxoErrBadArgument;
    NxoScratch k(static_cast<std::size_t>(d + 1) * (d + 1));
    NxoScratch prior(static_cast<std::size_t>(n));
    if (!k.ok() || !prior.ok())
        return nxoErrNoMemory;
    for (int j = 0; j < n; ++j)
        prior[j] = 1.0 / (nxoVecNormSq(d, pointAt(points, d, j)) + nxoZeroThreshold);
    nxoNormalizeWeights(n, prior.get());
    const NxoErr err = borderedInverse(d, n, points, prior.get(), k.get());
    if (err != nxoNoErr)
        return err;
    borderedWeights(d, n, points, prior.get(), k.get(), w);
    // The constraint held only on sum w_j q_j, so the weights are rescaled here to sum to 1; a sum
    // near zero falls back to normalisation.
    const double sum = nxoVecSum(n, w);
    if (std::fabs(sum) > nxoZeroThreshold)
        nxoVecScale(n, w, 1.0 / sum, w);
    else
        nxoNormalizeWeights(n, w);
    reportLength(d, n, points, w, lengthSq);
    return nxoNoErr;
}

NxoErr nxoRefineConvexWeights(int d, int n, const double* points, const double* start, double* w, double tol,
                              double* lengthSq, bool nonNegative)
{
    if (d < 1 || n < 1 || !points || !w)
        return nxoErrBadArgument;
    if (n < 2) {
        w[0] = 1.0;
        if (lengthSq)
            *lengthSq = nxoVecNormSq(d, points);
        return nxoNoErr;
    }
    NxoScratch mix(static_cast<std::size_t>(d));
    if (!mix.ok())
        return nxoErrNoMemory;
    // Refinement starts from the given weights or from inverse-square-distance weights, normalised
    // either way.
    if (start)
        nxoVecCopy(n, start, w);
    else
        nxoInverseDistanceWeights(d, n, points, 2.0, nullptr, w);
    nxoNormalizeWeights(n, w);
    mixInto(d, n, points, w, mix.get());
    double len = nxoVecNormSq(d, mix.get());
    double previous = nxoInfinity;
    // Each sweep performs one exact line search per point, moving the weights towards that point's
    // vertex.
    for (int sweep = 0; sweep < refineSweeps && len > tol; ++sweep) {
        for (int j = 0; j < n; ++j) {
            // The sum is recomputed for every j because the previous step changed all the weights.
            mixInto(d, n, points, w, mix.get());
            const double* p = pointAt(points, d, j);
            const double r = nxoVecNormSq(d, mix.get());
            const double a = nxoVecNormSq(d, p);
            const double b = nxoVecDot(d, mix.get(), p);
            // The exact minimiser of |(1 - t) m + t p_j|^2.
            const double t = std::fabs(r - b) > nxoZeroThreshold ? (r - b) / (r + a - 2.0 * b) : 0.0;
            nxoVecScale(n, w, 1.0 - t, w);
            w[j] += t;
            // Only the moved weight is clamped; the normalisation that follows restores a sum of
            // 1.
            if (nonNegative && w[j] < 0.0)
                w[j] = 0.0;
            nxoNormalizeWeights(n, w);
        }
        mixInto(d, n, points, w, mix.get());
        len = nxoVecNormSq(d, mix.get());
        // previous starts at infinity, so the first sweep never stops on the small-change test.
        if (len < tol || std::fabs(previous - len) < 0.1 * tol)
            break;
        previous = len;
    }
    if (lengthSq)
        *lengthSq = len;
    return nxoNoErr;
}

NxoErr nxoConvexWeights(int d, int n, const double* points, double* w, double tol, double* lengthSq, bool nonNegative)
{
    if (d < 1 || n < 1 || !points || !w)
        return nxoErrBadArgument;
    // Exact affine weights are tried only when there are at most d + 1 points.
    if (n <= d + 1) {
        NxoErr err = nxoAffineWeights(d, n, points, w, nullptr);
        if (err == nxoNoErr && nonNegative) {
            for (int j = 0; j < n; ++j)
                if (!(w[j] >= -nxoZeroThreshold && w[j] <= upperWeightLimit))
                    err = nxoErrNotFound;
            if (err == nxoNoErr)
                nxoNormalizeWeights(n, w);
        }
        if (err == nxoNoErr) {
            reportLength(d, n, points, w, lengthSq);
            return nxoNoErr;
        }
    }
    const NxoErr biased = nxoBiasedAffineWeights(d, n, points, w, nullptr);
    if (biased == nxoNoErr && nonNegative)
        nxoNormalizeWeights(n, w);
    // If the biased weights failed, refinement starts from inverse-distance weights instead.
    return nxoRefineConvexWeights(d, n, points, biased == nxoNoErr ? w : nullptr, w, tol, lengthSq, nonNegative);
}

void nxoSimplexWeights(int d, const double* vertices, const double* target, double* w, double* distSq)
{
    if (d < 1 || !vertices || !target || !w)
        return;
    NxoScratch edges(static_cast<std::size_t>(d) * d);
    NxoScratch offset(static_cast<std::size_t>(d));
    if (!edges.ok() || !offset.ok())
        return;
    // The edge rows e_j = V_j - V_0 for the d + 1 vertices are stored row by row.
    for (int j = 1; j <= d; ++j)
        nxoVecSub(d, pointAt(vertices, d, j), vertices, edges.get() + static_cast<std::size_t>(d) * (j - 1));
    // For a degenerate simplex, all the weight goes to the vertex nearest the target.
    if (nxoMatInvert(d, edges.get(), edges.get()) != nxoNoErr) {
        int nearest = 0;
        double nearestSq = nxoInfinity;
        for (int j = 0; j <= d; ++j) {
            const double sq = nxoVecDistSq(d, pointAt(vertices, d, j), target);
            if (sq < nearestSq) {
                nearestSq = sq;
                nearest = j;
            }
        }
        nxoVecFill(d + 1, w, 0.0);
        w[nearest] = 1.0;
    } else {
        // sum w_j e_j = target - V_0: w = transpose(E^-1) (target - V_0).
        nxoVecSub(d, target, vertices, offset.get());
        for (int j = 0; j < d; ++j) {
            double sum = 0.0;
            for (int i = 0; i < d; ++i)
                sum += edges[static_cast<std::size_t>(i) * d + j] * offset[i];
            w[j + 1] = sum;
        }
        w[0] = 1.0 - nxoVecSum(d, w + 1);
        // Normalising zeroes negative weights, so a target outside the simplex gets clamped
        // weights, and distSq reports the gap that remains.
        nxoNormalizeWeights(d + 1, w);
    }
    if (distSq) {
        // The offset scratch is reused to hold the weighted sum.
        mixInto(d, d + 1, vertices, w, offset.get());
        *distSq = nxoVecDistSq(d, offset.get(), target);
    }
}
