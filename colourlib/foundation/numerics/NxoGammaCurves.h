// Table lookups and the gamma-and-shift model for display channel curves.
#pragma once

// Lookup in an ascending table (usually 101 points) with the ends extended:
// 0 for negative x, a line through the origin below xs[0], and
// x^power x ys[n-1] beyond xs[n-1]; linear interpolation in between.
// x itself for an empty or missing table.
double nxoGammaTableLookup(int n, const double* xs, const double* ys, double power, double x);

// Fits y = x^g(x) + s(x) with g and s piecewise linear over xs: the inner
// gammas are ln y / ln x; a point whose gamma cannot be taken (y below 0.001,
// x not in (0, 1)) and the two ends borrow their neighbour's, working
// outwards from the middle. shift = y - x^gamma at every point.
void nxoGammaShiftFit(int n, const double* xs, const double* ys, double* gamma, double* shift);

// x^g + s with g and s looked up linearly at x.
double nxoGammaShiftEval(int n, const double* xs, const double* gamma, const double* shift, double x);
