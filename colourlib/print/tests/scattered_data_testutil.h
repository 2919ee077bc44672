// Point sets for the scattered-data tests: colour data sets made from
// points, seeded random and grid point sets, the simplices of a
// triangulation, and qhull's Delaunay triangulation and hull as oracles.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoTriangulation.h"

#include <memory>
#include <set>
#include <vector>

using Points = std::vector<std::vector<double>>;
using Simplices = std::set<std::vector<int>>;

struct ChartDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using ChartPtr = std::unique_ptr<TestChartDataImplementation, ChartDeleter>;

struct TriangulationDeleter {
    void operator()(NxoTriangulation* t) const { nxoTriangulationFree(t); }
};
using TriangulationPtr = std::unique_ptr<NxoTriangulation, TriangulationDeleter>;

ChartPtr makeSet(NxoSignature signature, const Points& points);
// Uniform in [lo, hi]^n.
Points randomPoints(int n, int count, unsigned seed, double lo = 0.0, double hi = 100.0);
// steps^n points from lo to hi per channel, the last channel fastest.
Points gridPoints(int n, int steps, double lo = 0.0, double hi = 100.0);

// Every simplex on an occupied side of a facet, as sorted patch indices.
Simplices simplicesOf(const NxoTriangulation* t);
// qdelaunay's simplices (sorted indices); an empty set when it fails.
Simplices qhullDelaunay(const Points& points);
// qconvex's vertices of the points' hull (indices); empty when it fails.
std::set<int> qhullHullVertices(const Points& points);

// A smooth three-ink printer: CMY in percent to Lab (a subtractive mix of
// three broad bands with some cross-absorption).
std::vector<double> printerLab(const std::vector<double>& cmy);

// The simplex's n-volume.
double simplexVolume(const Points& points, const std::vector<int>& simplex);
// The circumcentre and squared radius, by an independent solve.
void circumsphere(const Points& points, const std::vector<int>& simplex, std::vector<double>* centre, double* radiusSq);
// A description of the first fault of a decomposition of the points whose
// hull has the given volume, or empty: flat simplices, a ridge in more than
// two simplices, volumes that do not add up to the hull's.
std::string decompositionFault(const Points& points, const Simplices& simplices, double hullVolume);
