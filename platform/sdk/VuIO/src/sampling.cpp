/*
 * Turns a chart and a head movement into what the head reads. patchesOnStrip picks the patches a
 * straight strip passes near and orders them along the strip, and spectrumAt picks the single cell
 * under a point. read then turns each chosen spectrum into a Sample with noise and Lab, drawing
 * from a random engine the caller passes in.
 */
#include "sampling.h"

#include <algorithm>
#include <cmath>

namespace vuiosim {

std::vector<chartsim::Spectrum> patchesOnStrip(const chartsim::Chart& chart, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::hypot(dx, dy);
    // The recognition sees a patch when the head passes near its centre.
    const double across = 0.4 * std::min(chart.pitchX, chart.pitchY);
    const double along = 0.25 * std::min(chart.pitchX, chart.pitchY);
    std::vector<std::pair<double, chartsim::Spectrum>> met;
    for (int row = 0; row < chart.rows; ++row) {
        for (int column = 0; column < chart.columns; ++column) {
            if (chart.isSpacer(row, column))
                continue;
            const double px = chart.centreX(column) - x0;
            const double py = chart.centreY(row) - y0;
            double t = 0.0, distance = std::hypot(px, py);
            // For a zero-length strip t stays 0 and distance is the straight distance to the
            // start, so the strip acts as a spot pick.
            if (length > 0.0) {
                // t is the centre's distance along the strip (dot product over length), and
                // distance is how far it lies off the line (cross product over length). Example:
                // on a strip from (0,0) to (30,0), a centre at (10,3) gives t = 10 and distance =
                // 3, so it is met when the across limit is 4.
                t = (px * dx + py * dy) / length;
                distance = std::fabs(px * dy - py * dx) / length;
            }
            if (distance <= across && t >= -along && t <= length + along)
                met.emplace_back(t, chart.at(row, column));
        }
    }
    // A stable sort keeps patches with equal t in row-major order, which makes ties come out the
    // same way on every run.
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<chartsim::Spectrum> result;
    for (const auto& entry : met)
        result.push_back(entry.second);
    return result;
}

chartsim::Spectrum spectrumAt(const chartsim::Chart& chart, double x, double y)
{
    // Adding 0.5 before floor rounds to the nearest cell, so the origin marks cell 0's centre.
    // Example: x 71.5 with origin 50 and pitch 10 gives 2.65, so column 2. y 83 with origin 80 and
    // pitch 12 gives 0.75, so row 0.
    const int column = static_cast<int>(std::floor((x - chart.originX) / chart.pitchX + 0.5));
    const int row = static_cast<int>(std::floor((y - chart.originY) / chart.pitchY + 0.5));
    if (row < 0 || row >= chart.rows || column < 0 || column >= chart.columns)
        return chart.paper;
    return chart.at(row, column);
}

Sample read(const chartsim::Spectrum& spectrum, double noise, std::mt19937& random)
{
    Sample sample;
    std::normal_distribution<double> error(0.0, noise > 0.0 ? noise : 0.0);
    for (int band = 0; band < chartsim::kBands; ++band) {
        // With noise 0 or below the engine is never drawn from, so readings are exact and the
        // random sequence does not advance.
        const double value = spectrum[band] + (noise > 0.0 ? error(random) : 0.0);
        sample.reflectance[band] = std::clamp(value, 0.0, 1.0);
    }
    // Lab is taken from the clamped, noisy reflectance, so it agrees with the spectrum handed out
    // rather than with the chart's.
    sample.lab = chartsim::labD50(sample.reflectance);
    return sample;
}

} // namespace vuiosim
