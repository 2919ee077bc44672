/*
 * Computes weights over the 2^n corners of a cube-like cell, aimed at the origin.
 * nxoMultilinearWeights solves a linear system of corner-coordinate products by matrix inversion.
 * nxoCornerWeights instead halves the corners recursively along the highest axis and mixes the
 * halves towards zero on that axis. The Checked variants call nxoMixVectors only when the weights
 * succeeded and lengthSq is given.
 */
#include "foundation/numerics/NxoMultilinearWeights.h"

#include "foundation/numerics/NxoConvexWeights.h"
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"

#include <cmath>
#include <cstddef>

namespace {

// Coordinate axis of the point that the weights w mix from the count
// corners starting at first.
double weightedCoordinate(int count, const double* corners, int stride, int first, const double* w, int axis)
{
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += w[j] * corners[static_cast<std::size_t>(stride) * (first + j) + axis];
    return sum;
}

void cornerWeights(int n, const double* corners, int stride, int first, double* w)
{
    if (n == 0) {
        w[0] = 1.0;
        return;
    }
    // The first and second halves differ in bit n - 1 of the corner index; each half is weighted
    // in n - 1 dimensions first.
    const int half = 1 << (n - 1);
    cornerWeights(n - 1, corners, stride, first, w);
    cornerWeights(n - 1, corners, stride, first + half, w + half);
    const double s0 = weightedCoordinate(half, corners, stride, first, w, n - 1);
    const double s1 = weightedCoordinate(half, corners, stride, first + half, w + half, n - 1);
    double t;
    // t = s0 / (s0 - s1) makes (1 - t) s0 + t s1 = 0: s0 = -1 and s1 = 3 give t = 0.25. Without a
    // sign change all weight goes to the half nearer 0 on this axis. The weights keep summing to
    // 1.
    if (s0 * s1 < 0.0)
        t = s0 / (s0 - s1);
    else
        t = std::fabs(s0) > std::fabs(s1) ? 1.0 : 0.0;
    for (int j = 0; j < half; ++j) {
        w[j] *= 1.0 - t;
        w[half + j] *= t;
    }
}

} // namespace

NxoErr nxoMultilinearWeights(int n, const double* corners, double* w)
{
    if (n < 1 || n > nxoMultilinearMaxDimension || !corners || !w)
        return nxoErrBadArgument;
    const int a = 1 << n;
    NxoScratch m(static_cast<std::size_t>(a) * a);
    NxoScratch inverse(static_cast<std::size_t>(a) * a);
    if (!m.ok() || !inverse.ok())
        return nxoErrNoMemory;
    for (int i = 0; i < a; ++i) {
        const double* c = corners + static_cast<std::size_t>(i) * n;
        for (int j = 0; j < a; ++j) {
            double product = 1.0;
            for (int k = 0; k < n; ++k)
                product *= (j >> k) & 1 ? (1.0 - c[k]) / 2.0 : (1.0 + c[k]) / 2.0;
            m[static_cast<std::size_t>(i) * a + j] = product;
        }
    }
    // Corners that make M singular, such as two equal corners, fail here with w unwritten.
    const NxoErr err = nxoMatInvert(a, m.get(), inverse.get());
    if (err != nxoNoErr)
        return err;
    // w = transpose(M^-1) x (1/a, ..., 1/a).
    for (int j = 0; j < a; ++j) {
        // These w solve transpose(M) w = (1/a, ..., 1/a), so sum w_i f(corner i) = f(0) for any
        // mix of the basis products.
        double sum = 0.0;
        for (int i = 0; i < a; ++i)
            sum += inverse[static_cast<std::size_t>(i) * a + j];
        w[j] = sum / a;
    }
    return nxoNoErr;
}

NxoErr nxoMultilinearWeightsChecked(int n, const double* corners, double* w, double* lengthSq)
{
    const NxoErr err = nxoMultilinearWeights(n, corners, w);
    if (err == nxoNoErr && lengthSq)
        nxoMixVectors(n, 1 << n, corners, w, nullptr, lengthSq);
    return err;
}

NxoErr nxoCornerWeights(int n, const double* corners, int stride, double* w)
{
    // n = 0 needs no corners and gives the single weight 1; a stride below n would make corners
    // overlap.
    if (n < 0 || n > nxoMultilinearMaxDimension || (n > 0 && (!corners || stride < n)) || !w)
        return nxoErrBadArgument;
    cornerWeights(n, corners, stride, 0, w);
    return nxoNoErr;
}

NxoErr nxoCornerWeightsChecked(int n, const double* corners, double* w, double* lengthSq)
{
    const NxoErr err = nxoCornerWeights(n, corners, n, w);
    if (err == nxoNoErr && lengthSq && n > 0)
        nxoMixVectors(n, 1 << n, corners, w, nullptr, lengthSq);
    return err;
}
