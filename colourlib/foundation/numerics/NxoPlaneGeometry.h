// Coordinate conversions (angles in radians) and planar predicates on
// points of two doubles.
#pragma once

// (r, angle) from (x, y) and back.
void nxoVecToPolar(const double* in, double* out);
void nxoVecFromPolar(const double* in, double* out);
// (r, azimuth, polar angle from +z) from (x, y, z) and back.
void nxoVecToSpherical(const double* in, double* out);
void nxoVecFromSpherical(const double* in, double* out);
// (angle, radius, z) from (x, y, z) and back: the angle comes first.
void nxoVecToCylindrical(const double* in, double* out);
void nxoVecFromCylindrical(const double* in, double* out);

// +1 for a counter-clockwise turn p0, p1, p2, -1 for clockwise; collinear
// points give -1 when p0 lies between p1 and p2, +1 when p2 lies beyond
// p1, else 0.
int nxoOrientation2D(const double* p0, const double* p1, const double* p2);
// 1 when segment pq meets segment rs (touching included), else 0.
int nxoSegmentsIntersect(const double* p, const double* q, const double* r, const double* s);
// 1 when p lies in triangle abc, boundary included, else 0.
int nxoPointInTriangle(const double* a, const double* b, const double* c, const double* p);
