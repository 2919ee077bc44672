#include "build/tone_curve.h"

#include <algorithm>
#include <cmath>

namespace vireon::build {
namespace {

std::vector<double> makeLogKnots()
{
    std::vector<double> logs;
    for (double x : ToneCurve::defaultKnots())
        logs.push_back(std::log(x));
    return logs;
}

const std::vector<double>& logKnots()
{
    static const std::vector<double> knots = makeLogKnots();
    return knots;
}

// Fritsch-Carlson slopes for monotone cubic Hermite interpolation.
std::vector<double> pchipSlopes(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    std::vector<double> delta(n - 1), m(n);
    for (std::size_t i = 0; i + 1 < n; ++i)
        delta[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    m[0] = delta[0];
    m[n - 1] = delta[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (delta[i - 1] * delta[i] <= 0.0) {
            m[i] = 0.0;
        } else {
            const double w1 = 2.0 * (x[i + 1] - x[i]) + (x[i] - x[i - 1]);
            const double w2 = (x[i + 1] - x[i]) + 2.0 * (x[i] - x[i - 1]);
            m[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
        }
    }
    return m;
}

} // namespace

const std::vector<double>& ToneCurve::defaultKnots()
{
    static const std::vector<double> knots = [] {
        std::vector<double> k;
        for (double level : {3.0, 7.0, 12.0, 19.0, 29.0, 42.0, 52.0, 64.0, 80.0, 96.0, 115.0, 135.0, 160.0, 185.0,
                             210.0, 232.0, 255.0})
            k.push_back(level / 255.0);
        return k;
    }();
    return knots;
}

ToneCurve::ToneCurve()
    : ToneCurve(2.2)
{
}

ToneCurve::ToneCurve(double gamma)
{
    const std::vector<double>& logs = logKnots();
    for (std::size_t i = 0; i + 1 < logs.size(); ++i)
        logValues_.push_back(gamma * logs[i]);
}

double ToneCurve::logAt(double logX) const
{
    const std::vector<double>& xs = logKnots();
    std::vector<double> ys = logValues_;
    ys.push_back(0.0);
    const std::size_t n = xs.size();
    if (logX <= xs[0]) {
        // Below the first knot: the power law of the first segment, through 0.
        const double slope = std::max((ys[1] - ys[0]) / (xs[1] - xs[0]), 0.5);
        return ys[0] + slope * (logX - xs[0]);
    }
    if (logX >= xs[n - 1])
        return 0.0;
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), logX) - xs.begin()) - 1;
    const std::vector<double> m = pchipSlopes(xs, ys);
    const double h = xs[i + 1] - xs[i];
    const double t = (logX - xs[i]) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * h * m[i] + (-2 * t3 + 3 * t2) * ys[i + 1]
           + (t3 - t2) * h * m[i + 1];
}

double ToneCurve::operator()(double x) const
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return std::exp(logAt(std::log(x)));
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
