/*
 * Builds a piecewise polynomial through the control points and samples it. buildSegments gives
 * each inner point a central-difference slope, fits a quadratic to each end interval and a cubic
 * Hermite segment to each inner one. sample then evaluates the segment holding t. Coefficients are
 * kept in absolute x, so no offset is subtracted on evaluation. With monotone set, turnsInside
 * decides whether a segment is refitted with smaller slopes.
 */
#include "foundation/numerics/NxoMonotoneCurve.h"

#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Intervals narrower than this become constants, and inner points whose neighbours lie closer than
// this get slope 1.
constexpr double shortSegment = 0.001;
// A turning point this close to a segment end does not count as inside.
constexpr double rootMargin = 0.0001;
constexpr int endSegmentTries = 10;
constexpr int innerSegmentTries = 20;

// c0 + c1 x + c2 x^2 + c3 x^3 in the absolute variable x.
struct Segment {
    double c0;
    double c1;
    double c2;
    double c3;

    double at(double x) const { return c0 + x * (c1 + x * (c2 + x * c3)); }
};

Segment constant(double y)
{
    return Segment{y, 0.0, 0.0, 0.0};
}

bool strictlyInside(double v, double x0, double x1)
{
    return v > x0 + rootMargin && v < x1 - rootMargin;
}

// Whether the derivative c1 + 2 c2 x + 3 c3 x^2 changes sign strictly inside.
bool turnsInside(const Segment& s, double x0, double x1)
{
    if (s.c3 == 0.0)
        return s.c2 != 0.0 && strictlyInside(-s.c1 / (2.0 * s.c2), x0, x1);
    // The derivative's roots are (-c2 ± sqrt(c2^2 - 3 c1 c3)) / (3 c3); a zero or NaN discriminant
    // means no sign change.
    const double disc = s.c2 * s.c2 - 3.0 * s.c1 * s.c3;
    if (!(disc > 0.0))
        return false;
    const double root = std::sqrt(disc);
    return strictlyInside((-s.c2 - root) / (3.0 * s.c3), x0, x1)
           || strictlyInside((-s.c2 + root) / (3.0 * s.c3), x0, x1);
}

// The quadratic through (x0, y0) and (x1, y1) with slope s at q.
bool quadratic(double x0, double y0, double x1, double y1, double s, double q, Segment& out)
{
    // Follows from c2 (x0^2 - x1^2) + c1 (x0 - x1) = y0 - y1 and 2 c2 q + c1 = s. Example: (0, 0),
    // (1, 1) and s = 0 at q = 1 give den -1, c2 = -1, c1 = 2, c0 = 0, so y = 2x - x^2.
    const double den = (x0 - x1) * (2.0 * q - x0 - x1);
    if (den == 0.0 || !std::isfinite(den))
        return false;
    out.c2 = ((x0 - x1) * s - (y0 - y1)) / den;
    out.c1 = s - 2.0 * out.c2 * q;
    out.c0 = y0 - x0 * (out.c2 * x0 + out.c1);
    out.c3 = 0.0;
    return true;
}

// An end segment; q is x1 for the first segment and x0 for the last.
bool endSegment(double x0, double y0, double x1, double y1, double s, double q, bool monotone, Segment& out)
{
    // Nearly level ends with nearly zero slope become the constant y0.
    if (std::fabs(y0 - y1) < 0.05 && std::fabs(s) < 0.0002) {
        out = constant(y0);
        return true;
    }
    // Up to ten fits. While the vertex lies on the segment with its value outside 0..255, the
    // slope is cut to 80 percent; after the tenth fit the last one stands.
    for (int attempt = 0; attempt < endSegmentTries; ++attempt) {
        if (!quadratic(x0, y0, x1, y1, s, q, out))
            return false;
        if (std::fabs(out.c2) < 0.0005)
            break;
        const double vertex = -out.c1 / (2.0 * out.c2);
        if (!(vertex >= x0 && vertex <= x1))
            break;
        const double top = out.at(vertex);
        if (top < 255.0 && top > 0.0)
            break;
        s *= 0.8;
    }
    if (monotone && turnsInside(out, x0, x1)) {
        // A parabola keeps its direction on the segment exactly when the
        // slope at q lies between 0 and twice the chord's slope.
        const double chord = 2.0 * (y1 - y0) / (x1 - x0);
        // Uses s as the loop left it; a chord slope of 0.5 (chord 1 here) limits it to 0..1.
        const double limited = std::clamp(s, std::min(0.0, chord), std::max(0.0, chord));
        return quadratic(x0, y0, x1, y1, limited, q, out);
    }
    return true;
}

bool hermite(double x0, double y0, double x1, double y1, double s0, double s1, Segment& out)
{
    const double h = x1 - x0;
    if (h == 0.0 || !std::isfinite(h))
        return false;
    const double chord = (y1 - y0) / h;
    // Cubic with values y0, y1 and slopes s0, s1 at the ends. Example: (0, 0) to (1, 1) with both
    // slopes 1 gives c3 = 0, c2 = 0, c1 = 1, c0 = 0, the line y = x.
    out.c3 = (s0 + s1 - 2.0 * chord) / (h * h);
    out.c2 = (s0 - s1 - 3.0 * out.c3 * (x0 * x0 - x1 * x1)) / (2.0 * (x0 - x1));
    out.c1 = s0 - 3.0 * out.c3 * x0 * x0 - 2.0 * out.c2 * x0;
    out.c0 = y0 - out.c3 * x0 * x0 * x0 - out.c2 * x0 * x0 - out.c1 * x0;
    return true;
}

bool innerSegment(double x0, double y0, double x1, double y1, double s0, double s1, bool monotone, Segment& out)
{
    const double firstSlope = s0;
    for (int computed = 0;;) {
        if (!hermite(x0, y0, x1, y1, s0, s1, out))
            return false;
        ++computed;
        if (!monotone || !turnsInside(out, x0, x1))
            return true;
        if (computed == innerSegmentTries)
            break;
        // Each retry lowers the start slope by another 5 percent of the first: 0.95, 0.90, down to
        // 0.05 of it on the nineteenth retry, twenty fits in all.
        s0 = (1.0 - 0.05 * computed) * firstSlope;
    }
    // Flattening the start slope was not enough (the end slope is too steep
    // for the chord): limit both slopes to the region where a cubic Hermite
    // segment cannot turn (same sign as the chord, radius 3 chords).
    const double chord = (y1 - y0) / (x1 - x0);
    // Level neighbours: zero slopes give the constant y0, which equals y1.
    if (chord == 0.0)
        return hermite(x0, y0, x1, y1, 0.0, 0.0, out);
    // Slopes against the chord become 0 and the rest are scaled onto radius 3: alpha 3 and beta 4
    // (radius 5) become 1.8 and 2.4.
    double alpha = std::max(0.0, firstSlope / chord);
    double beta = std::max(0.0, s1 / chord);
    const double radius = std::hypot(alpha, beta);
    if (radius > 3.0) {
        alpha *= 3.0 / radius;
        beta *= 3.0 / radius;
    }
    return hermite(x0, y0, x1, y1, alpha * chord, beta * chord, out);
}

bool buildSegments(int p, const double* xs, const double* ys, bool monotone, double* slope, Segment* segments)
{
    for (int i = 1; i <= p - 2; ++i) {
        const double span = xs[i + 1] - xs[i - 1];
        // slope[0] and slope[p - 1] are never set or read.
        slope[i] = std::fabs(span) < shortSegment ? 1.0 : (ys[i + 1] - ys[i - 1]) / span;
    }
    for (int r = 0; r <= p - 2; ++r) {
        const double x0 = xs[r];
        const double x1 = xs[r + 1];
        if (std::fabs(x1 - x0) < shortSegment) {
            segments[r] = constant((ys[r] + ys[r + 1]) / 2.0);
            continue;
        }
        bool ok;
        // The first segment takes point 1's slope at its right end, the last takes point p - 2's
        // slope at its left end; with p = 3 both segments are end segments.
        if (r == 0)
            ok = endSegment(x0, ys[0], x1, ys[1], slope[1], x1, monotone, segments[r]);
        else if (r == p - 2)
            ok = endSegment(x0, ys[r], x1, ys[r + 1], slope[p - 2], x0, monotone, segments[r]);
        else
            ok = innerSegment(x0, ys[r], x1, ys[r + 1], slope[r], slope[r + 1], monotone, segments[r]);
        if (!ok)
            return false;
    }
    return true;
}

double sample(int p, const double* xs, const double* ys, const Segment* segments, double t)
{
    if (t <= xs[0])
        return ys[0];
    if (t < xs[1])
        return segments[0].at(t);
    if (t >= xs[p - 1])
        return ys[p - 1];
    if (t >= xs[p - 2])
        return segments[p - 2].at(t);
    // Here xs[1] <= t < xs[p - 2]; the scan stops at the interval holding t, and r < p - 3 keeps
    // it on an inner segment. For xs 0, 0.25, 0.5, 0.75, 1 and t = 0.6 it ends at r = 2.
    int r = 1;
    while (r < p - 3 && t >= xs[r + 1])
        ++r;
    return segments[r].at(t);
}

} // namespace

NxoErr nxoSampleMonotoneCurve(int p, const double* xs, const double* ys, double* out, int count, double maximum,
                              double minimum, bool monotone)
{
    if (p < 3 || count < 2 || !xs || !ys || !out)
        return nxoErrBadArgument;
    for (int i = 0; i < p; ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
            return nxoErrBadArgument;
    NxoScratch slope(static_cast<std::size_t>(p) + 1);
    NxoScratchArray<Segment> segments(static_cast<std::size_t>(p) - 1);
    if (!slope.ok() || !segments.ok())
        return nxoErrNoMemory;
    // Failing here returns before out is written.
    if (!buildSegments(p, xs, ys, monotone, slope.get(), segments.get()))
        return nxoErrBadArgument;
    for (int k = 0; k < count; ++k) {
        // t runs from 0 to 1 in count - 1 equal steps, e.g. 0, 0.25, 0.5, 0.75, 1 for count 5.
        const double t = static_cast<double>(k) / (count - 1);
        const double v = maximum * sample(p, xs, ys, segments.get(), t);
        // The minimum is applied first, so maximum wins when minimum exceeds it.
        out[k] = std::min(std::max(v, minimum), maximum);
    }
    return nxoNoErr;
}
