#include "build/tone_curve.h"

#include <algorithm>
#include <cmath>

namespace vireon::build {
namespace {

// The least log-log slope below the first knot (the curve is extended there as a
// power law through 0).
constexpr double kLeastToeSlope = 0.5;

// Fritsch-Carlson slope at inner knot i from the secant slopes either side, and
// its derivatives by those two secants.
struct InnerSlope {
    double value = 0.0, byLeft = 0.0, byRight = 0.0;
};
InnerSlope innerSlope(const std::vector<double>& x, double left, double right, std::size_t i)
{
    InnerSlope s;
    if (left * right <= 0.0)
        return s;
    const double w1 = 2.0 * (x[i + 1] - x[i]) + (x[i] - x[i - 1]);
    const double w2 = (x[i + 1] - x[i]) + 2.0 * (x[i] - x[i - 1]);
    const double d = w1 / left + w2 / right;
    s.value = (w1 + w2) / d;
    s.byLeft = (w1 + w2) * w1 / (left * left * d * d);
    s.byRight = (w1 + w2) * w2 / (right * right * d * d);
    return s;
}

double secant(const std::vector<double>& x, const std::vector<double>& y, std::size_t i)
{
    return (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
}

// Slope at knot k and its derivatives by y[k-1], y[k], y[k+1] (by[0..2]).
double knotSlope(const std::vector<double>& x, const std::vector<double>& y, std::size_t k, double (&by)[3])
{
    const std::size_t n = x.size();
    by[0] = by[1] = by[2] = 0.0;
    if (k == 0) {
        const double h = x[1] - x[0];
        by[1] = -1.0 / h;
        by[2] = 1.0 / h;
        return secant(x, y, 0);
    }
    if (k == n - 1) {
        const double h = x[n - 1] - x[n - 2];
        by[0] = -1.0 / h;
        by[1] = 1.0 / h;
        return secant(x, y, n - 2);
    }
    const InnerSlope s = innerSlope(x, secant(x, y, k - 1), secant(x, y, k), k);
    const double hl = x[k] - x[k - 1], hr = x[k + 1] - x[k];
    by[0] = -s.byLeft / hl;
    by[1] = s.byLeft / hl - s.byRight / hr;
    by[2] = s.byRight / hr;
    return s.value;
}

} // namespace

// Dense near black, where log light changes fastest, and again near white: the
// readings are densest there (the white's rereads, the greys toward white) and
// the calibration's white is decided there, so a response that turns just below
// full drive must be followed, not spanned by one segment.
const std::vector<double>& ToneCurve::defaultKnots()
{
    static const std::vector<double> knots = [] {
        std::vector<double> k;
        for (double level : {3.0, 7.0, 12.0, 19.0, 29.0, 42.0, 52.0, 64.0, 80.0, 96.0, 115.0, 135.0, 160.0, 185.0,
                             210.0, 232.0, 241.0, 249.0, 255.0})
            k.push_back(level / 255.0);
        return k;
    }();
    return knots;
}

const std::vector<double>& ToneCurve::logKnots()
{
    static const std::vector<double> logs = [] {
        std::vector<double> l;
        for (double x : defaultKnots())
            l.push_back(std::log(x));
        return l;
    }();
    return logs;
}

ToneCurve::ToneCurve()
    : ToneCurve(2.2)
{
}

ToneCurve::ToneCurve(double gamma)
{
    const std::vector<double>& logs = logKnots();
    std::vector<double> values;
    for (std::size_t i = 0; i + 1 < logs.size(); ++i)
        values.push_back(gamma * logs[i]);
    setLogValues(values);
}

void ToneCurve::setLogValues(const std::vector<double>& values)
{
    const std::vector<double>& x = logKnots();
    logValues_ = values;
    ys_ = values;
    ys_.resize(x.size() - 1);
    ys_.push_back(0.0);
    slopes_.resize(x.size());
    double unused[3];
    for (std::size_t k = 0; k < x.size(); ++k)
        slopes_[k] = knotSlope(x, ys_, k, unused);
}

double ToneCurve::logAt(double logX) const
{
    const std::vector<double>& xs = logKnots();
    const std::size_t n = xs.size();
    if (logX <= xs[0]) {
        // Below the first knot: the power law of the first segment, through 0.
        const double slope = std::max(secant(xs, ys_, 0), kLeastToeSlope);
        return ys_[0] + slope * (logX - xs[0]);
    }
    if (logX >= xs[n - 1])
        return 0.0;
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), logX) - xs.begin()) - 1;
    const double h = xs[i + 1] - xs[i];
    const double t = (logX - xs[i]) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * ys_[i] + (t3 - 2 * t2 + t) * h * slopes_[i] + (-2 * t3 + 3 * t2) * ys_[i + 1]
           + (t3 - t2) * h * slopes_[i + 1];
}

double ToneCurve::operator()(double x) const
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return std::exp(logAt(std::log(x)));
}

ToneCurve::Point ToneCurve::evaluate(double x) const
{
    Point p;
    if (x <= 0.0)
        return p;
    if (x >= 1.0) {
        p.value = 1.0;
        return p;
    }
    const std::vector<double>& xs = logKnots();
    const int free = static_cast<int>(logValues_.size());
    const double logX = std::log(x);
    double logSlope = 0.0; // d log f / d log x
    // d log f / d y_k for k = first .. first + count - 1 (y the knot values, the last fixed).
    std::array<double, 4> byY{};
    int first = 0, count = 0;
    if (logX <= xs[0]) {
        const double s = secant(xs, ys_, 0);
        const double h = xs[1] - xs[0];
        const double d = logX - xs[0];
        logSlope = std::max(s, kLeastToeSlope);
        first = 0;
        count = 2;
        byY[0] = 1.0 - (s > kLeastToeSlope ? d / h : 0.0);
        byY[1] = s > kLeastToeSlope ? d / h : 0.0;
        p.value = std::exp(ys_[0] + logSlope * d);
    } else {
        const std::size_t i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), logX) - xs.begin()) - 1;
        const double h = xs[i + 1] - xs[i];
        const double t = (logX - xs[i]) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        p.value = std::exp(h00 * ys_[i] + h10 * h * slopes_[i] + h01 * ys_[i + 1] + h11 * h * slopes_[i + 1]);
        logSlope = ((6 * t2 - 6 * t) * ys_[i] + (3 * t2 - 4 * t + 1) * h * slopes_[i] + (-6 * t2 + 6 * t) * ys_[i + 1]
                    + (3 * t2 - 2 * t) * h * slopes_[i + 1])
                   / h;
        // The segment depends on y[i-1] .. y[i+2].
        first = static_cast<int>(i) - 1;
        count = 4;
        double left[3], right[3];
        knotSlope(xs, ys_, i, left);
        knotSlope(xs, ys_, i + 1, right);
        byY[1] += h00;
        byY[2] += h01;
        for (int k = 0; k < 3; ++k) {
            byY[k] += h10 * h * left[k];
            byY[k + 1] += h11 * h * right[k];
        }
    }
    p.slope = p.value * logSlope / x;
    // Keep the free parameters only (y[-1] and the fixed last knot drop out).
    for (int k = 0; k < count; ++k) {
        const int index = first + k;
        if (index < 0 || index >= free)
            continue;
        if (p.count == 0)
            p.first = index;
        p.gradient[static_cast<std::size_t>(index - p.first)] = p.value * byY[static_cast<std::size_t>(k)];
        p.count = index - p.first + 1;
    }
    return p;
}

double ToneCurve::inverse(double y) const
{
    if (y <= 0.0)
        return 0.0;
    if (y >= 1.0)
        return 1.0;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((*this)(mid) < y)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace vireon::build
