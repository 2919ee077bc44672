/*
 * Both minimisers move point in place through repeated calls to nxoLineMinimize, which updates the
 * point and the current value along one direction. Powell's method keeps its search directions as
 * columns of the caller's matrix and can replace one with the net displacement of a pass.
 * Conjugate gradients rebuilds its direction each step from a fresh gradient. fmin is refreshed
 * after every line search, so it holds the latest value even when an error ends the search.
 */
#include "foundation/numerics/NxoDirectionMinimizers.h"

#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double powellTiny = 1e-25;
constexpr double gradientEps = 1e-18;

// Column j of a row-major n x n matrix is stored at index i * n + j; the product is formed in
// size_t.
void getColumn(int n, const double* m, int j, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = m[static_cast<std::size_t>(i) * n + j];
}

void setColumn(int n, double* m, int j, const double* in)
{
    for (int i = 0; i < n; ++i)
        m[static_cast<std::size_t>(i) * n + j] = in[i];
}

void setOptional(int* out, int value)
{
    if (out)
        *out = value;
}

} // namespace

NxoErr nxoMinimizePowell(int n, double* point, double* directions, double ftol, int* passes, double* fmin,
                         NxoObjective objective, void* userData)
{
    if (n < 1 || !point || !directions || !objective)
        return nxoErrBadArgument;
    NxoScratch start(static_cast<std::size_t>(n));     // the point where the pass began
    NxoScratch extended(static_cast<std::size_t>(n));  // 2 point - start
    NxoScratch direction(static_cast<std::size_t>(n)); // the direction being searched
    if (!start.ok() || !extended.ok() || !direction.ok())
        return nxoErrNoMemory;
    double value = objective(point, n, userData);
    if (fmin)
        *fmin = value;
    nxoVecCopy(n, point, start.get());
    // The loop ends only by returning: on a small relative drop, after pass nxoDirectionMaxPasses
    // (so up to nxoDirectionMaxPasses + 1 passes run), or on a line-search error.
    for (int pass = 0;; ++pass) {
        setOptional(passes, pass);
        const double passStart = value;
        int biggest = 0;
        double biggestDrop = 0.0;
        for (int j = 0; j < n; ++j) {
            getColumn(n, directions, j, direction.get());
            const double before = value;
            const NxoErr err = nxoLineMinimize(n, point, direction.get(), &value, objective, userData);
            if (fmin)
                *fmin = value;
            if (err != nxoNoErr)
                return err;
            if (before - value > biggestDrop) {
                biggestDrop = before - value;
                biggest = j;
            }
        }
        // Relative stopping test: with passStart 10, value 9.99995 and ftol 1e-5, 1e-4 is at most
        // about 2e-4, so the search stops. powellTiny lets it stop when both values are near 0.
        if (2.0 * (passStart - value) <= ftol * (std::fabs(passStart) + std::fabs(value)) + powellTiny)
            return nxoNoErr;
        if (pass == nxoDirectionMaxPasses)
            return nxoNoErr;
        // extended is the end point reflected away from the pass's start, and direction becomes
        // the pass's net displacement; start then moves to the new point.
        for (int i = 0; i < n; ++i) {
            extended[i] = 2.0 * point[i] - start[i];
            direction[i] = point[i] - start[i];
            start[i] = point[i];
        }
        const double extendedValue = objective(extended.get(), n, userData);
        // The net direction is adopted only when the reflected point still beats the pass start
        // and Powell's test t < 0 holds.
        if (extendedValue < passStart) {
            const double t =
                2.0 * (passStart - 2.0 * value + extendedValue) * std::pow(passStart - value - biggestDrop, 2)
                - biggestDrop * std::pow(passStart - extendedValue, 2);
            if (t < 0.0) {
                const NxoErr err = nxoLineMinimize(n, point, direction.get(), &value, objective, userData);
                if (fmin)
                    *fmin = value;
                if (err != nxoNoErr)
                    return err;
                // The last column moves into the slot of the biggest-drop direction, and the net
                // direction takes the last column, so n directions remain.
                double* last = extended.get(); // reused as the last column
                getColumn(n, directions, n - 1, last);
                setColumn(n, directions, biggest, last);
                setColumn(n, directions, n - 1, direction.get());
            }
        }
    }
}

NxoErr nxoMinimizeConjugateGradient(int n, double* point, double ftol, int* iteration, double* fmin,
                                    NxoObjective objective, NxoGradient gradient, void* userData)
{
    if (n < 1 || !point || !objective || !gradient)
        return nxoErrBadArgument;
    NxoScratch grad(static_cast<std::size_t>(n));
    NxoScratch g(static_cast<std::size_t>(n));
    NxoScratch h(static_cast<std::size_t>(n));
    NxoScratch direction(static_cast<std::size_t>(n));
    if (!grad.ok() || !g.ok() || !h.ok() || !direction.ok())
        return nxoErrNoMemory;
    double previous = objective(point, n, userData);
    if (fmin)
        *fmin = previous;
    gradient(point, n, grad.get(), userData);
    // g holds the negative gradient and h the conjugate direction; both start as steepest descent.
    for (int i = 0; i < n; ++i) {
        g[i] = -grad[i];
        h[i] = g[i];
        direction[i] = g[i];
    }
    for (int its = 0; its < nxoDirectionMaxPasses; ++its) {
        setOptional(iteration, its);
        double value = previous;
        const NxoErr err = nxoLineMinimize(n, point, direction.get(), &value, objective, userData);
        if (fmin)
            *fmin = value;
        if (err != nxoNoErr)
            return err;
        if (2.0 * std::fabs(value - previous) <= ftol * (std::fabs(value) + std::fabs(previous) + gradientEps))
            return nxoNoErr;
        previous = value;
        gradient(point, n, grad.get(), userData);
        double gg = 0.0;
        double dgg = 0.0;
        for (int i = 0; i < n; ++i) {
            gg += g[i] * g[i];
            // Since g is minus the old gradient, dgg = (new - old) . new and gg = old . old. These
            // are the Polak-Ribiere numerator and denominator, and gam = 0 restarts with steepest
            // descent.
            dgg += (grad[i] + g[i]) * grad[i];
        }
        if (gg == 0.0)
            return nxoNoErr;
        const double gam = dgg / gg;
        for (int i = 0; i < n; ++i) {
            g[i] = -grad[i];
            h[i] = g[i] + gam * h[i];
            direction[i] = h[i];
        }
    }
    return nxoNoErr;
}
