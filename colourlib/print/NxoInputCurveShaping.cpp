/*
 * Numeric helpers that shape input curves sampled at m even positions i / (m - 1).
 * nxoSampleSplineEven does the spline resampling that nxoSplineSmoothBlend and
 * nxoResampleCurvesSpline build on. nxoLocalPowerFit is a windowed, weighted power-law fit, and
 * the remaining steps cut, extend, make monotone or tidy a curve in place. None keeps state
 * between calls.
 */
#include "print/NxoInputCurveShaping.h"

#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoLeastSquares.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoSmoothingSpline.h"
#include "foundation/numerics/NxoSpline.h"
#include "print/NxoLocalRegression.h"

#include <algorithm>
#include <cmath>
#include <vector>

// p points give p - 1 spline intervals, the index passed to the spline routines. count must be at
// least 2 for the positions i / (count - 1), and sampling stops at the first evaluation error.
NxoErr nxoSampleSplineEven(int p, const double* xs, const double* ys, int count, double* out, bool smoothing)
{
    std::vector<double> a(p + 1), b(p + 1), c(p + 1), d(p + 1);
    NxoErr err;
    if (smoothing) {
        const std::vector<double> weights(p, 1e10);
        err = nxoSmoothingSpline(p - 1, xs, ys, weights.data(), a.data(), b.data(), c.data(), d.data());
    } else {
        // Zero second derivatives at both ends, the natural spline.
        err = nxoSplineCoefficients(p - 1, xs, ys, 0.0, 0.0, nxoSplineSecondDeriv, a.data(), b.data(), c.data(),
                                    d.data());
    }
    for (int i = 0; i < count && err == nxoNoErr; ++i)
        err = nxoSplineEval(p - 1, xs, a.data(), b.data(), c.data(), d.data(), double(i) / (count - 1), &out[i]);
    return err;
}

double nxoLocalPowerFit(int n, const double* xs, const double* ys, double t, double gamma, const double* weights,
                        int strongFlag)
{
    // Window size: n = 27 gives n / 4 = 6, so q = 6; n = 28 gives 7.
    const int q = n / 4 < 7 ? 6 : n / 4;
    // r is the first sample with x >= t. The window grows outward from the pair r - 1, r, so it
    // holds the q samples nearest t by index.
    const int r = int(std::lower_bound(xs, xs + n, t) - xs);
    std::vector<double> basis(3 * std::size_t(q)), target(q), weight(q);
    // s scales the distance falloff: at t = 0.5 a sample at x = 0.6 weighs 1 / 1.01 with the
    // strong flag and 1 / 1.1 without.
    const double s = strongFlag ? 1.0 : 10.0;
    int held = 0;
    for (int k = 0; held < q && (r - k - 1 >= 0 || r + k < n); ++k) {
        for (int index : {r - k - 1, r + k}) {
            if (index < 0 || index >= n || held == q)
                continue;
            const double x = xs[index];
            basis[held] = std::pow(x, gamma);
            basis[q + held] = 1.0;
            basis[2 * q + held] = x;
            target[held] = ys[index];
            weight[held] = 1.0 / ((t - x) * (t - x) * s + 1.0) * (weights ? weights[index] : 1.0);
            ++held;
        }
    }
    // The basis vectors are laid out for q samples; fewer leave zero rows.
    for (int i = held; i < q; ++i) {
        basis[i] = basis[q + i] = basis[2 * q + i] = target[i] = weight[i] = 0.0;
    }
    double coef[3];
    // With no sample at all or a failed fit, the plain table lookup at t is the result.
    if (held == 0 || nxoLeastSquares(3, q, basis.data(), target.data(), weight.data(), coef, true, true) != nxoNoErr)
        return nxoTableLookup(n, xs, ys, t);
    // coef follows the basis rows: coef[0] for x^gamma, coef[1] for the constant, coef[2] for x.
    return coef[0] * std::pow(t, gamma) + coef[2] * t + coef[1];
}

NxoErr nxoTidyCurve(int m, double* v, int normalise)
{
    // The steps run in order on v in place; a failure keeps the changes made by the steps before
    // it.
    NxoErr err = nxoLimitDeviation(m, v, 0.1);
    if (err == nxoNoErr)
        err = nxoMakeMonotone(m, v);
    if (err == nxoNoErr)
        err = nxoSmoothPass(m, v, 0.3);
    if (err == nxoNoErr && normalise)
        err = nxoNormalizeEnds(m, v);
    return err;
}

void nxoExtendCurveQuadratic(double* v, int m, int k)
{
    if (!v || m < 2 || k < 0 || k >= m - 1)
        return;
    // The slope is the mean of the difference quotients from v[k] back over up to ten steps, per
    // index step; k = 0 takes slope 1 and continues with a straight line.
    const int j = std::min(k, 10);
    double s = 1.0 / (m - 1); // slope 1 when there is no step to take it from
    if (j > 0) {
        s = 0.0;
        for (int i = 1; i <= j; ++i)
            s += (v[k] - v[k - i]) / i;
        s /= j;
    }
    // The quadratic f(x) = c x^2 + d x + e meets f'(b) = slope, and d = 1 - 2c gives f'(1) = 1; e
    // makes f(b) = v[k]. k < m - 1 keeps b below 1, so b - 1 is never zero. Example m = 11, k = 5,
    // slope 2: c = -1, d = 3, e = v[5] - 1.25, so v[10] = v[5] + 0.75.
    const double b = double(k) / (m - 1);
    const double slope = (m - 1) * s;
    const double c = (slope - 1.0) / (b - 1.0) / 2.0;
    const double d = 1.0 - 2.0 * c;
    const double e = v[k] - c * b * b - d * b;
    for (int i = k + 1; i < m; ++i) {
        const double f = double(i) / (m - 1);
        v[i] = c * f * f + d * f + e;
    }
}

void nxoMonotoneEnvelope(int m, double* v, double step)
{
    if (!v || m < 1)
        return;
    std::vector<double> lower(m), upper(m);
    // Both bounds are non-decreasing, so their mean is too.
    for (int i = 0; i < m; ++i)
        lower[i] = upper[i] = std::max(v[i], 0.0);
    for (int i = 1; i < m; ++i)
        upper[i] = std::max(upper[i], upper[i - 1]);
    for (int i = m - 2; i >= 0; --i)
        lower[i] = std::min(lower[i], lower[i + 1]);
    for (int i = 0; i < m; ++i)
        v[i] = (lower[i] + upper[i]) / 2.0;
    if (step > 0.0 && m >= 2) {
        // step becomes a rise per index: 1 / 12.92 over m = 51 gives about 0.00155.
        step /= (m - 1);
        for (int i = 1; i < m; ++i)
            if (v[i] < v[i - 1] + step)
                v[i] = std::min(v[i - 1] + step, v[m - 1]);
    }
}

NxoErr nxoSplineSmoothBlend(int m, double* v)
{
    if (!v || m < 2 || m > 51)
        return nxoErrBadArgument;
    // m = 51 gives u = 17 and c = 19 nodes, 17 of them inner; m = 2 gives c = 2, the ends alone, a
    // straight line.
    const int u = int(std::lround((m - 1) / 3.0));
    const int c = std::min(u, 30) + 2;
    if (c < 2)
        return nxoErrTooFewPatches;
    std::vector<double> sum(m, 0.0), pass(m);
    for (int q = 1; q <= 3; ++q) {
        std::vector<double> xs{0.0}, ys{0.0};
        for (int r = 1; r <= c - 2; ++r) {
            // Pass q shifts the inner nodes by q / 4 of their spacing: for m = 51, q = 1, r = 1
            // the index is round(0.25 / 17 * 50) = 1. A node that rounds onto an earlier one or
            // onto the end is skipped.
            const int index = int(std::lround((q / 4.0 + r - 1) / (c - 2) * (m - 1)));
            const double x = double(index) / (m - 1);
            if (x > xs.back() && x < 1.0) {
                xs.push_back(x);
                ys.push_back(v[index]);
            }
        }
        // Every pass runs through (0, 0) and (1, 1), so the blended curve starts at 0 and ends at
        // 1.
        xs.push_back(1.0);
        ys.push_back(1.0);
        const NxoErr err = nxoSampleSplineEven(int(xs.size()), xs.data(), ys.data(), m, pass.data(), false);
        if (err != nxoNoErr)
            return err;
        for (int i = 0; i < m; ++i)
            sum[i] += pass[i];
    }
    for (int i = 0; i < m; ++i)
        v[i] = sum[i] / 3.0;
    return nxoNoErr;
}

NxoErr nxoResampleCurvesSpline(NxoTransferCurves* curves, int smoothing)
{
    if (!curves || curves->type != nxoTransferTable)
        return nxoErrBadArgument;
    constexpr int count = nxoTransferTablePoints;
    // Results go into a zeroed copy that is assigned only after every channel succeeded. The whole
    // table is replaced, so channels at or past channelCount come back zero.
    NxoTransferTables resampled{};
    for (int ch = 0; ch < curves->channelCount; ++ch) {
        const int n = curves->table.pointCount[ch];
        if (n < 2)
            return nxoErrBadArgument;
        const NxoErr err =
            nxoSampleSplineEven(n, curves->table.x[ch], curves->table.y[ch], count, resampled.y[ch], smoothing != 0);
        if (err != nxoNoErr)
            return err;
        resampled.pointCount[ch] = count;
        nxoRampLinear(count, resampled.x[ch]);
    }
    curves->table = resampled;
    return nxoNoErr;
}

double nxoShiftedPower(double t, double g)
{
    // The exponent is g at t = 0.5 and grows with t: g = 2.2 gives 1.76 at t = 0 and 2.64 at t =
    // 1.
    return std::pow(t, g * (1.0 + std::fabs(g - 1.0) * (t - 0.5) / 3.0));
}
