// The light of a panel whose colour changes: after each change the light
// moves from where it was toward the new colour's light exponentially, with
// the time constant that makes the model's response time the way from 10 % to
// 90 % (responseMs / ln 9). An instrument that integrates over a window reads
// the mean light of that window.
#pragma once

#include "sim/display_model.h"

#include <vector>

namespace huemaro::sim {

class PanelResponse {
public:
    // responseMs 0: the panel takes on every colour at once.
    explicit PanelResponse(double responseMs);

    // From time ms on (in milliseconds, not before the last change) the panel
    // is driven to the light target. The first change finds the panel settled
    // on its target already.
    void change(double ms, const Xyz& target);

    // The light at time ms; before the first change the first colour's.
    Xyz lightAt(double ms) const;
    // The mean light from fromMs to toMs (toMs > fromMs), as an instrument
    // integrating over that window reads it.
    Xyz meanLight(double fromMs, double toMs) const;

private:
    struct Segment {
        double startMs;
        Xyz start;  // the light when the change came
        Xyz target; // the light it approaches
    };
    // The segment in force at ms; null without changes.
    const Segment* segmentAt(double ms) const;
    // The integral of the light over [fromMs, toMs] inside one segment.
    Xyz integral(const Segment& segment, double fromMs, double toMs) const;

    double timeConstantMs;
    std::vector<Segment> segments;
};

} // namespace huemaro::sim
