// A channel's tone response f: [0,1] -> [0,1] with f(0) = 0 and f(1) = 1, held
// as log f at fixed knots in log x and interpolated monotonically (PCHIP), so
// that pure power laws and curves with a linear start are both followed closely.
#pragma once

#include <vector>

namespace vireon::build {

class ToneCurve {
public:
    // Knots in drive units (0..1], ascending, the last one 1.
    static const std::vector<double>& defaultKnots();

    ToneCurve();
    explicit ToneCurve(double gamma);

    double operator()(double x) const;
    double inverse(double y) const; // the x with f(x) = y, y clamped to [0,1]

    // log f at each knot but the last (which is fixed at 0): the fit's parameters.
    std::vector<double>& logValues() { return logValues_; }
    const std::vector<double>& logValues() const { return logValues_; }

private:
    double logAt(double logX) const;
    std::vector<double> logValues_;
};

} // namespace vireon::build
