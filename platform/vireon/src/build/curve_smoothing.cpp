#include "build/curve_smoothing.h"

#include <eigen3/Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace vireon::build {
namespace {

// The second pass: the penalty on a bend the noise made, and the bend (change of
// log-log slope) above which a bend counts as real and is let through.
constexpr double kStrongBendWeight = 10.0;
constexpr double kRealBend = 0.2;
// The information (see KnotInformation) at which a knot's bend is let through in
// full; below it, in proportion: sparse readings (no ramps) make spurious bends.
constexpr double kReleaseInformation = 1e4;
// The toe where no reading informs a knot (information below this share of the
// full release) follows the offset the informed knots show: log f ~ a + b log x
// + q / x, the first order of a gain-offset-gamma response. q is taken from the
// knots informed in full, kept only where that shape describes them (misfit per
// degree of freedom at most kToeDescribes) and shrunk by kToeSignificance of its
// standard error (to none when the knots cannot tell it from a power law), and it
// never exceeds kMostToeTerm (an offset of about 2% at gamma 2.4).
constexpr double kUninformedShare = 0.01;
constexpr double kToeDescribes = 4.0;
constexpr double kToeSignificance = 4.0;
constexpr double kMostToeTerm = 0.05;
// With crosstalk: the drive above which the curves are held smooth.
constexpr double kHeldAbove = 0.5;
// The floor (share of the white's luminance) of the instruments the smoothing was
// tuned on; a noisier floor holds the curves near black in proportion.
constexpr double kTunedFloorShare = 1.5e-5;

// The offset term q of `curve` (see kUninformedShare), from its knots that
// `information` informs in full.
double toeTerm(const ToneCurve& curve, const std::vector<double>& information)
{
    const std::vector<double>& x = ToneCurve::logKnots();
    const std::vector<double>& v = curve.logValuesAtKnots();
    const int n = static_cast<int>(v.size());
    // The last knot is fixed: held far more firmly than the best informed one.
    const double fixedWeight = 1e3 * *std::max_element(information.begin(), information.end());
    Eigen::MatrixXd a(n, 3);
    Eigen::VectorXd weight(n);
    Eigen::VectorXd y(n);
    int used = 0;
    for (int k = 0; k < n; ++k) {
        const double info = k + 1 < n ? information[static_cast<std::size_t>(k)] : fixedWeight;
        a(k, 0) = 1.0;
        a(k, 1) = x[static_cast<std::size_t>(k)];
        a(k, 2) = std::exp(-x[static_cast<std::size_t>(k)]);
        y[k] = v[static_cast<std::size_t>(k)];
        weight[k] = info >= kReleaseInformation ? info : 0.0;
        used += info >= kReleaseInformation ? 1 : 0;
    }
    if (used < 5)
        return 0.0;
    const Eigen::MatrixXd weighted = a.transpose() * weight.asDiagonal();
    const Eigen::Matrix3d normal = weighted * a;
    const Eigen::Vector3d c = normal.ldlt().solve(weighted * y);
    const Eigen::VectorXd residual = y - a * c;
    const double misfit = residual.cwiseProduct(residual).dot(weight) / (used - 3);
    if (!c.allFinite() || misfit > kToeDescribes)
        return 0.0;
    const double variance = normal.inverse()(2, 2) * std::max(1.0, misfit);
    const double q = c[2];
    if (q * q <= kToeSignificance * kToeSignificance * variance)
        return 0.0;
    const double shrunk = q * (1.0 - kToeSignificance * kToeSignificance * variance / (q * q));
    return std::clamp(shrunk, -kMostToeTerm, kMostToeTerm);
}

} // namespace

double bendAt(const std::vector<double>& v, std::size_t k)
{
    const std::vector<double>& x = ToneCurve::logKnots();
    return (v[k + 1] - v[k]) / (x[k + 1] - x[k]) - (v[k] - v[k - 1]) / (x[k] - x[k - 1]);
}

std::vector<double> bends(const ToneCurve& curve)
{
    const std::vector<double>& v = curve.logValuesAtKnots();
    std::vector<double> out;
    for (std::size_t k = 1; k + 1 < v.size(); ++k)
        out.push_back(bendAt(v, k));
    return out;
}

void setUniformBendWeights(Layout& layout, double weight)
{
    for (int ch = 0; ch < 3; ++ch) {
        layout.bendWeights[ch].assign(static_cast<std::size_t>(layout.curveParams - 1), weight);
        layout.expectedBends[ch].assign(static_cast<std::size_t>(layout.curveParams - 1), 0.0);
    }
}

void setAdaptiveBendWeights(Layout& layout, const DisplayModel& weakFit, const ReadingNoise& noise, const Vec3& white,
                            const KnotInformation& information)
{
    const std::vector<double>& x = ToneCurve::logKnots();
    ReadingNoise tuned = noise;
    tuned.absolute = std::min(noise.absolute, kTunedFloorShare * white[1]);
    // 1 / drive at each knot: the shape of the toe's offset term.
    std::vector<double> inverseDrive;
    for (double logDrive : x)
        inverseDrive.push_back(std::exp(-logDrive));
    for (int ch = 0; ch < 3; ++ch) {
        const std::vector<double> b = bends(weakFit.curves[ch]);
        layout.bendWeights[ch].resize(b.size());
        layout.expectedBends[ch].assign(b.size(), 0.0);
        const double q = toeTerm(weakFit.curves[ch], information[ch]);
        bool uninformed = true; // from black up to the first informed knot
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double drive = std::exp(x[k + 1]);
            const double light = weakFit.curves[ch](drive);
            Vec3 reading = weakFit.black;
            for (int r = 0; r < 3; ++r)
                reading[r] += light * weakFit.primaries[r][ch];
            const double floorFactor = noise.labSigma(reading, white) / std::max(tuned.labSigma(reading, white), 1e-12);
            const double support = std::min(1.0, information[ch][k + 1] / kReleaseInformation);
            uninformed = uninformed && support < kUninformedShare;
            if (uninformed)
                layout.expectedBends[ch][k] = q * (1.0 - support / kUninformedShare) * bendAt(inverseDrive, k + 1);
            const double release = 1.0 + support * (b[k] / kRealBend) * (b[k] / kRealBend);
            double weight = kStrongBendWeight * std::pow(light, support / 3.0) * floorFactor / release;
            if (layout.interacting)
                weight = drive > kHeldAbove ? 2.0 * kStrongBendWeight : 0.5 * kStrongBendWeight * floorFactor / release;
            layout.bendWeights[ch][k] = weight / std::sqrt(0.5 * (x[k + 2] - x[k]));
        }
    }
}

} // namespace vireon::build
