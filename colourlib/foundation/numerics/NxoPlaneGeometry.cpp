#include "foundation/numerics/NxoPlaneGeometry.h"

#include <algorithm>
#include <cmath>

void nxoVecToPolar(const double* in, double* out)
{
    const double x = in[0];
    const double y = in[1];
    out[0] = std::sqrt(x * x + y * y);
    out[1] = std::atan2(y, x);
}

void nxoVecFromPolar(const double* in, double* out)
{
    const double r = in[0];
    const double angle = in[1];
    out[0] = r * std::cos(angle);
    out[1] = r * std::sin(angle);
}

void nxoVecToSpherical(const double* in, double* out)
{
    const double x = in[0];
    const double y = in[1];
    const double z = in[2];
    out[0] = std::sqrt(x * x + y * y + z * z);
    out[1] = std::atan2(y, x);
    out[2] = std::atan2(std::sqrt(x * x + y * y), z);
}

void nxoVecFromSpherical(const double* in, double* out)
{
    const double r = in[0];
    const double azimuth = in[1];
    const double polar = in[2];
    out[0] = r * std::sin(polar) * std::cos(azimuth);
    out[1] = r * std::sin(polar) * std::sin(azimuth);
    out[2] = r * std::cos(polar);
}

void nxoVecToCylindrical(const double* in, double* out)
{
    const double x = in[0];
    const double y = in[1];
    const double z = in[2];
    out[0] = std::atan2(y, x);
    out[1] = std::sqrt(x * x + y * y);
    out[2] = z;
}

void nxoVecFromCylindrical(const double* in, double* out)
{
    const double angle = in[0];
    const double radius = in[1];
    const double z = in[2];
    out[0] = radius * std::cos(angle);
    out[1] = radius * std::sin(angle);
    out[2] = z;
}

int nxoOrientation2D(const double* p0, const double* p1, const double* p2)
{
    const double dx1 = p1[0] - p0[0];
    const double dy1 = p1[1] - p0[1];
    const double dx2 = p2[0] - p0[0];
    const double dy2 = p2[1] - p0[1];
    if (dx1 * dy2 > dy1 * dx2)
        return 1;
    if (dx1 * dy2 < dy1 * dx2)
        return -1;
    if (dx1 * dx2 < 0.0 || dy1 * dy2 < 0.0)
        return -1;
    if (dx2 * dx2 + dy2 * dy2 > dx1 * dx1 + dy1 * dy1)
        return 1;
    return 0;
}

int nxoSegmentsIntersect(const double* p, const double* q, const double* r, const double* s)
{
    return nxoOrientation2D(p, q, r) * nxoOrientation2D(p, q, s) <= 0
                   && nxoOrientation2D(r, s, p) * nxoOrientation2D(r, s, q) <= 0
               ? 1
               : 0;
}

int nxoPointInTriangle(const double* a, const double* b, const double* c, const double* p)
{
    for (int axis = 0; axis < 2; ++axis) {
        if (p[axis] < std::min({a[axis], b[axis], c[axis]}) || p[axis] > std::max({a[axis], b[axis], c[axis]}))
            return 0;
    }
    const int e = nxoOrientation2D(a, b, p);
    const int f = nxoOrientation2D(b, c, p);
    const int g = nxoOrientation2D(c, a, p);
    return e * f >= 0 && e * g >= 0 ? 1 : 0;
}
