/*
 * Tests a triangulation built over the points of a chart set with 3 or 4 channels. In Delaunay
 * mode the simplices must equal those qhull gives and keep empty circumspheres. Interior queries
 * must come back with non-negative barycentric weights that rebuild the point. The tests also
 * cover the hull modes 1 and 2, degenerate and invalid input, locating points outside the hull or
 * on a facet, and purging down to the boundary. Every test goes through build, which passes a set,
 * a mode and a tolerance to nxoTriangulationBuild and hands the result to a TriangulationPtr.
 */
#include "scattered_data_testutil.h"

#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "print/NxoTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Three channels are given a Lab set; any other count uses CMYK, which is how the 4-D cases get
// their sets.
NxoSignature signatureOf(int n)
{
    return n == 3 ? nxoSigLab : nxoSigCMYK;
}

// The output pointer is preset to the non-null value 1, so a null result after a failing build
// shows that the builder itself wrote null. The tolerance defaults to 0.1.
TriangulationPtr build(const TestChartDataInterface* set, int mode, NxoErr* err, double tolerance = 0.1)
{
    NxoTriangulation* t = reinterpret_cast<NxoTriangulation*>(1);
    *err = nxoTriangulationBuild(set, &t, tolerance, mode);
    return TriangulationPtr(t);
}

// Interior queries: random convex mixes of random simplices' vertices.
void expectInteriorWeights(NxoTriangulation* t, const Points& points, const Simplices& simplices, unsigned seed)
{
    // Each query is a mix of the n+1 vertices of one simplex, with weights drawn from [0.05, 1)
    // and divided by their sum, so it lies strictly inside that simplex. In 3-D that is four
    // weights.
    const int n = t->dimension;
    // The simplices are copied into a vector so that one can be picked by index.
    const std::vector<std::vector<int>> list(simplices.begin(), simplices.end());
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.05, 1.0);
    for (int q = 0; q < 200; ++q) {
        const auto& s = list[random() % list.size()];
        std::vector<double> mix(n + 1);
        double sum = 0;
        for (double& w : mix)
            sum += (w = unit(random));
        // The fixed arrays hold up to 10 coordinates and 11 vertices, which covers the largest
        // dimension the builder accepts.
        double x[10] = {};
        for (int i = 0; i <= n; ++i)
            for (int c = 0; c < n; ++c)
                x[c] += mix[i] / sum * points[s[i]][c];
        int count = 0;
        std::int16_t vertices[11];
        // The residual starts at -1, so the check below fails if the call never writes it.
        double weights[11], reconstructed[10], residual = -1;
        ASSERT_EQ(nxoTriangulationWeights(t, x, &count, vertices, weights, 0.1, &residual, reconstructed), nxoNoErr);
        ASSERT_EQ(count, n + 1);
        double total = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_GE(weights[i], 0.0);
            total += weights[i];
        }
        // The weights must sum to 1, the residual must be about zero and the rebuilt point must
        // match the query to within 1e-6.
        EXPECT_NEAR(total, 1.0, 1e-12);
        EXPECT_LT(residual, 1e-12);
        for (int c = 0; c < n; ++c)
            EXPECT_NEAR(reconstructed[c], x[c], 1e-6);
    }
}

// Every point's squared distance from each simplex's circumcentre must be at least r2 times (1 -
// relative). A simplex's own vertices lie on the sphere, so relative is the room left for
// rounding.
void expectEmptySpheres(const Points& points, const Simplices& simplices, double relative)
{
    for (const auto& s : simplices) {
        std::vector<double> centre;
        double r2 = 0;
        circumsphere(points, s, &centre, &r2);
        for (std::size_t p = 0; p < points.size(); ++p) {
            double d2 = 0;
            for (std::size_t c = 0; c < centre.size(); ++c)
                d2 += (points[p][c] - centre[c]) * (points[p][c] - centre[c]);
            ASSERT_GE(d2, r2 * (1 - relative)) << "patch " << p << " inside a simplex's sphere";
        }
    }
}

double hullVolume(const Points& points)
{
    // Delaunay simplices of qhull tile the hull.
    double v = 0;
    // The qhull simplices tile the hull, so their summed volume is the hull's volume.
    for (const auto& s : qhullDelaunay(points))
        v += simplexVolume(points, s);
    return v;
}

TEST(NxoTriangulation, DelaunayMatchesQhull)
{
    struct Case {
        int n, count;
        unsigned seed;
    } cases[] = {{3, 300, 1}, {3, 1000, 2}, {4, 200, 3}, {4, 400, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "-D, " << c.count << " points, seed " << c.seed);
        const Points points = randomPoints(c.n, c.count, c.seed);
        const ChartPtr set = makeSet(signatureOf(c.n), points);
        NxoErr err = 0;
        TriangulationPtr t = build(set.get(), nxoTriangulateDelaunay, &err);
        ASSERT_EQ(err, nxoNoErr);
        const Simplices ours = simplicesOf(t.get());
        const Simplices oracle = qhullDelaunay(points);
        // An empty qhull result fails the case here, rather than being compared against.
        ASSERT_FALSE(oracle.empty()) << "qdelaunay did not run";
        EXPECT_EQ(ours.size(), oracle.size());
        // The two sets of simplices must match exactly, not only in number.
        EXPECT_TRUE(ours == oracle);
        // The sphere check tests every point against every simplex, so it is run only on the cases
        // of up to 400 points.
        if (c.count <= 400)
            expectEmptySpheres(points, ours, 1e-12);
        expectInteriorWeights(t.get(), points, ours, c.seed);
    }
}

// Four corners make a single tetrahedron. All three modes must give 4 facets, each with exactly
// one open side, meaning one side whose opposite is negative.
TEST(NxoTriangulation, OneSimplex)
{
    const Points corners = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}};
    const ChartPtr set = makeSet(nxoSigLab, corners);
    for (int mode : {0, 1, 2}) {
        NxoErr err = 0;
        TriangulationPtr t = build(set.get(), mode, &err);
        ASSERT_EQ(err, nxoNoErr);
        EXPECT_EQ(nxoFacetCount(t.get()), 4);
        EXPECT_EQ(simplicesOf(t.get()).size(), 1u);
        for (const NxoFacet* f = t->facets; f; f = f->next) {
            EXPECT_TRUE((f->sides[0].opposite < 0) != (f->sides[1].opposite < 0));
            // Corner 0 lies on three of the facets and behind the fourth, so its outward distance
            // is never above zero.
            EXPECT_LT(nxoFacetOutwardDistance(f, corners[0].data()), 1e-9);
            const int open = f->sides[0].opposite < 0 ? 0 : 1;
            // The open side holds the facet's own circumsphere; its boundary
            // neighbours are the other three facets.
            for (int k = 0; k < 3; ++k) {
                const NxoFacet* h = f->sides[open].neighbours[k];
                ASSERT_NE(h, nullptr);
                EXPECT_NE(h, f);
            }
            // Each facet's three vertices lie on the sphere kept on its open side, so their
            // squared distance to its centre equals radiusSq.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(nxoFacetBoundaryCentreDistSq(f, corners[f->vertices[k]].data()), f->sides[open].radiusSq,
                            1e-9);
        }
    }
}

TEST(NxoTriangulation, BadInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Points withNan = randomPoints(3, 20, 5);
    // A single NaN coordinate is enough to get nxoErrBadArgument.
    withNan[7][1] = nan;
    Points flat = randomPoints(3, 30, 6);
    // With every x set to 50 the points lie on a plane, so no 3-D seed simplex exists, whichever
    // the seed mode.
    for (auto& p : flat)
        p[0] = 50;
    Points collinear;
    for (int i = 0; i < 10; ++i)
        collinear.push_back({1.0 * i, 2.0 * i, 3.0 * i});
    Points sameTwice = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    struct Case {
        const char* what;
        NxoSignature signature;
        Points points;
        int mode;
        NxoErr code;
    } cases[] = {
        {"NaN", nxoSigLab, withNan, 0, nxoErrBadArgument},
        {"on a plane", nxoSigLab, flat, 0, nxoErrNoSeedSimplex},
        {"on a plane, wide seed", nxoSigLab, flat, 2, nxoErrNoSeedSimplex},
        {"on a line", nxoSigLab, collinear, 1, nxoErrNoSeedSimplex},
        {"one point repeated", nxoSigLab, sameTwice, 0, nxoErrNoSeedSimplex},
        {"three points in 3-D", nxoSigLab, randomPoints(3, 3, 7), 0, nxoErrNoSeedSimplex},
        {"empty", nxoSigCMYK, {}, 0, nxoErrNoSeedSimplex},
        {"eleven channels", nxoNColorSignature(11), randomPoints(11, 30, 8), 0, nxoErrBadArgument},
        {"unknown mode", nxoSigLab, randomPoints(3, 30, 9), 3, nxoErrBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChartPtr set = makeSet(c.signature, c.points);
        ASSERT_TRUE(set);
        NxoErr err = 0;
        TriangulationPtr t = build(set.get(), c.mode, &err);
        EXPECT_EQ(err, c.code);
        // Because build presets the pointer to 1, null here shows that each failure cleared the
        // output.
        EXPECT_EQ(t, nullptr);
    }
    NxoTriangulation* t = nullptr;
    EXPECT_EQ(nxoTriangulationBuild(nullptr, &t, 0.1, 0), nxoErrBadArgument);
    EXPECT_EQ(nxoTriangulationLocate(nullptr, nullptr, nullptr, nullptr), nxoErrBadArgument);
}

// Co-spherical grids and repeated patches: a valid Delaunay decomposition
// of the whole hull (no flat simplex, no facet in three simplices, the
// volumes adding up to the box), empty spheres up to rounding, and
// interpolation that reproduces its queries.
TEST(NxoTriangulation, GridsAndDuplicates)
{
    struct Case {
        const char* what;
        int n;
        Points points;
        double volume;
    };
    // The 40 copies are of points 0, 3, ..., 117 of the original 200, so the hull does not change.
    Points withRepeats = randomPoints(3, 200, 10);
    for (int i = 0; i < 40; ++i)
        withRepeats.push_back(withRepeats[i * 3]);
    // Grid points lie many at a time on one sphere, the degenerate case for Delaunay. The shuffled
    // copy checks that the order of the points does not change the result.
    Points grid3 = gridPoints(3, 6);
    Points shuffled = grid3;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    Case cases[] = {
        {"3-D grid", 3, grid3, 1e6},
        {"3-D grid, shuffled", 3, shuffled, 1e6},
        {"4-D grid", 4, gridPoints(4, 4), 1e8},
        {"grid of a small range", 3, gridPoints(3, 5, 0, 1), 1},
        {"repeated patches", 3, withRepeats, hullVolume(randomPoints(3, 200, 10))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChartPtr set = makeSet(signatureOf(c.n), c.points);
        NxoErr err = 0;
        TriangulationPtr t = build(set.get(), nxoTriangulateDelaunay, &err);
        ASSERT_EQ(err, nxoNoErr);
        const Simplices ours = simplicesOf(t.get());
        // decompositionFault returns an empty string when the simplices form a valid tiling of the
        // given volume.
        EXPECT_EQ(decompositionFault(c.points, ours, c.volume), "");
        // Co-spherical grid points sit exactly on the spheres, so the allowance is 1e-9 rather
        // than the 1e-12 used for random points.
        expectEmptySpheres(c.points, ours, 1e-9);
        expectInteriorWeights(t.get(), c.points, ours, 12);
    }
    // A repeated patch is not a vertex: the simplices are those without it.
    const ChartPtr unique = makeSet(nxoSigLab, randomPoints(3, 200, 10));
    const ChartPtr repeated = makeSet(nxoSigLab, withRepeats);
    NxoErr err = 0;
    TriangulationPtr a = build(unique.get(), 0, &err);
    TriangulationPtr b = build(repeated.get(), 0, &err);
    // Duplicates add no vertex, so the set with repeats must give the same simplices as the set
    // without them.
    EXPECT_TRUE(simplicesOf(a.get()) == simplicesOf(b.get()));
}

TEST(NxoTriangulation, HullModes)
{
    const Points points = randomPoints(3, 300, 13);
    const ChartPtr set = makeSet(nxoSigLab, points);
    const double volume = hullVolume(points);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        NxoErr err = 0;
        // With a tolerance of 1e-9 the simplices of each hull mode must still tile the whole hull.
        TriangulationPtr t = build(set.get(), mode, &err, 1e-9);
        ASSERT_EQ(err, nxoNoErr);
        const Simplices ours = simplicesOf(t.get());
        EXPECT_EQ(decompositionFault(points, ours, volume), "");
        expectInteriorWeights(t.get(), points, ours, 14);
    }
    // Patches inside the hull, or beyond it by less than the tolerance,
    // change nothing.
    const Points corners = {{0, 0, 0},    {60, 0, 0},  {0, 60, 0},      {0, 0, 60},
                            {10, 10, 10}, {5, 20, 15}, {-0.05, 30, 10}, {20, 20, 20.05}};
    // Four of the eight points are the corners of a tetrahedron. Two others lie inside it. The
    // other two lie beyond it by less than 0.1: (-0.05, 30, 10) is 0.05 past the plane x = 0, and
    // (20, 20, 20.05) is 0.05 / √3 ≈ 0.029 past x + y + z = 60.
    const ChartPtr small = makeSet(nxoSigLab, corners);
    NxoErr err = 0;
    TriangulationPtr t = build(small.get(), 1, &err, 0.1);
    ASSERT_EQ(err, nxoNoErr);
    EXPECT_EQ(nxoFacetCount(t.get()), 4);
}

TEST(NxoTriangulation, LocateOutsideAndOnFacets)
{
    const Points points = randomPoints(3, 150, 15, 20, 80);
    const ChartPtr set = makeSet(nxoSigLab, points);
    NxoErr err = 0;
    TriangulationPtr t = build(set.get(), 0, &err);
    ASSERT_EQ(err, nxoNoErr);

    // Outside: the boundary facet found, the simplex behind it, a point
    // that differs from the target.
    const double far[3] = {150, 50, 50};
    NxoFacet* facet = nullptr;
    std::int16_t vertex = 0;
    // For a point outside the hull, the vertex comes back as -1, the facet returned has the point
    // on its outer side, and the triangulation's cursor is left on that facet.
    ASSERT_EQ(nxoTriangulationLocate(t.get(), far, &facet, &vertex), nxoNoErr);
    EXPECT_EQ(vertex, -1);
    EXPECT_GT(nxoFacetOutwardDistance(facet, far), 0.0);
    EXPECT_EQ(t->cursor, facet);
    int count = 0;
    std::int16_t vertices[4];
    double weights[4], residual = 0, reconstructed[3];
    // An outside query still gets 4 vertices and non-negative weights. The last vertex is the one
    // opposite the facet on its occupied side, and the large residual and reconstruction error
    // show that the point was not reached.
    ASSERT_EQ(nxoTriangulationWeights(t.get(), far, &count, vertices, weights, 0.1, &residual, reconstructed),
              nxoNoErr);
    EXPECT_EQ(count, 4);
    const int open = facet->sides[0].opposite < 0 ? 0 : 1;
    EXPECT_EQ(vertices[3], facet->sides[1 - open].opposite);
    EXPECT_GT(residual, 100.0);
    EXPECT_GT(std::fabs(reconstructed[0] - far[0]), 10.0);
    for (double w : weights)
        EXPECT_GE(w, 0.0);

    // On a boundary facet's plane: counted on its occupied side.
    const NxoFacet* boundary = facet;
    // The centroid of the boundary facet's three vertices lies on its plane. Such a point is
    // located inside, giving a vertex of 0 or more.
    double onPlane[3] = {};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            onPlane[c] += points[boundary->vertices[k]][c] / 3;
    ASSERT_EQ(nxoTriangulationLocate(t.get(), onPlane, &facet, &vertex), nxoNoErr);
    EXPECT_GE(vertex, 0);

    // Purged to the boundary: every facet left has one open side and no
    // neighbours.
    const int before = nxoFacetCount(t.get());
    // Purging leaves fewer facets and a null cursor. Every facet that remains has an open side and
    // no neighbour links.
    nxoTriangulationPurge(t.get());
    EXPECT_LT(nxoFacetCount(t.get()), before);
    EXPECT_EQ(t->cursor, nullptr);
    for (const NxoFacet* f = t->facets; f; f = f->next) {
        EXPECT_TRUE(f->sides[0].opposite < 0 || f->sides[1].opposite < 0);
        for (const NxoFacetSide& s : f->sides)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(s.neighbours[k], nullptr);
    }
}

} // namespace
