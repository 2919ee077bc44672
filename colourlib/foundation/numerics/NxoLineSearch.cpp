/*
 * Minimises functions along one dimension. nxoBracketMinimum expands steps until three points
 * enclose a minimum, and nxoBrent narrows that bracket with parabolic steps, falling back to
 * golden-section steps. nxoLineMinimize joins the two for an n-dimensional objective: it wraps the
 * objective as a scalar function of step length through a Line record that shares one probe
 * buffer. Brent depends on the bracket: b must lie between a and c with the lowest value.
 * nxoLineMinimize writes the step taken back into direction and point.
 */
#include "foundation/numerics/NxoLineSearch.h"

#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

constexpr double gold = 1.618034; // golden ratio step
// An extrapolated point may reach at most this many times the current step beyond c.
constexpr double parabolicLimit = 100.0;
constexpr double tiny = 1e-20; // smallest parabola denominator
constexpr int brentIterations = 100;
constexpr double cgold = 0.381966; // 1 - 1 / golden ratio
// zeps keeps the tolerance positive when x is 0.
const double zeps = 0.001 * std::numeric_limits<double>::epsilon();
constexpr double lineTolerance = 1e-8;

// The objective along a line: start + x * direction.
struct Line {
    int n;
    const double* start;
    const double* direction;
    double* probe;
    NxoObjective objective;
    void* userData;
};

double alongLine(double x, void* userData)
{
    const auto* line = static_cast<const Line*>(userData);
    // Each call overwrites probe with start + x * direction, so the objective must not keep the
    // pointer it is given.
    nxoVecLinComb(line->n, 1.0, line->start, x, line->direction, line->probe);
    return line->objective(line->probe, line->n, line->userData);
}

} // namespace

double nxoSign(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

void nxoShift3(double* a, double* b, double* c, double d)
{
    *a = *b;
    *b = *c;
    *c = d;
}

NxoErr nxoBracketMinimum(double* a, double* b, double* c, double* fa, double* fb, double* fc, NxoScalarFunction f,
                         void* userData)
{
    if (!a || !b || !c || !fa || !fb || !fc || !f)
        return nxoErrBadArgument;
    *fa = f(*a, userData);
    *fb = f(*b, userData);
    // After the swap, f(b) <= f(a), so the walk towards c goes downhill.
    if (*fb > *fa) {
        std::swap(*a, *b);
        std::swap(*fa, *fb);
    }
    *c = *b + gold * (*b - *a);
    *fc = f(*c, userData);
    for (int step = 0;; ++step) {
        // A search that ran off to infinity found no bracket either.
        if (!std::isfinite(*c) || !std::isfinite(*fc))
            return nxoErrIterationLimit;
        // The search stops as soon as f(c) is no lower than f(b), which means a, b, c bracket a
        // minimum.
        if (!(*fc < *fb))
            break;
        if (step == nxoBracketMaxSteps)
            return nxoErrIterationLimit;
        // Minimum of the parabola through the three points.
        const double r = (*b - *a) * (*fb - *fc);
        const double q = (*b - *c) * (*fb - *fa);
        // The denominator keeps the sign of q - r, but its magnitude is at least tiny, so three
        // collinear points do not divide by zero.
        const double denominator = 2.0 * nxoSign(std::fmax(std::fabs(q - r), tiny), q - r);
        double u = *b - ((*b - *c) * q - (*b - *a) * r) / denominator;
        const double ulim = *b + parabolicLimit * (*c - *b);
        double fu;
        // u lies between b and c.
        if ((*b - u) * (u - *c) > 0.0) {
            fu = f(u, userData);
            // A minimum between b and c gives the bracket (b, u, c).
            if (fu < *fc) {
                *a = *b;
                *b = u;
                *fa = *fb;
                *fb = fu;
                return nxoNoErr;
            }
            // A rise at u gives the bracket (a, b, u).
            if (fu > *fb) {
                *c = u;
                *fc = fu;
                return nxoNoErr;
            }
            // The parabola gave no bracket, so this takes a plain golden step beyond c.
            u = *c + gold * (*c - *b);
            fu = f(u, userData);
        } else if ((*c - u) * (u - ulim) > 0.0) {
            fu = f(u, userData);
            if (fu < *fc) {
                // These shifts drop b, so after the shift below a = old c, b = u and c = the new
                // point.
                nxoShift3(b, c, &u, u + gold * (u - *c));
                nxoShift3(fb, fc, &fu, f(u, userData));
            }
        } else if ((u - ulim) * (ulim - *c) >= 0.0) {
            u = ulim;
            fu = f(u, userData);
        } else {
            u = *c + gold * (*c - *b);
            fu = f(u, userData);
        }
        // The oldest point is dropped and the walk continues from (b, c, u).
        nxoShift3(a, b, c, u);
        nxoShift3(fa, fb, fc, fu);
    }
    return nxoNoErr;
}

double nxoBrent(double a, double b, double c, NxoScalarFunction f, void* userData, double tol, double* xmin)
{
    // The bracket may arrive with a > c, so its ends are sorted.
    double lo = std::fmin(a, c);
    double hi = std::fmax(a, c);
    // x is the best point so far, w the second best, and v the previous value of w.
    double x = b;
    double w = b;
    double v = b;
    double fx = f(x, userData);
    double fw = fx;
    double fv = fx;
    double step = 0.0;     // the last step taken
    double stepBack = 0.0; // the step before it
    for (int iteration = 0; iteration < brentIterations; ++iteration) {
        const double mid = 0.5 * (lo + hi);
        const double tol1 = tol * std::fabs(x) + zeps;
        const double tol2 = 2.0 * tol1;
        // |x - mid| + (hi - lo) / 2 is the distance from x to the farther end, so the loop stops
        // once both ends lie within tol2 of x.
        if (std::fabs(x - mid) <= tol2 - 0.5 * (hi - lo))
            break;
        bool golden = true;
        // A parabolic step is tried only when the step before last was larger than tol1.
        if (std::fabs(stepBack) > tol1) {
            // Parabola through x, w and v.
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            const double older = stepBack;
            // The parabola is accepted only if its step is less than half the step before last, so
            // steps shrink, and it lands inside (lo, hi).
            if (std::fabs(p) < std::fabs(0.5 * q * older) && p > q * (lo - x) && p < q * (hi - x)) {
                stepBack = step;
                step = p / q;
                const double u = x + step;
                // A point too close to an end is replaced by a step of tol1 towards mid.
                if (u - lo < tol2 || hi - u < tol2)
                    step = nxoSign(tol1, mid - x);
                golden = false;
            }
        }
        if (golden) {
            // The golden-section step goes into the larger of the two segments on either side of
            // x.
            stepBack = x >= mid ? lo - x : hi - x;
            step = cgold * stepBack;
        }
        // Steps shorter than tol1 are lengthened to tol1, so f is never evaluated at almost x.
        const double u = std::fabs(step) >= tol1 ? x + step : x + nxoSign(tol1, step);
        const double fu = f(u, userData);
        // A new best point: the bracket shrinks to u's side of x, and the history shifts.
        if (fu <= fx) {
            if (u >= x)
                lo = x;
            else
                hi = x;
            nxoShift3(&v, &w, &x, u);
            nxoShift3(&fv, &fw, &fx, fu);
        } else {
            // u is worse, so it becomes the new end of the bracket on its side, and it may replace
            // w or v.
            if (u < x)
                lo = u;
            else
                hi = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    if (xmin)
        *xmin = x;
    // When all iterations are used up, the best value found is returned.
    return fx;
}

NxoErr nxoLineMinimize(int n, double* point, double* direction, double* fmin, NxoObjective objective, void* userData)
{
    if (n < 1 || !point || !direction || !objective)
        return nxoErrBadArgument;
    NxoScratch probe(static_cast<std::size_t>(n));
    if (!probe.ok())
        return nxoErrNoMemory;
    Line line{n, point, direction, probe.get(), objective, userData};
    // The bracket starts at steps 0 and 1, that is, at point and at point + direction.
    double a = 0.0;
    double b = 1.0;
    double c = 0.0;
    double fa = 0.0;
    double fb = 0.0;
    double fc = 0.0;
    const NxoErr err = nxoBracketMinimum(&a, &b, &c, &fa, &fb, &fc, alongLine, &line);
    double xmin = 0.0;
    // The value at the unmoved point is the baseline that the fallback must beat.
    double value = objective(point, n, userData);
    if (err == nxoNoErr) {
        value = nxoBrent(a, b, c, alongLine, &line, lineTolerance, &xmin);
    } else {
        // No bracket: stop at the lowest finite place found, if any is lower.
        for (const auto& [x, fx] : {std::pair{a, fa}, std::pair{b, fb}, std::pair{c, fc}})
            if (std::isfinite(x) && std::isfinite(fx) && fx < value) {
                xmin = x;
                value = fx;
            }
    }
    // direction becomes the step actually taken; when xmin is 0, point does not move.
    nxoVecScale(n, direction, xmin, direction);
    nxoVecAdd(n, point, direction, point);
    if (fmin)
        *fmin = value;
    // A bracketing failure is reported even though point may have moved.
    return err;
}
