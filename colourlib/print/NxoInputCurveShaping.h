// Shaping of estimated input curves (arrays of m values at the even
// positions i / (m - 1)): local power-law regression at one position, tidying,
// quadratic continuation, monotone envelopes and spline smoothing.
#pragma once

#include "foundation/NxoResult.h"
#include "print/NxoTransferCurves.h"

// The value at t of a weighted fit of y over (x^gamma, 1, x) to a window of
// max(n / 4, 6) samples (6 while n / 4 < 7) around t, taken alternately
// below and above it; sample weight 1 / ((t - x)^2 s + 1) (s = 1 with the
// strong flag, else 10) times its given weight. xs ascending. The table
// lookup of the samples when the fit fails.
double nxoLocalPowerFit(int n, const double* xs, const double* ys, double t, double gamma, const double* weights,
                        int strongFlag);
// Deviation limited to 0.1, made monotone, smoothed once (0.3), and with
// normalise stretched to run from 0 to 1. The first failing step's code.
NxoErr nxoTidyCurve(int m, double* v, int normalise);
// Continues the curve after index k by a quadratic that meets v[k] with the
// mean slope of the last (up to ten) steps and ends with slope 1.
void nxoExtendCurveQuadratic(double* v, int m, int k);
// The mean of the running maximum from the left and the running minimum
// from the right (of the values cut at 0); with step > 0 each value is
// raised to at least step / (m - 1) above its predecessor, never above the
// last value.
void nxoMonotoneEnvelope(int m, double* v, double step);
// The mean of three natural splines through about (m - 1) / 3 nodes taken
// from the curve at staggered positions, with the ends (0, 0) and (1, 1).
// At most 51 samples. 20101 with fewer than two nodes; spline codes.
NxoErr nxoSplineSmoothBlend(int m, double* v);
// Every channel's table through a cubic spline (a smoothing spline with
// weight 1e10 at every point when smoothing is set, else the natural
// spline), sampled at 51 even positions; the curves change only when every
// channel succeeded.
NxoErr nxoResampleCurvesSpline(NxoTransferCurves* curves, int smoothing);
// The natural spline (with smoothing the smoothing spline, weight 1e10 at
// every point) through p points (xs strictly increasing) sampled at count
// even positions of 0..1. Spline codes.
NxoErr nxoSampleSplineEven(int p, const double* xs, const double* ys, int count, double* out, bool smoothing);
// t^(g (1 + |g - 1| (t - 0.5) / 3)).
double nxoShiftedPower(double t, double g);
