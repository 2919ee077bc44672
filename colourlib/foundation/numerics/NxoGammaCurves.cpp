/*
 * Evaluates display channel curves from sampled tables. nxoGammaTableLookup extends a plain linear
 * table lookup past both ends of the table. nxoGammaShiftFit turns the samples into gamma and
 * shift arrays at each point, and nxoGammaShiftEval interpolates those arrays linearly and
 * recombines them as x^g + s. Fit must run on the same xs before Eval.
 */
#include "foundation/numerics/NxoGammaCurves.h"

#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <cmath>

double nxoGammaTableLookup(int n, const double* xs, const double* ys, double power, double x)
{
    if (n < 1 || !xs || !ys)
        return x;
    if (x < 0.0)
        return 0.0;
    if (x < xs[0])
        return x * ys[0] / xs[0];
    if (x > xs[n - 1])
        return std::pow(x, power) * ys[n - 1];
    // Narrow the table to the neighbours of x.
    int lo = 0;
    // lo ends as the last j with xs[j] <= x < xs[j+1]; it stays 0 when x equals xs[n-1], because
    // no such interval exists there.
    for (int j = 0; j < n - 1; ++j)
        if (xs[j] <= x && x < xs[j + 1])
            lo = j;
    // hi ends as i + 1 for the first i with xs[i-1] < x <= xs[i]. Example with xs = {0.1, 0.5,
    // 1.0}: at x = 0.7, lo = 1 and hi = 3, so the lookup runs on {0.5, 1.0}. At x = 0.5, lo = 1
    // and hi = 2, so the whole table is used.
    int hi = n;
    for (int i = 1; i < n; ++i)
        if (xs[i - 1] < x && x <= xs[i]) {
            hi = i + 1;
            break;
        }
    if (hi - lo > 1)
        return nxoTableLookup(hi - lo, xs + lo, ys + lo, x);
    return nxoTableLookup(n, xs, ys, x);
}

void nxoGammaShiftFit(int n, const double* xs, const double* ys, double* gamma, double* shift)
{
    if (n < 1 || !xs || !ys || !gamma || !shift)
        return;
    for (int i = 0; i < n; ++i) {
        gamma[i] = 0.0;
        // ln x is 0 at x = 1 and undefined at or below 0: no gamma there.
        const double lnX = xs[i] > 0.0 ? std::log(xs[i]) : 0.0;
        // The ends i = 0 and i = n-1 always keep gamma 0 here and take a neighbour's value below.
        if (i > 0 && i < n - 1 && ys[i] >= 0.001 && std::fabs(lnX) > nxoFineZeroThreshold)
            gamma[i] = std::log(ys[i]) / lnX;
    }
    // Working outwards carries the nearest computed gamma into a run of zeros. For example, xs =
    // 0.5 and ys = 0.25 gives a gamma of 2.
    for (int i = n / 2 - 1; i >= 0; --i)
        if (gamma[i] == 0.0)
            gamma[i] = gamma[i + 1];
    for (int i = n / 2 + 1; i < n; ++i)
        if (gamma[i] == 0.0)
            gamma[i] = gamma[i - 1];
    // Setting shift this way makes the model exact at every sample: x^gamma + shift = y.
    for (int i = 0; i < n; ++i)
        shift[i] = ys[i] - std::pow(xs[i], gamma[i]);
}

double nxoGammaShiftEval(int n, const double* xs, const double* gamma, const double* shift, double x)
{
    const double g = nxoTableLookup(n, xs, gamma, x);
    const double s = nxoTableLookup(n, xs, shift, x);
    return std::pow(x, g) + s;
}
