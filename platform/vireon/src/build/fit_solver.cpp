#include "build/fit_solver.h"

#include <eigen3/Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace vireon::build {
namespace {

// The least log-log slope of a tone curve between knots with crosstalk (a curve
// with a raised black starts at about 0.7), and the residual per unit of log light
// a curve falls short of its least rise by.
constexpr double kMinRise = 0.1;
constexpr double kFlatPenalty = 100.0;

// The fit stops when a step gains less than this share of the cost the noise
// alone makes, or after this many steps.
constexpr double kNegligibleGain = 1e-7;
constexpr int kMaxSteps = 100;
// The least damping of a parameter, as a share of the largest curvature of the
// cost: a knot no reading informs (the toe of a coarse grid) has next to no
// curvature of its own, and damping in proportion to it let one step throw that
// knot far off, where the order penalty left the curve stranded flat.
constexpr double kLeastDampingShare = 1e-3;

} // namespace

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
        const std::vector<double>& v = m.curves[ch].logValuesAtKnots();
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

} // namespace vireon::build
