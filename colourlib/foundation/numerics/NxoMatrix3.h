// Inline 3 x 3 and 3-vector kernels for the colour models' per-sample steps
// and the geometry's, where a call
// into the general square-matrix kernels would cost more than the work.
#pragma once

#include <cmath>

// out = m x v, m in row-major order; out may be v.
inline void nxoMat3Apply(const double* m, const double* v, double* out)
{
    const double x = v[0], y = v[1], z = v[2];
    out[0] = m[0] * x + m[1] * y + m[2] * z;
    out[1] = m[3] * x + m[4] * y + m[5] * z;
    out[2] = m[6] * x + m[7] * y + m[8] * z;
}

// out = u x v; out may be u or v.
inline void nxoCross3(const double* u, const double* v, double* out)
{
    const double x = u[1] * v[2] - u[2] * v[1];
    const double y = u[2] * v[0] - u[0] * v[2];
    const double z = u[0] * v[1] - u[1] * v[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline bool nxoFinite3(const double* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
