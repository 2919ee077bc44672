/*
 * Tests the projection, circumcentre and plane-geometry routines against Eigen reference solutions
 * on seeded random inputs and against hand-worked values. Every point set is a row-major Eigen
 * matrix, so `data()` hands the library the flat layout it takes, with point or vector i starting
 * at offset i * d. `oracleCentre` gives the reference circumcentre that both circumcentre routines
 * must match. Fixed seeds make every random case repeat exactly from run to run.
 */
#include "foundation/numerics/NxoCircumcenter.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoPlaneGeometry.h"
#include "foundation/numerics/NxoProjection.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Row-major storage puts row i at offset i * cols of `m.data()`, the layout the library calls
// read. Values are uniform in [-1, 1).
RowMatrix randomRows(int rows, int cols, std::mt19937& random)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    RowMatrix m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            m(i, j) = value(random);
    return m;
}

// Each dimension d is paired with every count k from 1 to d. Keeping k at or below d leaves random
// vectors independent in practice, so the least-squares coefficients are unique and can be
// compared entry by entry.
TEST(NxoProjection, SpanAndAffineHullAgreeWithEigen)
{
    std::mt19937 random(31);
    for (int d : {2, 3, 5, 8}) {
        for (int k = 1; k <= d; ++k) {
            SCOPED_TRACE(testing::Message() << "d " << d << " k " << k);
            const RowMatrix v = randomRows(k, d, random);
            const Eigen::VectorXd p = randomRows(1, d, random).transpose();
            // Least squares in the span: coefficients c with V^T c nearest p.
            const Eigen::MatrixXd vt = v.transpose();
            // A column-pivoted QR gives the least-squares solution of V^T c = p. With independent
            // columns the minimiser is unique, so `outCoef` must match it and not some other
            // solution.
            const Eigen::VectorXd c = vt.colPivHouseholderQr().solve(p);
            const Eigen::VectorXd proj = vt * c;
            std::vector<double> outProj(d), outCoef(k);
            ASSERT_EQ(nxoProjectOntoSpan(d, k, v.data(), p.data(), outProj.data(), outCoef.data()), nxoNoErr);
            for (int i = 0; i < d; ++i)
                EXPECT_NEAR(outProj[i], proj(i), 1e-10);
            // The coefficients get a looser tolerance than the projected point, because solving
            // for them magnifies rounding by the conditioning of V while the projection does not.
            for (int i = 0; i < k; ++i)
                EXPECT_NEAR(outCoef[i], c(i), 1e-9);

            // Affine hull: project p - p0 onto the differences.
            const RowMatrix points = randomRows(k, d, random);
            std::vector<double> hull(d), hullCoef(k);
            // `hullCoef` has k slots, but only the first k - 1 are compared, one per difference
            // vector. When k is 1 the hull is the single point p0, so `expected` stays at
            // `points.row(0)`.
            ASSERT_EQ(nxoProjectOntoAffineHull(d, k, points.data(), p.data(), hull.data(), hullCoef.data()), nxoNoErr);
            Eigen::VectorXd expected = points.row(0).transpose();
            if (k > 1) {
                Eigen::MatrixXd diff(d, k - 1);
                for (int j = 1; j < k; ++j)
                    diff.col(j - 1) = (points.row(j) - points.row(0)).transpose();
                // The hull coefficients solve diff * hc ≈ p - p0 in the least-squares sense, and
                // the projection is p0 + diff * hc.
                const Eigen::VectorXd hc = diff.colPivHouseholderQr().solve(p - points.row(0).transpose());
                expected += diff * hc;
                for (int j = 0; j < k - 1; ++j)
                    EXPECT_NEAR(hullCoef[j], hc(j), 1e-9);
            }
            for (int i = 0; i < d; ++i)
                EXPECT_NEAR(hull[i], expected(i), 1e-10);
        }
    }
}

TEST(NxoProjection, WorkedValuesAndBadInput)
{
    const double axes[] = {1, 0, 0, 0, 1, 0};
    const double p[] = {1, 2, 3};
    double proj[3], coef[2];
    // Projecting (1, 2, 3) onto the x and y axes drops the z part, giving (1, 2, 0) with
    // coefficients 1 and 2 on the two axes.
    ASSERT_EQ(nxoProjectOntoSpan(3, 2, axes, p, proj, coef), nxoNoErr);
    EXPECT_DOUBLE_EQ(proj[0], 1);
    EXPECT_DOUBLE_EQ(proj[1], 2);
    EXPECT_DOUBLE_EQ(proj[2], 0);
    EXPECT_DOUBLE_EQ(coef[0], 1);
    EXPECT_DOUBLE_EQ(coef[1], 2);
    const double three2d[] = {1, 0, 0, 1, 1, 1};
    // Three vectors in two dimensions cannot be independent, so k > d is rejected as a bad
    // argument.
    EXPECT_EQ(nxoProjectOntoSpan(2, 3, three2d, p, proj, coef), nxoErrBadArgument);
    const double twins[] = {1, 1, 0, 2, 2, 0};
    // (2, 2, 0) is twice (1, 1, 0), so the two vectors span only a line and the system is
    // singular.
    EXPECT_EQ(nxoProjectOntoSpan(3, 2, twins, p, proj, coef), nxoErrSingularMatrix);
    std::vector<double> many(33 * 40, 0.0);
    std::vector<double> p40(40, 0.0), out40(40);
    // Here k does not exceed d, so this rejection does not come from the k > d check above.
    EXPECT_EQ(nxoProjectOntoSpan(40, 33, many.data(), p40.data(), out40.data(), nullptr), nxoErrBadArgument);

    // Parallel lines meet nowhere.
    const double P[] = {0, 0}, D[] = {1, 1}, Q[] = {1, 0}, E[] = {2, 2};
    double cross[2];
    // The two directions (1, 1) and (2, 2) are parallel. The call still succeeds and reports the
    // miss by writing `nxoInfinity` to every coordinate.
    ASSERT_EQ(nxoIntersectLines(2, P, D, Q, E, cross), nxoNoErr);
    EXPECT_EQ(cross[0], nxoInfinity);
    EXPECT_EQ(cross[1], nxoInfinity);
    const double E2[] = {-1, 1};
    // Solving P + t(1, 1) = Q + s(-1, 1) gives t = s and t = 1 - s, so t = 0.5 and the lines meet
    // at (0.5, 0.5).
    ASSERT_EQ(nxoIntersectLines(2, P, D, Q, E2, cross), nxoNoErr);
    EXPECT_DOUBLE_EQ(cross[0], 0.5);
    EXPECT_DOUBLE_EQ(cross[1], 0.5);

    double tiny[] = {1e-7, 0};
    // A vector of length 1e-7 is treated as too short to normalise and gets a bad-argument code,
    // not a scaled result.
    EXPECT_EQ(nxoNormalizeOrFail(2, tiny), nxoErrBadArgument);
    double v[] = {3, 4};
    // (3, 4) has length 5, so it normalises in place to (0.6, 0.8).
    ASSERT_EQ(nxoNormalizeOrFail(2, v), nxoNoErr);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
}

TEST(NxoProjection, NearestAffinePoint)
{
    // The line x = 1 in the plane: nearest to the origin is (1, 0).
    const double points[] = {1, -1, 1, 3};
    double nearest[2], weights[2];
    ASSERT_EQ(nxoNearestAffinePoint(2, 2, points, nearest, weights), nxoNoErr);
    EXPECT_NEAR(nearest[0], 1.0, 1e-12);
    EXPECT_NEAR(nearest[1], 0.0, 1e-12);
    // The point (1, 0) = w0 (1, -1) + w1 (1, 3) with w0 + w1 = 1 gives -w0 + 3 w1 = 0, so w1 =
    // 0.25 and w0 = 0.75.
    EXPECT_NEAR(weights[0], 0.75, 1e-12);
    EXPECT_NEAR(weights[0] + weights[1], 1.0, 1e-15);
    // More points than a simplex: zero outputs.
    const double four[] = {1, 0, 0, 1, 1, 1, 2, 2};
    // The weights start at 9 so that the zero checks show the call overwrote them.
    double w4[4] = {9, 9, 9, 9};
    ASSERT_EQ(nxoNearestAffinePoint(2, 4, four, nearest, w4), nxoNoErr);
    EXPECT_EQ(w4[0], 0.0);
    EXPECT_EQ(nearest[0], 0.0);
}

// Oracle: the centre c in the affine hull of the points with
// |c - p_i| = |c - p_0| for every i.
Eigen::VectorXd oracleCentre(const RowMatrix& p)
{
    const int k = static_cast<int>(p.rows());
    const int d = static_cast<int>(p.cols());
    // Column j - 1 of e is the edge p_j - p_0. The centre is written as c = p0 + e x.
    Eigen::MatrixXd e(d, k - 1);
    for (int j = 1; j < k; ++j)
        e.col(j - 1) = (p.row(j) - p.row(0)).transpose();
    // Expanding |c - p_j|^2 = |c - p0|^2 gives e_j · (e x) = |e_j|^2 / 2, that is G x = diag(G) /
    // 2 with G the Gram matrix. For example, the triangle (0,0), (2,0), (0,2) gives G = diag(4,
    // 4), x = (0.5, 0.5) and c = (1, 1).
    const Eigen::MatrixXd g = e.transpose() * e;
    Eigen::VectorXd rhs(k - 1);
    for (int j = 0; j < k - 1; ++j)
        rhs(j) = g(j, j) / 2;
    // LU needs G to be invertible, so the edges must be independent. This needs k - 1 ≤ d and a
    // set that is not degenerate.
    return p.row(0).transpose() + e * g.lu().solve(rhs);
}

TEST(NxoCircumcenter, AgreesWithEigenOnRandomPoints)
{
    std::mt19937 random(37);
    // Every shape keeps k ≤ d + 1, so the oracle's Gram system has full rank for random points.
    const int shapes[][2] = {{2, 3}, {3, 3}, {3, 4}, {4, 3}, {5, 4}, {6, 7}};
    for (const auto& shape : shapes) {
        const int d = shape[0];
        const int k = shape[1];
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(testing::Message() << "d " << d << " k " << k << " trial " << trial);
            const RowMatrix p = randomRows(k, d, random);
            const Eigen::VectorXd expected = oracleCentre(p);
            std::vector<double> centre(d), recursive(d);
            ASSERT_EQ(nxoCircumcenter(d, k, p.data(), centre.data()), nxoNoErr);
            ASSERT_EQ(nxoCircumcenterRecursive(d, k, p.data(), recursive.data()), nxoNoErr);
            // Nearly degenerate random sets can put the centre far away, so the tolerance grows
            // with its size. The recursive construction gets ten times the slack of the direct
            // one.
            const double scale = 1.0 + expected.norm();
            for (int i = 0; i < d; ++i) {
                EXPECT_NEAR(centre[i], expected(i), 1e-8 * scale);
                EXPECT_NEAR(recursive[i], expected(i), 1e-7 * scale);
            }
        }
    }
}

TEST(NxoCircumcenter, WorkedValuesAndDegenerateSets)
{
    const double triangle[] = {0, 0, 2, 0, 0, 2};
    double c[3];
    // The triangle has a right angle at the origin, so its centre is the midpoint (1, 1) of the
    // hypotenuse.
    ASSERT_EQ(nxoCircumcenter(2, 3, triangle, c), nxoNoErr);
    EXPECT_NEAR(c[0], 1, 1e-15);
    EXPECT_NEAR(c[1], 1, 1e-15);
    const double tetra[] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2};
    // The corner tetrahedron with legs of length 2 has its centre at (1, 1, 1).
    ASSERT_EQ(nxoCircumcenter(3, 4, tetra, c), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c[i], 1, 1e-15);
    const double pair[] = {1, 2, 3, 5, 6, 7};
    // For two points the centre is their midpoint, ((1,2,3) + (5,6,7)) / 2 = (3, 4, 5).
    ASSERT_EQ(nxoCircumcenter(3, 2, pair, c), nxoNoErr);
    EXPECT_DOUBLE_EQ(c[0], 3);
    EXPECT_DOUBLE_EQ(c[2], 5);

    // Collinear points: a large but finite centre from the guarded closed
    // forms, a clear error from the recursive construction.
    const double line[] = {0, 0, 1, 0, 2, 0};
    ASSERT_EQ(nxoCircumcenter(2, 3, line, c), nxoNoErr);
    EXPECT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1]));
    const double line3[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    double xi = 0, eta = 0;
    double offset[3];
    // Points two and three are passed as offsets into the same array. xi and eta receive the
    // centre's coordinates along the two edges.
    nxoTriangleCircumcenter3D(line3, line3 + 3, line3 + 6, offset, &xi, &eta);
    for (double v : {offset[0], offset[1], offset[2], xi, eta})
        EXPECT_TRUE(std::isfinite(v));
    const double line4[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    double c4[4];
    // Three collinear points in four dimensions have no finite circumcentre, and the call reports
    // this as a bad argument.
    EXPECT_EQ(nxoCircumcenter(4, 3, line4, c4), nxoErrBadArgument);
    // Thirty-two points take the iterative path, not 2^32 recursions.
    std::mt19937 random(41);
    const RowMatrix crowd = randomRows(32, 4, random);
    double c32[4];
    // Thirty-two random points in four dimensions are far more than the five needed to fix a
    // sphere there, so the call must return an error code rather than a centre.
    EXPECT_NE(nxoCircumcenterRecursive(4, 32, crowd.data(), c32), nxoNoErr);

    // Closed-form coordinates along the edges.
    double off2[2];
    // The centre (1, 1) equals p0 + 0.5 (p1 - p0) + 0.5 (p2 - p0), so both edge coordinates are
    // 0.5.
    nxoTriangleCircumcenter2D(triangle, triangle + 2, triangle + 4, off2, &xi, &eta);
    EXPECT_NEAR(xi, 0.5, 1e-15);
    EXPECT_NEAR(eta, 0.5, 1e-15);
    double zeta = 0;
    nxoTetrahedronCircumcenter(tetra, tetra + 3, tetra + 6, tetra + 9, offset, &xi, &eta, &zeta);
    // By the same symmetry as xi and eta, the third edge coordinate of the corner tetrahedron is
    // 0.5.
    EXPECT_NEAR(zeta, 0.5, 1e-15);
}

TEST(NxoPlaneGeometry, CoordinatesRoundTrip)
{
    const double xyz[] = {0.3, -1.2, 2.5};
    double a[3], b[3];
    // The polar conversion uses only the first two components, so only b[0] and b[1] are checked
    // after the round trip.
    nxoVecToPolar(xyz, a);
    nxoVecFromPolar(a, b);
    EXPECT_NEAR(b[0], 0.3, 1e-15);
    EXPECT_NEAR(b[1], -1.2, 1e-15);
    nxoVecToSpherical(xyz, a);
    nxoVecFromSpherical(a, b);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(b[i], xyz[i], 1e-14);
    const double cyl[] = {0, 1, 5};
    nxoVecToCylindrical(cyl, a);
    // (0, 1, 5) turns into angle pi/2, radius 1 and height 5, in that order in a[0], a[1], a[2].
    EXPECT_NEAR(a[0], M_PI / 2, 1e-15);
    EXPECT_EQ(a[1], 1.0);
    EXPECT_EQ(a[2], 5.0);
    nxoVecFromCylindrical(a, b);
    EXPECT_NEAR(b[0], 0.0, 1e-15);
    EXPECT_NEAR(b[1], 1.0, 1e-15);
}

TEST(NxoPlaneGeometry, Predicates)
{
    const double o[] = {0, 0}, x1[] = {1, 0}, x2[] = {2, 0}, up[] = {0, 1};
    // Collinear triples do not all give 0. The result is 1 when the third point lies beyond the
    // second, 0 when it lies between the first two, and -1 when it lies behind the first.
    EXPECT_EQ(nxoOrientation2D(o, x1, x2), 1);
    EXPECT_EQ(nxoOrientation2D(o, x2, x1), 0);
    EXPECT_EQ(nxoOrientation2D(x1, o, x2), -1);
    // A turn to the left from the x axis toward (0, 1) gives 1. The opposite order gives -1.
    EXPECT_EQ(nxoOrientation2D(o, x1, up), 1);
    EXPECT_EQ(nxoOrientation2D(o, up, x1), -1);

    const double a[] = {0, 0}, b[] = {2, 2}, c[] = {0, 2}, d[] = {2, 0}, far[] = {3, 3}, far2[] = {4, 5};
    // The two diagonals of the square with corners (0,0) and (2,2) cross at (1, 1).
    EXPECT_EQ(nxoSegmentsIntersect(a, b, c, d), 1);
    // These are the left and right sides of that square, parallel at x = 0 and x = 2, so they
    // never meet.
    EXPECT_EQ(nxoSegmentsIntersect(a, c, d, b), 0);
    // The segment from (3,3) starts past the end (2,2) of the diagonal, so the two segments do not
    // touch.
    EXPECT_EQ(nxoSegmentsIntersect(a, b, far, far2), 0);

    const double t0[] = {0, 0}, t1[] = {4, 0}, t2[] = {0, 4};
    const double inside[] = {1, 1}, outside[] = {3, 3}, edge[] = {2, 0}, below[] = {1, -1};
    EXPECT_EQ(nxoPointInTriangle(t0, t1, t2, inside), 1);
    // The triangle's boundary counts as inside: both the vertex t1 and the edge point (2, 0) give
    // 1.
    EXPECT_EQ(nxoPointInTriangle(t0, t1, t2, t1), 1);
    EXPECT_EQ(nxoPointInTriangle(t0, t1, t2, edge), 1);
    // The point (3, 3) lies beyond the hypotenuse x + y = 4, and (1, -1) lies below the base.
    EXPECT_EQ(nxoPointInTriangle(t0, t1, t2, outside), 0);
    EXPECT_EQ(nxoPointInTriangle(t0, t1, t2, below), 0);
}

} // namespace
