/*
 * Models a panel's light as a series of colour changes, each relaxing exponentially from the light
 * shown at that moment towards its target. change must be called in rising time order, because
 * segmentAt scans forward and stops at the first later start. lightAt evaluates the curve at one
 * instant, and meanLight integrates it in closed form across segment borders.
 */
#include "sim/panel_response.h"

#include <algorithm>
#include <cmath>

namespace huemaro::sim {

namespace {

Xyz plus(const Xyz& a, const Xyz& b)
{
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

Xyz scaled(const Xyz& a, double factor)
{
    return {a.X * factor, a.Y * factor, a.Z * factor};
}

Xyz minus(const Xyz& a, const Xyz& b)
{
    return plus(a, scaled(b, -1.0));
}

} // namespace

PanelResponse::PanelResponse(double responseMs)
    : timeConstantMs(std::max(0.0, responseMs) / std::log(9.0))
{
}

void PanelResponse::change(double ms, const Xyz& target)
{
    // The first change has no earlier light, so it starts already settled at its target.
    const Xyz start = segments.empty() ? target : lightAt(ms);
    segments.push_back({ms, start, target});
}

const PanelResponse::Segment* PanelResponse::segmentAt(double ms) const
{
    // Before the first change the panel shows the first colour, settled.
    const Segment* found = segments.empty() ? nullptr : &segments.front();
    for (const Segment& segment : segments) {
        if (segment.startMs > ms)
            break;
        found = &segment;
    }
    return found;
}

Xyz PanelResponse::lightAt(double ms) const
{
    const Segment* segment = segmentAt(ms);
    if (!segment)
        return {};
    if (timeConstantMs <= 0.0)
        return segment->target;
    // With tau 10 ms, 10 ms after a change exp(-1) ≈ 0.37 of the step from start to target is
    // still left.
    const double left = std::exp(-(ms - segment->startMs) / timeConstantMs);
    return plus(segment->target, scaled(minus(segment->start, segment->target), left));
}

Xyz PanelResponse::integral(const Segment& segment, double fromMs, double toMs) const
{
    Xyz sum = scaled(segment.target, toMs - fromMs);
    if (timeConstantMs <= 0.0)
        return sum;
    // The part still on its way decays as exp(-(t - start) / tau).
    const double decayed = timeConstantMs
                           * (std::exp(-(fromMs - segment.startMs) / timeConstantMs)
                              - std::exp(-(toMs - segment.startMs) / timeConstantMs));
    return plus(sum, scaled(minus(segment.start, segment.target), decayed));
}

Xyz PanelResponse::meanLight(double fromMs, double toMs) const
{
    // An empty or reversed window returns the light at fromMs, which avoids dividing by zero.
    if (toMs <= fromMs)
        return lightAt(fromMs);
    Xyz sum;
    for (size_t i = 0; i < segments.size(); ++i) {
        // The first segment is settled: it holds before its start as well.
        const double begin = i == 0 ? fromMs : std::max(fromMs, segments[i].startMs);
        // Each segment counts only up to the next one's start, clipped to the window.
        const double end = i + 1 < segments.size() ? std::min(toMs, segments[i + 1].startMs) : toMs;
        if (end > begin)
            sum = plus(sum, integral(segments[i], begin, end));
    }
    return scaled(sum, 1.0 / (toMs - fromMs));
}

} // namespace huemaro::sim
