/*
 * Builds interpolating cubic splines in four steps: assemble a tridiagonal system for the
 * quadratic coefficients c[1..n-1], adjust its end rows for the chosen end condition, solve it,
 * then derive c[0], c[n] and the b and d coefficients from c. The system is stored in the caller's
 * a, b, d and c arrays, shifted one place, so the solve leaves c[1..n-1] where they belong and the
 * final loop overwrites only scratch it no longer needs. nxoSolveTridiagonal factorises without
 * pivoting and substitutes. nxoSplineEval and nxoSampleNaturalSpline evaluate the result by
 * Horner's rule.
 */
#include "foundation/numerics/NxoSpline.h"

#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <cmath>

namespace {

// Interval width i, or 0 when the points do not strictly increase.
double width(const double* x, int i)
{
    const double h = x[i + 1] - x[i];
    // Returning 0 lets nxoSplineCoefficients reject NaN, infinite, equal or decreasing neighbours
    // with a single test.
    return std::isfinite(h) && h > 0.0 ? h : 0.0;
}

// The end conditions adjust the first and last rows of the system for
// c[1..n-1] (row r solves c[r+1]; m = n - 1 rows).
NxoErr applyEndCondition(int n, const double* x, const double* y, double s, double e, int type, double* sub,
                         double* diag, double* super, double* rhs)
{
    const double h0 = width(x, 0);
    const double h1 = width(x, 1);
    const double hl = width(x, n - 1); // last interval
    const double hp = width(x, n - 2); // the one before it
    // With n == 2 there is a single row, so last is 0 and both end conditions adjust the same row.
    const int last = n - 2;
    switch (type) {
    case nxoSplineNotAKnot:
        if (n == 2) {
            rhs[0] /= 3.0;
            diag[0] = h0 + h1;
        } else {
            rhs[0] *= h1 / (h0 + h1);
            diag[0] -= h0;
            super[0] -= h0;
            rhs[last] *= hp / (hp + hl);
            diag[last] -= hl;
            sub[last] -= hl;
        }
        return nxoNoErr;
    case nxoSplineFirstDeriv:
        rhs[0] -= 1.5 * ((y[1] - y[0]) / h0 - s);
        diag[0] -= h0 / 2.0;
        rhs[last] -= 1.5 * (e - (y[n] - y[n - 1]) / hl);
        diag[last] -= hl / 2.0;
        return nxoNoErr;
    case nxoSplineSecondDeriv:
        // c is half the second derivative, so the known c[0] = s / 2 moves h0 * c[0] to the
        // right-hand side; a natural end with s = 0 leaves the row as it is.
        rhs[0] -= h0 * s / 2.0;
        rhs[last] -= hl * e / 2.0;
        return nxoNoErr;
    case nxoSplineThirdDeriv:
        rhs[0] += h0 * h0 * s / 2.0;
        diag[0] += h0;
        rhs[last] -= hl * hl * e / 2.0;
        diag[last] += hl;
        return nxoNoErr;
    default:
        return nxoErrMatrixOrder;
    }
}

void setEndValues(int n, const double* x, const double* y, double s, double e, int type, double* c)
{
    const double h0 = width(x, 0);
    const double hl = width(x, n - 1);
    switch (type) {
    case nxoSplineNotAKnot:
        if (n == 2) {
            c[0] = c[1];
            c[2] = c[1];
        } else {
            // Not-a-knot extends c linearly across the first and last intervals, in proportion to
            // their widths.
            c[0] = c[1] + h0 * (c[1] - c[2]) / width(x, 1);
            c[n] = c[n - 1] + (c[n - 1] - c[n - 2]) * hl / width(x, n - 2);
        }
        break;
    case nxoSplineFirstDeriv:
        c[0] = (1.5 * ((y[1] - y[0]) / h0 - s) - c[1] * h0 / 2.0) / h0;
        c[n] = (-1.5 * ((y[n] - y[n - 1]) / hl - e) - c[n - 1] * hl / 2.0) / hl;
        break;
    case nxoSplineSecondDeriv:
        c[0] = s / 2.0;
        c[n] = e / 2.0;
        break;
    default: // third derivatives
        // A third derivative of s on interval 0 means 6 d[0] = s, that is c[1] - c[0] = h0 s / 2.
        c[0] = c[1] - h0 * s / 2.0;
        c[n] = c[n - 1] + hl * e / 2.0;
        break;
    }
}

} // namespace

NxoErr nxoSplineCoefficients(int n, const double* x, const double* y, double start, double end, int endType, double* a,
                             double* b, double* c, double* d)
{
    // Only the enum range of endType is checked here; the width of each of the n intervals is
    // tested next.
    if (n < 1 || !x || !y || !a || !b || !c || !d || endType < nxoSplineNotAKnot || endType > nxoSplineThirdDeriv)
        return nxoErrMatrixOrder;
    for (int i = 0; i < n; ++i)
        if (width(x, i) <= 0.0)
            return nxoErrMatrixOrder;
    // One interval needs no system: a[0] and a[1] are the end values that nxoSplineEval
    // interpolates linearly.
    if (n == 1) {
        a[0] = y[0];
        a[1] = y[1];
        return nxoNoErr;
    }
    // The system for c[1..n-1] lives in the coefficient arrays, shifted by
    // one so that its solution lands in c[1..n-1].
    double* sub = a + 1;
    double* diag = b + 1;
    double* super = d + 1;
    double* rhs = c + 1;
    // Example: x = 0, 1, 2 and y = 0, 1, 0 (n = 2) give one row with sub 1, diag 4, super 1 and
    // rhs 3 (-1 - 1) = -6; a natural end leaves it unchanged, so c[1] = -1.5.
    for (int r = 0; r <= n - 2; ++r) {
        const double h = width(x, r);
        const double hn = width(x, r + 1);
        sub[r] = h;
        diag[r] = 2.0 * (h + hn);
        super[r] = hn;
        rhs[r] = 3.0 * ((y[r + 2] - y[r + 1]) / hn - (y[r + 1] - y[r]) / h);
    }
    NxoErr err = applyEndCondition(n, x, y, start, end, endType, sub, diag, super, rhs);
    if (err != nxoNoErr)
        return err;
    // nxoSolveTridiagonal rejects m < 2, so the one-row system of two intervals is divided out
    // here, with the same pivot threshold.
    if (n == 2) {
        if (std::fabs(diag[0]) < nxoFineZeroThreshold)
            return nxoErrSmallPivot;
        rhs[0] /= diag[0];
    } else {
        err = nxoSolveTridiagonal(false, n - 1, sub, diag, super, rhs);
        if (err != nxoNoErr)
            return err;
    }
    // c[0] and c[n] must be set before the loop below reads c[i] and c[i + 1].
    setEndValues(n, x, y, start, end, endType, c);
    // Continuing the example, b[0] = 1 - (0 - 1.5) / 3 = 1.5 and d[0] = -1.5 / 3 = -0.5, so
    // interval 0 reaches 1.5 - 0.5 = 1 at x = 1. Writing a[i], b[i] and d[i] is harmless because
    // the solve has already consumed the shifted values there.
    for (int i = 0; i < n; ++i) {
        const double h = width(x, i);
        a[i] = y[i];
        b[i] = (y[i + 1] - y[i]) / h - h * (2.0 * c[i] + c[i + 1]) / 3.0;
        d[i] = (c[i + 1] - c[i]) / (3.0 * h);
    }
    // a[n] holds the last y, so a covers all n + 1 points.
    a[n] = y[n];
    return nxoNoErr;
}

NxoErr nxoSolveTridiagonal(bool reuse, int m, double* sub, double* diag, const double* super, double* rhs)
{
    if (m < 2 || !sub || !diag || !super || !rhs)
        return nxoErrMatrixOrder;
    // Each sub[i] becomes the multiplier sub[i] / diag[i - 1] and each diag[i] the reduced pivot;
    // the negated >= test also rejects NaN pivots.
    if (!reuse) {
        for (int i = 1; i < m; ++i) {
            if (!(std::fabs(diag[i - 1]) >= nxoFineZeroThreshold))
                return nxoErrSmallPivot;
            sub[i] /= diag[i - 1];
            diag[i] -= sub[i] * super[i - 1];
        }
        if (!(std::fabs(diag[m - 1]) >= nxoFineZeroThreshold))
            return nxoErrSmallPivot;
    }
    // Forward substitution with the stored multipliers, then back substitution; with reuse set, a
    // factorisation from an earlier call solves a new rhs.
    for (int i = 1; i < m; ++i)
        rhs[i] -= sub[i] * rhs[i - 1];
    rhs[m - 1] /= diag[m - 1];
    for (int i = m - 2; i >= 0; --i)
        rhs[i] = (rhs[i] - super[i] * rhs[i + 1]) / diag[i];
    return nxoNoErr;
}

NxoErr nxoSplineEval(int n, const double* x, const double* a, const double* b, const double* c, const double* d,
                     double at, double* value)
{
    if (n < 1 || !x || !a || !value)
        return nxoErrMatrixOrder;
    if (n == 1) {
        *value = nxoLerp(x[0], a[0], x[1], a[1], at);
        return nxoNoErr;
    }
    if (!b || !c || !d)
        return nxoErrMatrixOrder;
    // An interval index outside 0..n-1 from nxoFindInterval is returned as an error rather than
    // read.
    const int i = nxoFindInterval(n, x, at);
    if (i < 0 || i >= n)
        return nxoErrMatrixOrder;
    *value = nxoCubicEval(at, x[i], a[i], b[i], c[i], d[i]);
    return nxoNoErr;
}

double nxoCubicEval(double at, double x0, double a, double b, double c, double d)
{
    const double t = at - x0;
    return a + t * (b + t * (c + t * d));
}

NxoErr nxoSampleNaturalSpline(int p, const double* xs, const double* ys, int count, double* values, double scale,
                              bool uniform)
{
    // A p of at most 50 keeps n + 1 = p entries within the local arrays; p below 2 gives n < 1,
    // which nxoSplineCoefficients rejects.
    if (p > nxoNaturalSplineMaxPoints || count < 0 || (count > 0 && !values))
        return nxoErrBadArgument;
    double a[nxoNaturalSplineMaxPoints];
    double b[nxoNaturalSplineMaxPoints];
    double c[nxoNaturalSplineMaxPoints];
    double d[nxoNaturalSplineMaxPoints];
    const int n = p - 1;
    const NxoErr err = nxoSplineCoefficients(n, xs, ys, 0.0, 0.0, nxoSplineSecondDeriv, a, b, c, d);
    if (err != nxoNoErr)
        return err;
    for (int k = 0; k < count; ++k) {
        double t;
        if (uniform) {
            // The last sample is forced to exactly 1, which for count 1 also avoids dividing by
            // zero. Example: count 5 gives 0, 0.25, 0.5, 0.75, 1.
            t = k == count - 1 ? 1.0 : static_cast<double>(k) / (count - 1);
        } else {
            // Positions within 0.0001 of scale snap to exactly 1.
            t = std::fabs(values[k] - scale) < 0.0001 ? 1.0 : values[k] / scale;
            if (t > 1.0)
                t = 1.0;
        }
        // The negated test also skips NaN positions, leaving their values as they were.
        if (!(t >= xs[0]))
            continue;
        double y = 0.0;
        nxoSplineEval(n, xs, a, b, c, d, t, &y);
        // std::fmin returns scale when y is NaN and caps any overshoot above the end at scale.
        values[k] = std::fmin(scale * y, scale);
    }
    return nxoNoErr;
}
