// The centre of the sphere through k points of dimension d (points stored
// one after another, point i at points + i * d; k and d at most 32).
#pragma once

#include "foundation/NxoResult.h"

// Closed forms for triangles in 2-D and 3-D and for tetrahedra, an affine
// linear solve otherwise, the recursive construction when that system is
// singular. 0, 20003 for bad sizes or a degenerate point set, or an
// inversion code.
NxoErr nxoCircumcenter(int d, int k, const double* points, double* centre);

// The centre as the intersection of the lines through the centres of points
// 0..k-2 and 1..k-1, each along the normal of its hull towards the point
// left out. 20003 when a normal vanishes; 21002 without scratch memory.
NxoErr nxoCircumcenterRecursive(int d, int k, const double* points, double* centre);

// Closed forms: the centre relative to p0 (offset) and its coordinates
// along the edges p1 - p0 (xi), p2 - p0 (eta) and p3 - p0 (zeta). A
// determinant within 1.2e-6 of 0 is replaced by +-1.2e-6, so degenerate
// shapes give a large but finite centre. xi may be null.
void nxoTriangleCircumcenter2D(const double* p0, const double* p1, const double* p2, double* offset, double* xi,
                               double* eta);
void nxoTriangleCircumcenter3D(const double* p0, const double* p1, const double* p2, double* offset, double* xi,
                               double* eta);
void nxoTetrahedronCircumcenter(const double* p0, const double* p1, const double* p2, const double* p3, double* offset,
                                double* xi, double* eta, double* zeta);
