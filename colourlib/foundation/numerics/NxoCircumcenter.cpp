/*
 * Finds the centre of the sphere through k points in d dimensions. nxoCircumcenter handles up to
 * two points directly and uses closed forms for triangles in 2-D and 3-D and for tetrahedra.
 * Otherwise it solves a k x k system for affine weights, falling back to nxoCircumcenterRecursive
 * when that system will not invert. The recursive form builds the centre of every run of
 * consecutive points from the centres of the two shorter runs inside it, using projections onto
 * affine hulls and a line intersection. The closed forms share guarded, which keeps their
 * determinants away from zero.
 */
#include "foundation/numerics/NxoCircumcenter.h"

#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoMatrix3.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoProjection.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>

namespace {

// Bounds both d and k, and sizes the stack arrays of the general solve.
constexpr int maxCount = nxoGeometryMaxVectors;

double guarded(double det)
{
    // A value within the threshold of zero becomes the threshold with that value's sign; exactly 0
    // takes the negative side because it is not greater than 0.
    if (std::fabs(det) > nxoZeroThreshold)
        return det;
    return det > 0.0 ? nxoZeroThreshold : -nxoZeroThreshold;
}

void setOptional(double* out, double value)
{
    if (out)
        *out = value;
}

// The centres of every run of consecutive points, by run length: the
// recursion's two sub-centres of a run are the runs one shorter, so each is
// computed once instead of 2^k times.
NxoErr recursiveCentre(int d, int k, const double* points, double* centres)
{
    const auto centreOf = [centres, k, d](int length, int first) {
        // The table holds one d-vector per run, at row length - 1 and column first, so it needs k
        // * k * d doubles; the full run is at row k - 1, column 0.
        return centres + (static_cast<std::size_t>(length - 1) * k + first) * d;
    };
    // Runs of one point are centred on the point and runs of two on their midpoint; these seed the
    // longer runs.
    for (int first = 0; first < k; ++first)
        nxoVecCopy(d, points + static_cast<std::size_t>(first) * d, centreOf(1, first));
    for (int first = 0; first + 1 < k; ++first)
        nxoVecLinComb(d, 0.5, points + static_cast<std::size_t>(first) * d, 0.5,
                      points + static_cast<std::size_t>(first + 1) * d, centreOf(2, first));
    double e1[maxCount];
    double e2[maxCount];
    // Each centre of a run of length L uses only the two centres of length L - 1 computed in the
    // previous pass.
    for (int length = 3; length <= k; ++length)
        for (int first = 0; first + length <= k; ++first) {
            const double* run = points + static_cast<std::size_t>(first) * d;
            const double* last = run + static_cast<std::size_t>(length - 1) * d;
            // e1: the last point's offset from the hull of the others;
            // e2: the first point's offset from the hull of the rest.
            NxoErr err = nxoProjectOntoAffineHull(d, length - 1, run, last, e1, nullptr);
            if (err == nxoNoErr)
                err = nxoProjectOntoAffineHull(d, length - 1, run + d, run, e2, nullptr);
            if (err != nxoNoErr)
                return err;
            // The point minus its projection gives the offset, which points from the hull towards
            // the point.
            nxoVecSub(d, last, e1, e1);
            nxoVecSub(d, run, e2, e2);
            // Normalising fails when a point lies in the hull of the others, and that error ends
            // the whole construction.
            err = nxoNormalizeOrFail(d, e1);
            if (err == nxoNoErr)
                err = nxoNormalizeOrFail(d, e2);
            if (err == nxoNoErr)
                err = nxoIntersectLines(d, centreOf(length - 1, first), e1, centreOf(length - 1, first + 1), e2,
                                        centreOf(length, first));
            if (err != nxoNoErr)
                return err;
        }
    return nxoNoErr;
}

} // namespace

NxoErr nxoCircumcenterRecursive(int d, int k, const double* points, double* centre)
{
    if (d < 1 || d > maxCount || k > maxCount || !centre || (k > 0 && !points))
        return nxoErrBadArgument;
    // With no points, the centre is the zero vector.
    if (k <= 0) {
        nxoVecFill(d, centre, 0.0);
        return nxoNoErr;
    }
    NxoScratch centres(static_cast<std::size_t>(k) * k * d);
    if (!centres.ok())
        return nxoErrNoMemory;
    const NxoErr err = recursiveCentre(d, k, points, centres.get());
    if (err == nxoNoErr)
        nxoVecCopy(d, centres.get() + static_cast<std::size_t>(k - 1) * k * d, centre);
    return err;
}

NxoErr nxoCircumcenter(int d, int k, const double* points, double* centre)
{
    if (d < 1 || d > maxCount || k > maxCount || !centre || (k > 0 && !points))
        return nxoErrBadArgument;
    if (k < 1) {
        nxoVecFill(d, centre, 0.0);
        return nxoNoErr;
    }
    const double* p0 = points;
    if (k == 1) {
        nxoVecCopy(d, p0, centre);
        return nxoNoErr;
    }
    if (k == 2) {
        nxoVecLinComb(d, 0.5, p0, 0.5, p0 + d, centre);
        return nxoNoErr;
    }
    // Three doubles are enough, since the closed forms only run for d of 2 or 3.
    double offset[3];
    if ((d == 2 || d == 3) && k == 3) {
        if (d == 2)
            nxoTriangleCircumcenter2D(p0, p0 + 2, p0 + 4, offset, nullptr, nullptr);
        else
            nxoTriangleCircumcenter3D(p0, p0 + 3, p0 + 6, offset, nullptr, nullptr);
        nxoVecAdd(d, p0, offset, centre);
        return nxoNoErr;
    }
    if (d == 3 && k == 4) {
        nxoTetrahedronCircumcenter(p0, p0 + 3, p0 + 6, p0 + 9, offset, nullptr, nullptr, nullptr);
        nxoVecAdd(d, p0, offset, centre);
        return nxoNoErr;
    }
    // The centre as an affine combination sum w_j p_j, equally far from p_0
    // and every p_i.
    double m[maxCount * maxCount];
    double rhs[maxCount];
    const double p0Sq = nxoVecNormSq(d, p0);
    double diff[maxCount];
    // Row 0 makes the weights sum to 1. Row i comes from |c - p_i|^2 = |c - p_0|^2, which reduces
    // to (p_i - p_0) . c = (|p_i|^2 - |p_0|^2) / 2; writing c = sum w_j p_j gives the entries (p_i
    // - p_0) . p_j.
    for (int j = 0; j < k; ++j)
        m[j] = 1.0;
    rhs[0] = 1.0;
    for (int i = 1; i < k; ++i) {
        const double* pi = points + static_cast<std::size_t>(i) * d;
        nxoVecSub(d, pi, p0, diff);
        for (int j = 0; j < k; ++j)
            m[i * k + j] = nxoVecDot(d, diff, points + static_cast<std::size_t>(j) * d);
        rhs[i] = (nxoVecNormSq(d, pi) - p0Sq) / 2.0;
    }
    // The matrix is inverted in place; if it is singular, the recursive construction runs on the
    // same points.
    if (nxoMatInvert(k, m, m) != nxoNoErr)
        return nxoCircumcenterRecursive(d, k, points, centre);
    double w[maxCount];
    nxoMatVecMul(k, m, rhs, w);
    double mix[maxCount] = {};
    // mix starts at zero and accumulates w_j p_j one point at a time.
    for (int j = 0; j < k; ++j)
        nxoVecLinComb(d, 1.0, mix, w[j], points + static_cast<std::size_t>(j) * d, mix);
    nxoVecCopy(d, mix, centre);
    return nxoNoErr;
}

void nxoTriangleCircumcenter2D(const double* p0, const double* p1, const double* p2, double* offset, double* xi,
                               double* eta)
{
    const double u[2] = {p1[0] - p0[0], p1[1] - p0[1]};
    const double v[2] = {p2[0] - p0[0], p2[1] - p0[1]};
    const double uu = u[0] * u[0] + u[1] * u[1];
    const double vv = v[0] * v[0] + v[1] * v[1];
    // Cramer's rule on the two equidistance conditions. For p0 = (0, 0), p1 = (2, 0) and p2 = (0,
    // 2), the cross product is 4 and f = 0.125, so offset = (1, 1) and xi = eta = 0.5, since (1,
    // 1) = 0.5 u + 0.5 v.
    const double f = 0.5 / guarded(u[0] * v[1] - u[1] * v[0]);
    const double cx = f * (v[1] * uu - u[1] * vv);
    const double cy = f * (u[0] * vv - v[0] * uu);
    offset[0] = cx;
    offset[1] = cy;
    setOptional(xi, 2.0 * f * (v[1] * cx - v[0] * cy));
    setOptional(eta, 2.0 * f * (u[0] * cy - u[1] * cx));
}

void nxoTriangleCircumcenter3D(const double* p0, const double* p1, const double* p2, double* offset, double* xi,
                               double* eta)
{
    double u[3];
    double v[3];
    nxoVecSub(3, p1, p0, u);
    nxoVecSub(3, p2, p0, v);
    double n[3];
    nxoCross3(u, v, n);
    // offset = ((|u|^2 v - |v|^2 u) x n) / (2 |n|^2) with n = u x v, which lies in the plane of
    // the triangle.
    const double f = 0.5 / guarded(nxoVecNormSq(3, n));
    double a[3];
    nxoVecLinComb(3, nxoVecNormSq(3, u), v, -nxoVecNormSq(3, v), u, a);
    double c[3];
    nxoCross3(a, n, c);
    nxoVecScale(3, c, f, c);
    nxoVecCopy(3, c, offset);
    // xi and eta in the coordinate plane where the normal is largest.
    const double ax = std::fabs(n[0]);
    const double ay = std::fabs(n[1]);
    const double az = std::fabs(n[2]);
    if (ax >= ay && ax >= az) {
        const double g = guarded(n[0]);
        setOptional(xi, (v[2] * c[1] - v[1] * c[2]) / g);
        setOptional(eta, (u[1] * c[2] - u[2] * c[1]) / g);
    } else if (ay >= az) {
        const double g = guarded(n[1]);
        setOptional(xi, (v[0] * c[2] - v[2] * c[0]) / g);
        setOptional(eta, (u[2] * c[0] - u[0] * c[2]) / g);
    } else {
        const double g = guarded(n[2]);
        setOptional(xi, (v[1] * c[0] - v[0] * c[1]) / g);
        setOptional(eta, (u[0] * c[1] - u[1] * c[0]) / g);
    }
}

void nxoTetrahedronCircumcenter(const double* p0, const double* p1, const double* p2, const double* p3, double* offset,
                                double* xi, double* eta, double* zeta)
{
    double u[3];
    double v[3];
    double w[3];
    nxoVecSub(3, p1, p0, u);
    nxoVecSub(3, p2, p0, v);
    nxoVecSub(3, p3, p0, w);
    double vw[3];
    double wu[3];
    double uv[3];
    nxoCross3(v, w, vw);
    nxoCross3(w, u, wu);
    nxoCross3(u, v, uv);
    // det is the triple product u . (v x w), and the centre is (|u|^2 v x w + |v|^2 w x u + |w|^2
    // u x v) / (2 det).
    const double det = guarded(nxoVecDot(3, u, vw));
    const double uu = nxoVecNormSq(3, u);
    const double vv = nxoVecNormSq(3, v);
    const double ww = nxoVecNormSq(3, w);
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = (uu * vw[i] + vv * wu[i] + ww * uv[i]) / (2.0 * det);
    nxoVecCopy(3, c, offset);
    // v x w, w x u and u x v are each orthogonal to two edges, so dotting c with one of them and
    // dividing by det yields the coefficient of the remaining edge.
    setOptional(xi, nxoVecDot(3, c, vw) / det);
    setOptional(eta, nxoVecDot(3, c, wu) / det);
    setOptional(zeta, nxoVecDot(3, c, uv) / det);
}
