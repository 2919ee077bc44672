// Point location in the decomposition by walking from the last facet
// reached, and the convex weights of the simplex found.
#include "print/NxoTriangulation.h"

#include "foundation/numerics/NxoConvexWeights.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

constexpr int maxN = nxoTriangulationMaxChannels;
constexpr double eps = nxoZeroThreshold;
constexpr int positive = 0;
constexpr int negative = 1;

bool isOpen(const NxoFacet* f, int side)
{
    return f->sides[side].opposite < 0;
}

int openSide(const NxoFacet* f)
{
    return isOpen(f, positive) ? positive : (isOpen(f, negative) ? negative : -1);
}

// The side of g that holds the simplex whose remaining vertex is v.
int sideWithOpposite(const NxoFacet* g, int v)
{
    return g->sides[positive].opposite == v ? positive : negative;
}

// The point's side: positive beyond 1.2e-6, or on the plane when that side
// is occupied.
int sideOf(const NxoFacet* f, double d)
{
    return d > eps || (std::fabs(d) <= eps && !isOpen(f, positive)) ? positive : negative;
}

// Distance of x from g counted positive towards the simplex g shares with f
// at f's vertex position k.
double towardsShared(const NxoFacet* f, int k, const NxoFacet* g, const double* x)
{
    const double d = nxoFacetSignedDistance(g, x);
    return sideWithOpposite(g, f->vertices[k]) == positive ? d : -d;
}

// The simplex on the given occupied side of f holds x within 1.2e-6.
bool holds(const NxoFacet* f, int side, const double* x)
{
    const double d = nxoFacetSignedDistance(f, x);
    if ((side == positive ? d : -d) < -eps)
        return false;
    for (int k = 0; k < f->dimension; ++k) {
        const NxoFacet* g = f->sides[side].neighbours[k];
        if (!g || towardsShared(f, k, g, x) < -eps)
            return false;
    }
    return true;
}

// Descends over the facets of the simplices towards x. True and the facet
// with x's occupied side when x lies in the hull; false and a facet with x
// beyond its open side otherwise; null when the walk does not settle.
bool walkInside(NxoTriangulation* t, const double* x, NxoFacet** at)
{
    NxoFacet* f = *at;
    const long limit = 1000 + 64L * t->pointCount;
    for (long step = 0; step < limit; ++step) {
        const double d = nxoFacetSignedDistance(f, x);
        const int side = sideOf(f, d);
        if (isOpen(f, side)) {
            *at = f;
            return false;
        }
        const double best = std::fabs(d);
        NxoFacet* next = nullptr;
        double smallest = nxoInfinity;
        for (int k = 0; k < f->dimension; ++k) {
            NxoFacet* g = f->sides[side].neighbours[k];
            if (!g || g == f)
                continue;
            const double v = towardsShared(f, k, g, x);
            if (v < smallest) {
                smallest = v;
                next = g;
            }
        }
        if (!next || !(smallest < best - eps)) {
            *at = f;
            return true;
        }
        f = next;
    }
    *at = nullptr;
    return false;
}

// Over the boundary: towards the facet x lies farthest beyond, ties broken
// by the nearer circumcentre.
NxoFacet* walkBoundary(NxoTriangulation* t, NxoFacet* f, const double* x)
{
    double out = nxoFacetOutwardDistance(f, x);
    double centre = nxoFacetBoundaryCentreDistSq(f, x);
    const long limit = 1000 + 64L * t->pointCount;
    for (long step = 0; step < limit; ++step) {
        const int open = openSide(f);
        NxoFacet* next = nullptr;
        double nextOut = out;
        double nextCentre = centre;
        for (int k = 0; k < f->dimension; ++k) {
            NxoFacet* h = f->sides[open].neighbours[k];
            if (!h || h == f)
                continue;
            const double o = nxoFacetOutwardDistance(h, x);
            const double c = nxoFacetBoundaryCentreDistSq(h, x);
            const bool farther = o > nextOut + eps;
            const bool nearer = std::fabs(o - nextOut) <= eps && c < nextCentre - eps;
            if (farther || nearer) {
                next = h;
                nextOut = o;
                nextCentre = c;
            }
        }
        if (!next)
            break;
        f = next;
        out = nextOut;
        centre = nextCentre;
    }
    return f;
}

// Tests every simplex, for a walk that did not settle.
bool searchAll(NxoTriangulation* t, const double* x, NxoFacet** at)
{
    NxoFacet* boundary = nullptr;
    for (NxoFacet* f = t->facets; f; f = f->next) {
        for (int side : {positive, negative})
            if (!isOpen(f, side) && holds(f, side, x)) {
                *at = f;
                return true;
            }
        if (!boundary && openSide(f) >= 0)
            boundary = f;
    }
    *at = boundary;
    return false;
}

} // namespace

double nxoFacetOutwardDistance(const NxoFacet* facet, const double* point)
{
    const double d = nxoFacetSignedDistance(facet, point);
    if (isOpen(facet, positive))
        return d;
    if (isOpen(facet, negative))
        return -d;
    return nxoInfinity;
}

double nxoFacetBoundaryCentreDistSq(const NxoFacet* facet, const double* point)
{
    const int open = openSide(facet);
    if (open < 0)
        return nxoInfinity;
    return nxoVecDistSq(facet->dimension, point, facet->sides[open].centre);
}

NxoErr nxoTriangulationLocate(NxoTriangulation* triangulation, const double* point, NxoFacet** facet,
                              std::int16_t* vertex)
{
    if (!triangulation || !point || !triangulation->facets)
        return nxoErrBadArgument;
    NxoFacet* f = triangulation->cursor ? triangulation->cursor : triangulation->facets;
    bool inside = walkInside(triangulation, point, &f);
    if (!f)
        inside = searchAll(triangulation, point, &f);
    if (!f)
        return nxoErrNotFound;
    std::int16_t found = -1;
    if (inside) {
        found = f->sides[sideOf(f, nxoFacetSignedDistance(f, point))].opposite;
    } else {
        f = walkBoundary(triangulation, f, point);
    }
    triangulation->cursor = f;
    if (facet)
        *facet = f;
    if (vertex)
        *vertex = found;
    return nxoNoErr;
}

NxoErr nxoTriangulationWeights(NxoTriangulation* triangulation, const double* point, int* count, std::int16_t* vertices,
                               double* weights, double tolerance, double* residual, double* reconstructed)
{
    NxoFacet* f = nullptr;
    std::int16_t v = -1;
    NxoErr err = nxoTriangulationLocate(triangulation, point, &f, &v);
    if (err != nxoNoErr)
        return err;
    if (v < 0) {
        const int open = openSide(f);
        v = open < 0 ? -1 : f->sides[1 - open].opposite;
        if (v < 0)
            return nxoErrNotFound;
    }
    const int n = triangulation->dimension;
    std::int16_t simplex[maxN + 1];
    for (int k = 0; k < n; ++k)
        simplex[k] = f->vertices[k];
    simplex[n] = v;
    double offsets[(maxN + 1) * maxN];
    for (int i = 0; i <= n; ++i)
        nxoVecSub(n, triangulation->points + static_cast<std::size_t>(simplex[i]) * n, point, offsets + i * n);
    double w[maxN + 1];
    double lengthSq = 0.0;
    err = nxoConvexWeights(n, n + 1, offsets, w, tolerance, &lengthSq, true);
    if (err != nxoNoErr)
        return err;
    if (count)
        *count = n + 1;
    if (vertices)
        for (int i = 0; i <= n; ++i)
            vertices[i] = simplex[i];
    if (weights)
        nxoVecCopy(n + 1, w, weights);
    if (residual)
        *residual = lengthSq;
    if (reconstructed) {
        double mix[maxN] = {};
        for (int i = 0; i <= n; ++i)
            nxoVecLinComb(n, 1.0, mix, w[i], triangulation->points + static_cast<std::size_t>(simplex[i]) * n, mix);
        nxoVecCopy(n, mix, reconstructed);
    }
    return nxoNoErr;
}
