// A channel's tone response f: [0,1] -> [0,1] with f(0) = 0 and f(1) = 1, held
// as log f at fixed knots in log x and interpolated monotonically (PCHIP), so
// that pure power laws and curves with a linear start are both followed closely.
#pragma once

#include <array>
#include <vector>

namespace vireon::build {

class ToneCurve {
public:
    // Knots in drive units (0..1], ascending, the last one 1.
    static const std::vector<double>& defaultKnots();
    // Their logarithms: the curve is held in log drive.
    static const std::vector<double>& logKnots();

    ToneCurve();
    explicit ToneCurve(double gamma);

    double operator()(double x) const;
    double inverse(double y) const; // the x with f(x) = y, y clamped to [0,1]

    // f at x with its slope df/dx and its derivatives by the log values it
    // depends on (at most four neighbours: PCHIP is local), for the fit's Jacobian.
    struct Point {
        double value = 0.0;
        double slope = 0.0;
        int first = 0; // index of gradient[0] among logValues()
        int count = 0;
        std::array<double, 4> gradient{};
    };
    Point evaluate(double x) const;

    // log f at each knot but the last (which is fixed at 0): the fit's parameters.
    const std::vector<double>& logValues() const { return logValues_; }
    void setLogValues(const std::vector<double>& values);
    // log f at every knot, the fixed 0 at the last one included.
    const std::vector<double>& logValuesAtKnots() const { return ys_; }

private:
    double logAt(double logX) const;
    std::vector<double> logValues_;
    std::vector<double> ys_;     // logValues_ and the 0 at the last knot
    std::vector<double> slopes_; // PCHIP slopes at the knots
};

} // namespace vireon::build
