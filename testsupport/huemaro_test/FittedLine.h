// The least-squares line through measured points, for checks that a response
// is linear in some measure: how far its points lie from the line that fits
// them best.
#pragma once

#include <cstddef>
#include <vector>

namespace huemaro::test {

struct FittedLine {
    double slope = 0.0, offset = 0.0;
    double at(double x) const { return slope * x + offset; }
};

// x and y have the same length, with at least two different x.
inline FittedLine fitLine(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    FittedLine line;
    line.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    line.offset = (sy - line.slope * sx) / n;
    return line;
}

} // namespace huemaro::test
