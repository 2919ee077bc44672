#include "build/model_fit.h"

#include <eigen3/Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireon::build {
namespace {

// Parameter vector layout: black (3), primaries (9, row-major), curve log
// values (3 x knots-1), crosstalk (6 off-diagonal shares, only when fitted),
// light products (3 pairs x XYZ, only when fitted).
struct Layout {
    int curveParams = static_cast<int>(ToneCurve::defaultKnots().size()) - 1;
    bool interacting = false;
    bool lightProducts = false;
    // Weight of the bend penalty at each inner knot of each curve, and the bend it
    // holds the curve to there (none but in a toe no reading informs).
    std::array<std::vector<double>, 3> bendWeights;
    std::array<std::vector<double>, 3> expectedBends;
    int curveStart() const { return 12; }
    int interactionStart() const { return 12 + 3 * curveParams; }
    int productStart() const { return interactionStart() + (interacting ? 6 : 0); }
    int size() const { return productStart() + (lightProducts ? 9 : 0); }
};

Eigen::VectorXd pack(const DisplayModel& m, const Layout& layout)
{
    Eigen::VectorXd p(layout.size());
    for (int i = 0; i < 3; ++i)
        p[i] = m.black[i];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p[3 + 3 * r + c] = m.primaries[r][c];
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < layout.curveParams; ++k)
            p[layout.curveStart() + ch * layout.curveParams + k] = m.curves[ch].logValues()[k];
    if (layout.interacting) {
        int k = layout.interactionStart();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c)
                    p[k++] = m.crosstalk[r][c];
    }
    if (layout.lightProducts)
        for (int q = 0; q < 3; ++q)
            for (int c = 0; c < 3; ++c)
                p[layout.productStart() + 3 * q + c] = m.products[q][c];
    return p;
}

DisplayModel unpack(const Eigen::VectorXd& p, const Layout& layout)
{
    DisplayModel m;
    for (int i = 0; i < 3; ++i)
        m.black[i] = p[i];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.primaries[r][c] = p[3 + 3 * r + c];
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> values(static_cast<std::size_t>(layout.curveParams));
        for (int k = 0; k < layout.curveParams; ++k)
            values[k] = p[layout.curveStart() + ch * layout.curveParams + k];
        m.curves[ch].setLogValues(values);
    }
    m.interacting = layout.interacting;
    if (layout.interacting) {
        int k = layout.interactionStart();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c)
                    m.crosstalk[r][c] = p[k++];
    }
    m.lightProducts = layout.lightProducts;
    if (layout.lightProducts)
        for (int q = 0; q < 3; ++q)
            for (int c = 0; c < 3; ++c)
                m.products[q][c] = p[layout.productStart() + 3 * q + c];
    return m;
}

// How much values `v` at the knots bend at inner knot k: the change of their
// slope in log drive.
double bendAt(const std::vector<double>& v, std::size_t k)
{
    const std::vector<double>& x = ToneCurve::logKnots();
    return (v[k + 1] - v[k]) / (x[k + 1] - x[k]) - (v[k] - v[k - 1]) / (x[k] - x[k - 1]);
}

// How much a curve bends at each inner knot: the change of its log-log slope
// (0 everywhere for a pure power law).
std::vector<double> bends(const ToneCurve& curve)
{
    std::vector<double> v = curve.logValues();
    v.push_back(0.0);
    std::vector<double> out;
    for (std::size_t k = 1; k + 1 < v.size(); ++k)
        out.push_back(bendAt(v, k));
    return out;
}

// Weak smoothing everywhere: the first pass, which shows where the curves truly bend.
constexpr double kWeakBendWeight = 0.02;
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

// The least log-log slope of a tone curve between knots with crosstalk (a curve
// with a raised black starts at about 0.7), and the residual per unit of log light
// a curve falls short of its least rise by.
constexpr double kMinRise = 0.1;
constexpr double kFlatPenalty = 100.0;

// The model the data have ruled out: a richer model is tried only when the
// additive one leaves this much more than the noise (misfit per residual; with
// some 500 residuals and a noise worth a few hundred degrees of freedom, the
// misfit of a model that describes the display strays from 1 by about 0.07)...
constexpr double kDescribed = 1.15;
// ... and kept only when it takes off this share of the misfit, and more than
// this many noise variances per parameter it adds.
constexpr double kClearShare = 0.15;
constexpr double kPerParameter = 4.0;

// Bandwidths (in drive units) a residual correction is tried with.
constexpr double kCorrectionBandwidths[] = {0.04, 0.08, 0.16};
// ... and the share of the misfit its held-out predictions must take off (they
// are honest: a correction that follows the noise predicts worse, not better).
constexpr double kCorrectionGain = 0.03;
// The floor its shares are taken over, in noise floors, and the share of the
// model's XYZ a correction is expected to reach.
constexpr double kCorrectionFloor = 3.0;
constexpr double kCorrectionPrior = 0.02;

// The fit stops when a step gains less than this share of the cost the noise
// alone makes, or after this many steps.
constexpr double kNegligibleGain = 1e-7;
constexpr int kMaxSteps = 100;
// The least damping of a parameter, as a share of the largest curvature of the
// cost: a knot no reading informs (the toe of a coarse grid) has next to no
// curvature of its own, and damping in proportion to it let one step throw that
// knot far off, where the order penalty left the curve stranded flat.
constexpr double kLeastDampingShare = 1e-3;

struct Problem {
    const std::vector<Patch>& patches;
    Vec3 white;
    std::vector<Vec3> measuredLab;
    double noiseCost = 0.0; // expected cost of the noise alone: sum of 3 sigma^2
    std::vector<double> labSigma;
};

// What the readings say about each knot of each curve: the sum over the CIELAB
// residuals of (derivative by the knot's log value / the reading's noise)^2.
using KnotInformation = std::array<std::vector<double>, 3>;

// The offset term q of `curve` (see kUninformedShare), from its knots that
// `information` informs in full.
double toeTerm(const ToneCurve& curve, const std::vector<double>& information)
{
    const std::vector<double>& x = ToneCurve::logKnots();
    std::vector<double> v = curve.logValues();
    v.push_back(0.0);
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

void setUniformBendWeights(Layout& layout, double weight)
{
    for (int ch = 0; ch < 3; ++ch) {
        layout.bendWeights[ch].assign(static_cast<std::size_t>(layout.curveParams - 1), weight);
        layout.expectedBends[ch].assign(static_cast<std::size_t>(layout.curveParams - 1), 0.0);
    }
}

// Strong smoothing where the first pass saw the curve nearly straight in log-log
// (wiggles the noise made), released where it bends clearly (a real kink or the
// toe of a curve with an offset) as far as the readings inform that knot: where
// few readings lie (patch sets without ramps) the first pass's bends are noise. Per unit of log drive, so the closely spaced
// knots near white are held as firmly as the wide ones near black.
// Additive model: scaled by the cube root of the light there, as the noise is in
// CIELAB, in as far as readings inform the knot (a grid or a space-filling set has
// none near black, and there the curve is held as firmly as anywhere): near black
// the readings are precise and the curve may follow them --
// as far as the readings' own noise floor says they are precise: a coarser
// floor holds the curve in proportion to the CIELAB noise it adds there.
// With crosstalk: no such freedom near black (the toe would trade against the
// shares), and above half drive the curves are held smooth whatever the first
// pass saw, for the bends it saw there are the saturation of the mixed drive,
// which the crosstalk's cut already models; the greys near white then vouch for
// the white as well as its own readings do.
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

// Residuals (CIELAB of each patch, then the curves' bend and order penalties)
// and, when `jacobian` is given, their derivatives by every parameter.
Eigen::VectorXd residuals(const Eigen::VectorXd& p, const Layout& layout, const Problem& problem,
                          Eigen::MatrixXd* jacobian)
{
    const DisplayModel m = unpack(p, layout);
    const int n = static_cast<int>(problem.patches.size());
    const int K = layout.curveParams;
    const int smooth = 3 * (K - 1);
    const int order = 3 * K;
    Eigen::VectorXd r(3 * n + smooth + order);
    if (jacobian)
        jacobian->setZero(r.size(), layout.size());
    for (int i = 0; i < n; ++i) {
        const Vec3 drive = (1.0 / 255.0) * problem.patches[i].rgb;
        Vec3 mixed = drive;
        bool cut[3] = {false, false, false};
        if (m.interacting) {
            mixed = drive + m.crosstalk * drive;
            for (int c = 0; c < 3; ++c) {
                cut[c] = mixed[c] <= 0.0 || mixed[c] >= 1.0;
                mixed[c] = std::clamp(mixed[c], 0.0, 1.0);
            }
        }
        ToneCurve::Point pt[3];
        Vec3 light;
        for (int c = 0; c < 3; ++c) {
            pt[c] = m.curves[c].evaluate(mixed[c]);
            light[c] = pt[c].value;
        }
        Mat3 dLab;
        const Vec3 lab = labWithJacobian(m.xyzOfLinear(light), problem.white, dLab);
        for (int c = 0; c < 3; ++c)
            r[3 * i + c] = lab[c] - problem.measuredLab[i][c];
        if (!jacobian)
            continue;
        Eigen::MatrixXd& J = *jacobian;
        // XYZ per unit of each channel's light.
        Mat3 dXyz = m.primaries;
        if (m.lightProducts)
            for (int q = 0; q < 3; ++q) {
                const int a = kProductPairs[q][0], b = kProductPairs[q][1];
                for (int row = 0; row < 3; ++row) {
                    dXyz[row][a] += m.products[q][row] * light[b];
                    dXyz[row][b] += m.products[q][row] * light[a];
                }
            }
        Mat3 dLabByLight{};
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    dLabByLight[row][c] += dLab[row][k] * dXyz[k][c];
        for (int row = 0; row < 3; ++row) {
            const int ri = 3 * i + row;
            for (int k = 0; k < 3; ++k) {
                J(ri, k) = dLab[row][k];
                for (int c = 0; c < 3; ++c)
                    J(ri, 3 + 3 * k + c) = dLab[row][k] * light[c];
            }
            for (int c = 0; c < 3; ++c)
                for (int g = 0; g < pt[c].count; ++g)
                    J(ri, layout.curveStart() + c * K + pt[c].first + g) = dLabByLight[row][c] * pt[c].gradient[g];
            if (m.interacting) {
                int col = layout.interactionStart();
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        if (a == b)
                            continue;
                        if (!cut[a])
                            J(ri, col) = dLabByLight[row][a] * pt[a].slope * drive[b];
                        ++col;
                    }
            }
            if (m.lightProducts)
                for (int q = 0; q < 3; ++q) {
                    const double both = light[kProductPairs[q][0]] * light[kProductPairs[q][1]];
                    for (int k = 0; k < 3; ++k)
                        J(ri, layout.productStart() + 3 * q + k) = dLab[row][k] * both;
                }
        }
    }
    const std::vector<double>& x = ToneCurve::logKnots();
    int row = 3 * n;
    for (int ch = 0; ch < 3; ++ch) {
        const std::vector<double> b = bends(m.curves[ch]);
        const int base = layout.curveStart() + ch * K;
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double w = layout.bendWeights[ch][k];
            r[row] = w * (b[k] - layout.expectedBends[ch][k]);
            if (jacobian) {
                // Bend at inner knot k + 1: slopes of the segments either side.
                const int j = static_cast<int>(k) + 1;
                const double left = x[j] - x[j - 1], right = x[j + 1] - x[j];
                (*jacobian)(row, base + j - 1) += w / left;
                (*jacobian)(row, base + j) += -w / right - w / left;
                if (j + 1 < K)
                    (*jacobian)(row, base + j + 1) += w / right;
            }
            ++row;
        }
    }
    // A tone curve never falls as the drive rises. With crosstalk it must rise by a
    // little at least: undoing the crosstalk follows the curves' slopes, and a flat
    // stretch left it stranded far from the answer (and the calibration curves with it).
    const double minRise = layout.interacting ? kMinRise : 0.0;
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> v = m.curves[ch].logValues();
        v.push_back(0.0);
        const int base = layout.curveStart() + ch * K;
        for (int k = 0; k + 1 < static_cast<int>(v.size()); ++k) {
            const double shortfall = minRise * (x[k + 1] - x[k]) - (v[k + 1] - v[k]);
            r[row] = kFlatPenalty * std::max(0.0, shortfall);
            if (jacobian && shortfall > 0.0) {
                (*jacobian)(row, base + k) += kFlatPenalty;
                if (k + 1 < K)
                    (*jacobian)(row, base + k + 1) -= kFlatPenalty;
            }
            ++row;
        }
    }
    return r;
}

KnotInformation knotInformation(const Eigen::VectorXd& p, const Layout& layout, const Problem& problem)
{
    Eigen::MatrixXd jacobian;
    residuals(p, layout, problem, &jacobian);
    KnotInformation out;
    for (int ch = 0; ch < 3; ++ch) {
        out[ch].assign(static_cast<std::size_t>(layout.curveParams), 0.0);
        for (int k = 0; k < layout.curveParams; ++k) {
            const int col = layout.curveStart() + ch * layout.curveParams + k;
            for (std::size_t i = 0; i < problem.patches.size(); ++i)
                for (int row = 0; row < 3; ++row) {
                    const double d = jacobian(static_cast<int>(3 * i) + row, col) / problem.labSigma[i];
                    out[ch][k] += d * d;
                }
        }
    }
    return out;
}

// Levenberg-Marquardt with the analytic Jacobian; it stops once a step gains
// less than a small share of what the noise alone costs, a gain no reading could
// tell from chance.
Eigen::VectorXd levenbergMarquardt(Eigen::VectorXd p, const Layout& layout, const Problem& problem)
{
    Eigen::MatrixXd jacobian;
    Eigen::VectorXd r = residuals(p, layout, problem, &jacobian);
    double cost = r.squaredNorm();
    double lambda = 1e-3;
    const double negligible = kNegligibleGain * std::max(problem.noiseCost, 1e-12);
    for (int step = 0; step < kMaxSteps; ++step) {
        const Eigen::MatrixXd jtj = jacobian.transpose() * jacobian;
        const Eigen::VectorXd jtr = jacobian.transpose() * r;
        const double leastDamping = std::max(kLeastDampingShare * jtj.diagonal().maxCoeff(), 1e-12);
        bool improved = false;
        double gain = 0.0;
        while (lambda < 1e10) {
            Eigen::MatrixXd a = jtj;
            for (int j = 0; j < a.rows(); ++j)
                a(j, j) += lambda * std::max(jtj(j, j), leastDamping);
            const Eigen::VectorXd candidate = p + a.ldlt().solve(-jtr);
            const Eigen::VectorXd rc = residuals(candidate, layout, problem, nullptr);
            const double c = rc.squaredNorm();
            if (std::isfinite(c) && c < cost) {
                gain = cost - c;
                p = candidate;
                cost = c;
                lambda = std::max(lambda / 3.0, 1e-12);
                improved = true;
                break;
            }
            lambda *= 4.0;
        }
        if (!improved || gain < negligible)
            break;
        r = residuals(p, layout, problem, &jacobian);
    }
    return p;
}

bool isSingleChannel(const Vec3& rgb, int channel)
{
    for (int c = 0; c < 3; ++c) {
        if ((c == channel) != (rgb[c] > 0.0))
            return false;
    }
    return true;
}

// Starting point: black from the black patches, primaries from the full
// single-channel patches (or a linear least-squares fit with gamma 2.2).
bool initialModel(const std::vector<Patch>& patches, DisplayModel& m)
{
    Vec3 black{};
    int blacks = 0;
    for (const Patch& p : patches) {
        if (p.rgb == Vec3{0, 0, 0}) {
            black = black + p.xyz;
            ++blacks;
        }
    }
    if (blacks > 0)
        black = (1.0 / blacks) * black;

    Eigen::MatrixXd a(patches.size(), 4);
    Eigen::MatrixXd b(patches.size(), 3);
    for (std::size_t i = 0; i < patches.size(); ++i) {
        a(i, 0) = 1.0;
        for (int c = 0; c < 3; ++c) {
            a(i, c + 1) = std::pow(patches[i].rgb[c] / 255.0, 2.2);
            b(i, c) = patches[i].xyz[c];
        }
    }
    const Eigen::MatrixXd x = a.colPivHouseholderQr().solve(b);
    if (!x.allFinite())
        return false;
    for (int r = 0; r < 3; ++r) {
        if (blacks == 0)
            black[r] = std::max(0.0, x(0, r));
        for (int c = 0; c < 3; ++c)
            m.primaries[r][c] = x(c + 1, r);
    }
    for (int c = 0; c < 3; ++c) {
        Vec3 full{};
        int count = 0;
        for (const Patch& p : patches) {
            if (isSingleChannel(p.rgb, c) && p.rgb[c] == 255.0) {
                full = full + p.xyz;
                ++count;
            }
        }
        if (count > 0) {
            const Vec3 column = (1.0 / count) * full - black;
            for (int r = 0; r < 3; ++r)
                m.primaries[r][c] = column[r];
        }
    }
    m.black = black;
    return colour::inverse(m.primaries).has_value();
}

FitResult evaluate(const DisplayModel& m, const Problem& problem)
{
    FitResult result;
    result.model = m;
    double sum = 0.0, misfit = 0.0;
    for (std::size_t i = 0; i < problem.patches.size(); ++i) {
        const Vec3 predicted = colour::xyzToLab(m.xyz((1.0 / 255.0) * problem.patches[i].rgb), problem.white);
        const Vec3& measured = problem.measuredLab[i];
        result.errors.push_back(colour::deltaE2000(predicted, measured));
        const Vec3 d = predicted - measured;
        const double squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        sum += squared;
        misfit += squared / (3.0 * problem.labSigma[i] * problem.labSigma[i]);
    }
    const double n = static_cast<double>(std::max<std::size_t>(problem.patches.size(), 1));
    result.rms = std::sqrt(sum / n);
    result.misfit = misfit / n;
    return result;
}

int multiChannelPatches(const std::vector<Patch>& patches)
{
    return static_cast<int>(std::count_if(patches.begin(), patches.end(), [](const Patch& p) {
        return (p.rgb[0] > 0) + (p.rgb[1] > 0) + (p.rgb[2] > 0) >= 2;
    }));
}

// Whether `candidate` (with `added` more parameters) explains clearly more than `current`.
bool clearlyBetter(const FitResult& candidate, const FitResult& current, int added, std::size_t patches)
{
    const double residuals = 3.0 * static_cast<double>(patches);
    const double gain = (current.misfit - candidate.misfit) * residuals;
    return gain > kClearShare * current.misfit * residuals && gain > kPerParameter * added;
}

// Where the chosen model still leaves clearly more than the noise: a residual
// correction, at the bandwidth that best predicts each reading from the others,
// kept only when it predicts them clearly better than the model alone.
void correctWhatRemains(FitResult& best, const Problem& problem, const ReadingNoise& noise)
{
    const double floor = kCorrectionFloor * noise.absolute;
    const std::size_t n = problem.patches.size();
    std::vector<Vec3> drives, predicted, measured, sigma;
    for (const Patch& p : problem.patches) {
        drives.push_back((1.0 / 255.0) * p.rgb);
        predicted.push_back(best.model.xyz(drives.back()));
        measured.push_back(p.xyz);
        sigma.push_back(noise.sigma(p.xyz));
    }
    double bestMisfit = best.misfit;
    std::shared_ptr<const ResidualCorrection> chosen;
    for (double bandwidth : kCorrectionBandwidths) {
        auto correction = std::make_shared<const ResidualCorrection>(drives, predicted, measured, sigma, floor,
                                                                     kCorrectionPrior, bandwidth);
        double misfit = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 lab = colour::xyzToLab(correction->applyLeavingOut(i, predicted[i]), problem.white);
            const Vec3 d = lab - problem.measuredLab[i];
            misfit += (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / (3.0 * problem.labSigma[i] * problem.labSigma[i]);
        }
        misfit /= static_cast<double>(n);
        if (misfit < bestMisfit) {
            bestMisfit = misfit;
            chosen = std::move(correction);
        }
    }
    if (!chosen || bestMisfit > (1.0 - kCorrectionGain) * best.misfit)
        return;
    DisplayModel corrected = best.model;
    corrected.correction = std::move(chosen);
    best = evaluate(corrected, problem);
}

} // namespace

bool fitDisplayModel(const std::vector<Patch>& patches, const Vec3& white, FitResult& result)
{
    DisplayModel start;
    if (patches.size() < 8 || !initialModel(patches, start))
        return false;

    Problem problem{patches, white, {}, 0.0, {}};
    const ReadingNoise noise = estimateNoise(patches, white);
    for (const Patch& p : patches) {
        problem.measuredLab.push_back(colour::xyzToLab(p.xyz, white));
        problem.labSigma.push_back(std::max(noise.labSigma(p.xyz, white), 1e-6));
        problem.noiseCost += 3.0 * problem.labSigma.back() * problem.labSigma.back();
    }

    Layout additive;
    setUniformBendWeights(additive, kWeakBendWeight);
    const Eigen::VectorXd weak = levenbergMarquardt(pack(start, additive), additive, problem);
    const DisplayModel weakModel = unpack(weak, additive);
    const KnotInformation information = knotInformation(weak, additive, problem);
    setAdaptiveBendWeights(additive, weakModel, noise, white, information);
    const Eigen::VectorXd p = levenbergMarquardt(weak, additive, problem);
    FitResult best = evaluate(unpack(p, additive), problem);
    // What the model leaves is more than the noise, or the noise is a guess
    // (without repeats or ramps the misfit is no verdict).
    auto leavesMore = [&noise](const FitResult& fit) { return fit.misfit > kDescribed || !noise.measured; };
    // A richer model only where the additive one leaves more and the data can
    // carry it; kept only when it explains a clear part of what the additive
    // model leaves.
    if (leavesMore(best) && multiChannelPatches(patches) >= 20) {
        const FitResult additiveFit = best;
        // Light lost or gained where two channels' light meets.
        Layout products = additive;
        products.lightProducts = true;
        DisplayModel seeded = additiveFit.model;
        seeded.lightProducts = true;
        FitResult withProducts =
            evaluate(unpack(levenbergMarquardt(pack(seeded, products), products, problem), products), problem);
        if (clearlyBetter(withProducts, best, 9, patches.size()))
            best = std::move(withProducts);

        // Crosstalk of the drive signals, from two starts (none, and a little
        // everywhere): the clipped drive makes the cost uneven enough to hold a
        // single start in a dip.
        Layout interacting = additive;
        interacting.interacting = true;
        setAdaptiveBendWeights(interacting, weakModel, noise, white, information);
        FitResult withInteraction;
        withInteraction.misfit = std::numeric_limits<double>::infinity();
        for (double share : {0.0, 0.02}) {
            DisplayModel crossSeeded = additiveFit.model;
            crossSeeded.interacting = true;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    crossSeeded.crosstalk[r][c] = r == c ? 0.0 : share;
            FitResult candidate = evaluate(
                unpack(levenbergMarquardt(pack(crossSeeded, interacting), interacting, problem), interacting), problem);
            if (candidate.misfit < withInteraction.misfit)
                withInteraction = std::move(candidate);
        }
        if (clearlyBetter(withInteraction, best, 6, patches.size()))
            best = std::move(withInteraction);
    }
    if (leavesMore(best))
        correctWhatRemains(best, problem, noise);
    if (!colour::inverse(best.model.primaries) || !std::isfinite(best.rms))
        return false;
    best.noise = noise;
    result = std::move(best);
    return true;
}

} // namespace vireon::build
