/*
 * Fits each segment by normalising its points so the ends become (0,0) and (1,1). It then finds
 * least-squares weights for two shape functions that are zero at both ends, and maps the result
 * back to power-basis coefficients in t = x - x0. nxoFitCubicSegments gathers each interval's ends
 * and inner samples into scratch buffers and passes them to nxoFitCubicSegment, which calls
 * nxoFitShapeCoefficients.
 */
#include "foundation/numerics/NxoCubicSegments.h"

#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

double shapeU(double x)
{
    return x - x * x;
}

double shapeS(double x)
{
    return x - 3.0 * x * x + 2.0 * x * x * x;
}

void setOptional(double* out, double value)
{
    if (out)
        *out = value;
}

} // namespace

void nxoFitShapeCoefficients(int n, const double* x, const double* y, double* A, double* B)
{
    double a = 0.0;
    double b = 0.0;
    if (x && y) {
        double uNum = 0.0;
        double uDen = 0.0;
        double sNum = 0.0;
        double sDen = 0.0;
        // Each coefficient is a separate projection of the residual y - x onto one shape; the two
        // are not solved jointly. For example, a point at x = 0.5, y = 0.6 has u = 0.25, so it
        // adds 0.025 to uNum and 0.0625 to uDen.
        for (int i = 0; i < n; ++i) {
            const double u = shapeU(x[i]);
            const double s = shapeS(x[i]);
            uNum += u * (y[i] - x[i]);
            uDen += u * u;
            sNum += s * (y[i] - x[i]);
            sDen += s * s;
        }
        a = uDen > 0.0 ? uNum / uDen : 0.0;
        b = sDen > 0.0 ? sNum / sDen : 0.0;
    }
    setOptional(A, a);
    setOptional(B, b);
}

NxoErr nxoFitCubicSegment(int n, const double* xs, const double* ys, double* c0, double* c1, double* c2, double* c3)
{
    if (n < 2 || !xs || !ys)
        return nxoErrBadArgument;
    const double x0 = xs[0];
    const double y0 = ys[0];
    const double dx = xs[n - 1] - x0;
    const double dy = ys[n - 1] - y0;
    if (dx == 0.0 || !std::isfinite(dx))
        return nxoErrBadArgument;
    // The points are normalised in scratch: the caller's arrays stay exact.
    NxoScratch x(static_cast<std::size_t>(n));
    NxoScratch y(static_cast<std::size_t>(n));
    if (!x.ok() || !y.ok())
        return nxoErrNoMemory;
    for (int i = 0; i < n; ++i) {
        x[i] = (xs[i] - x0) / dx;
        y[i] = dy != 0.0 ? (ys[i] - y0) / dy : 0.0;
    }
    double A = 0.0;
    double B = 0.0;
    if (dy != 0.0)
        nxoFitShapeCoefficients(n, x.get(), y.get(), &A, &B);
    A = std::clamp(A, -1.0, 1.0);
    B = std::clamp(B, -1.0, 1.0);
    setOptional(c0, y0);
    // Expanding x + A(x - x^2) + B(x - 3x^2 + 2x^3) gives (1 + A + B)x + (-A - 3B)x^2 + 2Bx^3;
    // substituting x = t / dx and scaling by dy gives these values. With A = B = 0 the segment is
    // the chord, c1 = dy / dx.
    setOptional(c1, dy * (1.0 + A + B) / dx);
    setOptional(c2, dy * (-A - 3.0 * B) / (dx * dx));
    setOptional(c3, dy * 2.0 * B / (dx * dx * dx));
    return nxoNoErr;
}

NxoErr nxoFitCubicSegments(int n, const double* xs, const double* ys, int m, const double* sampleXs,
                           const double* sampleYs, double* c0, double* c1, double* c2, double* c3)
{
    if (!xs || !ys || !c0 || !c1 || !c2 || !c3 || m < 0 || (m > 0 && (!sampleXs || !sampleYs)))
        return nxoErrBadArgument;
    NxoScratch px(static_cast<std::size_t>(m) + 2);
    NxoScratch py(static_cast<std::size_t>(m) + 2);
    if (!px.ok() || !py.ok())
        return nxoErrNoMemory;
    for (int i = 0; i + 1 < n; ++i) {
        int count = 0;
        px[count] = xs[i];
        py[count++] = ys[i];
        // Samples are taken in their given order from index 1. A sample lying exactly on a shared
        // end is gathered for both neighbouring intervals.
        for (int k = 1; k < m; ++k)
            if (xs[i] <= sampleXs[k] && sampleXs[k] <= xs[i + 1]) {
                px[count] = sampleXs[k];
                py[count++] = sampleYs[k];
            }
        px[count] = xs[i + 1];
        py[count++] = ys[i + 1];
        const NxoErr err = nxoFitCubicSegment(count, px.get(), py.get(), c0 + i, c1 + i, c2 + i, c3 + i);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}
