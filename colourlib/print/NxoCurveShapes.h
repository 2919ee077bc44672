// The fixed curve shapes of the transfer curves: a logarithmic and an
// exponential curve symmetric about the centre of a channel's range, and a
// quadratic bend of 0..1 with its inverse.
#pragma once

// x in lo..hi mapped onto d in -1..1; sign(d) log(3 |d| + 1) / log 4 mapped
// back. The ends and the centre of the range stay where they are.
double nxoSymmetricLogCurve(double lo, double hi, double x);
// The inverse: sign(d) (4^|d| - 1) / 3 mapped back.
double nxoSymmetricExpCurve(double lo, double hi, double x);

// The largest bend in either direction; a larger one acts as this limit.
constexpr double nxoMaxBend = 0.25;
// t + 4 b (t - t^2), limited to 0..1: b > 0 lifts the middle, b < 0 lowers it.
double nxoBendCurve(double t, double b);
// The t in 0..1 that nxoBendCurve maps onto y (not limited for y outside
// 0..1); y itself for a bend below 1.2e-6 in magnitude.
double nxoBendCurveInverse(double y, double b);
