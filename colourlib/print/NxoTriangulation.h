// A simplicial decomposition of the patch values of one colour data set in
// their own space of n channels (n = the channel count of the set's
// signature, 1..10): a Delaunay triangulation (empty circumspheres) or a
// hull-only decomposition that only grows outward, with point location and
// the convex weights of the enclosing simplex.
//
// The structure is facet-based: a facet holds n patch indices (sorted
// ascending) and its hyperplane, and records for each of its two sides the
// simplex there (its remaining vertex, its circumsphere and the other facets
// of that simplex), or -1 where the side faces out of the hull. After the
// build an open side holds the facet's own circumsphere (centre in its
// hyperplane) and its neighbours are the adjacent boundary facets: the one
// at position k shares every vertex but the k-th.
//
// Not re-entrant: the colour library is used from one thread.
#pragma once

#include "charts/NxoChartData.h"
#include "foundation/NxoResult.h"

#include <cstdint>

constexpr int nxoTriangulationMaxChannels = 10;
constexpr int nxoFacetPoolCapacity = 30;
constexpr NxoErr nxoErrNoSeedSimplex = 20004; // fewer than n + 1 affinely independent patches

enum NxoTriangulationMode : std::int16_t {
    nxoTriangulateDelaunay = 0,      // Delaunay insertion, seed of smallest circumradius
    nxoTriangulateHullFirstSeed = 1, // hull insertion, first non-degenerate seed
    nxoTriangulateHullWideSeed = 2,  // hull insertion, seed of largest circumradius
};

struct NxoFacet;

// One side of a facet's hyperplane.
struct NxoFacetSide {
    std::int16_t opposite; // the simplex's remaining patch, -1 for an open side
    double centre[nxoTriangulationMaxChannels];
    double radiusSq; // 3.4e38 until a sphere is set
    NxoFacet* neighbours[nxoTriangulationMaxChannels];
};

struct NxoFacet {
    std::int16_t dimension;
    std::int16_t vertices[nxoTriangulationMaxChannels];
    double normal[nxoTriangulationMaxChannels]; // unit length
    double offset;                              // signed distance = normal . x - offset
    NxoFacetSide sides[2];                      // [0] positive, [1] negative
    NxoFacet* next;
    NxoFacet* previous;
    // Marks of the insertion that last found a side in its cavity.
    std::uint32_t marks[2];
};

struct NxoTriangulation {
    const TestChartDataInterface* data; // not owned
    std::int16_t dimension;
    double tolerance; // visibility margin of the hull mode
    NxoFacet* facets; // every live facet
    NxoFacet* cursor; // where the last location ended
    NxoFacet* pool[nxoFacetPoolCapacity];
    std::int16_t poolCount;
    // The patch values as they were at the build, patch i at points + i * n.
    int pointCount;
    double* points;
    std::uint32_t mark;
};

// Builds the decomposition of the set's patches (mode: NxoTriangulationMode).
// 20003 for a null argument, an unknown mode, a signature of more than 10
// channels or a patch value that is not finite; 20004 without a seed
// simplex; 21002 when memory is short; the first other failure of a step.
// On failure *out is null and nothing is left allocated. A patch within
// squared distance 1.2e-6 of a vertex already placed is not inserted.
NxoErr nxoTriangulationBuild(const TestChartDataInterface* set, NxoTriangulation** out, double tolerance, int mode);
void nxoTriangulationFree(NxoTriangulation* triangulation);

// The facet reached and the remaining vertex of the simplex on the point's
// side (-1 when the point lies outside the hull, the facet then the
// boundary facet found); the facet becomes the cursor. 20003 for a null
// triangulation or point.
NxoErr nxoTriangulationLocate(NxoTriangulation* triangulation, const double* point, NxoFacet** facet,
                              std::int16_t* vertex);

// The n + 1 patches of the located simplex (outside the hull: the simplex
// behind the boundary facet found), their non-negative weights summing to 1
// from nxoConvexWeights (tolerance and residual passed through) and the
// point they reproduce (the target inside the hull). Every out argument may
// be null.
NxoErr nxoTriangulationWeights(NxoTriangulation* triangulation, const double* point, int* count, std::int16_t* vertices,
                               double* weights, double tolerance, double* residual, double* reconstructed);

// Signed distance of the point from a boundary facet, positive outward;
// 3.4e38 for an interior facet.
double nxoFacetOutwardDistance(const NxoFacet* facet, const double* point);
// Squared distance of the point from a boundary facet's circumcentre; 3.4e38
// for an interior facet.
double nxoFacetBoundaryCentreDistSq(const NxoFacet* facet, const double* point);

// Keeps only the boundary of the hull: interior facets go to the pool, the
// boundary facets lose their neighbours and the cursor is cleared.
void nxoTriangulationPurge(NxoTriangulation* triangulation);

// Helpers of the structure, for its own files and tests.
double nxoFacetSignedDistance(const NxoFacet* facet, const double* point);
int nxoFacetCount(const NxoTriangulation* triangulation);
