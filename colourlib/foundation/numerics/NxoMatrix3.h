// Inline 3 x 3 kernels for the colour models' per-sample steps, where a call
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

inline bool nxoFinite3(const double* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
