#include "build/display_model.h"

#include <eigen3/Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vireon::build {
namespace {

// Parameter vector layout: black (3), primaries (9, row-major), curve log
// values (3 x knots-1), crosstalk (6 off-diagonal shares, only when fitted).
struct Layout {
    int curveParams = static_cast<int>(ToneCurve::defaultKnots().size()) - 1;
    bool interacting = false;
    // Weight of the bend penalty at each inner knot of each curve.
    std::array<std::vector<double>, 3> bendWeights;
    int curveStart() const { return 12; }
    int interactionStart() const { return 12 + 3 * curveParams; }
    int size() const { return interactionStart() + (interacting ? 6 : 0); }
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
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < layout.curveParams; ++k)
            m.curves[ch].logValues()[k] = p[layout.curveStart() + ch * layout.curveParams + k];
    m.interacting = layout.interacting;
    if (layout.interacting) {
        int k = layout.interactionStart();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c)
                    m.crosstalk[r][c] = p[k++];
    }
    return m;
}

const std::vector<double>& logKnots()
{
    static const std::vector<double> logs = [] {
        std::vector<double> l;
        for (double x : ToneCurve::defaultKnots())
            l.push_back(std::log(x));
        return l;
    }();
    return logs;
}

// How much a curve bends at each inner knot: the change of its log-log slope
// (0 everywhere for a pure power law).
std::vector<double> bends(const ToneCurve& curve)
{
    const std::vector<double>& x = logKnots();
    std::vector<double> v = curve.logValues();
    v.push_back(0.0);
    std::vector<double> out;
    for (std::size_t k = 1; k + 1 < v.size(); ++k)
        out.push_back((v[k + 1] - v[k]) / (x[k + 1] - x[k]) - (v[k] - v[k - 1]) / (x[k] - x[k - 1]));
    return out;
}

// Weak smoothing everywhere: the first pass, which shows where the curves truly bend.
constexpr double kWeakBendWeight = 0.02;
// The second pass: the penalty on a bend the noise made, and the bend (change of
// log-log slope) above which a bend counts as real and is let through.
constexpr double kStrongBendWeight = 10.0;
constexpr double kRealBend = 0.2;
// With crosstalk: the drive above which the curves are held smooth.
constexpr double kHeldAbove = 0.5;

// The least log-log slope of a tone curve between knots with crosstalk (a curve
// with a raised black starts at about 0.7), and the residual per unit of log light
// a curve falls short of its least rise by.
constexpr double kMinRise = 0.1;
constexpr double kFlatPenalty = 100.0;

void setUniformBendWeights(Layout& layout, double weight)
{
    for (auto& w : layout.bendWeights)
        w.assign(static_cast<std::size_t>(layout.curveParams - 1), weight);
}

// Strong smoothing where the first pass saw the curve nearly straight in log-log
// (wiggles the noise made), released where it bends clearly (a real kink or the
// toe of a curve with an offset). Per unit of log drive, so the closely spaced
// knots near white are held as firmly as the wide ones near black.
// Additive model: scaled by the cube root of the light there, as the noise is in
// CIELAB: near black the readings are precise and the curve may follow them.
// With crosstalk: no such freedom near black (the toe would trade against the
// shares), and above half drive the curves are held smooth whatever the first
// pass saw, for the bends it saw there are the saturation of the mixed drive,
// which the crosstalk's cut already models; the greys near white then vouch for
// the white as well as its own readings do.
void setAdaptiveBendWeights(Layout& layout, const DisplayModel& weakFit)
{
    const std::vector<double>& x = logKnots();
    for (int ch = 0; ch < 3; ++ch) {
        const std::vector<double> b = bends(weakFit.curves[ch]);
        layout.bendWeights[ch].resize(b.size());
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double drive = std::exp(x[k + 1]);
            const double release = 1.0 + (b[k] / kRealBend) * (b[k] / kRealBend);
            double weight = kStrongBendWeight * std::cbrt(weakFit.curves[ch](drive)) / release;
            if (layout.interacting)
                weight = drive > kHeldAbove ? 2.0 * kStrongBendWeight : 0.5 * kStrongBendWeight / release;
            layout.bendWeights[ch][k] = weight / std::sqrt(0.5 * (x[k + 2] - x[k]));
        }
    }
}

Eigen::VectorXd residuals(const Eigen::VectorXd& p, const Layout& layout, const std::vector<Patch>& patches,
                          const Vec3& white)
{
    const DisplayModel m = unpack(p, layout);
    const int n = static_cast<int>(patches.size());
    const int smooth = 3 * (layout.curveParams - 1);
    const int order = 3 * layout.curveParams;
    Eigen::VectorXd r(3 * n + smooth + order);
    for (int i = 0; i < n; ++i) {
        const Vec3 drive = (1.0 / 255.0) * patches[i].rgb;
        const Vec3 predicted = colour::xyzToLab(m.xyz(drive), white);
        const Vec3 measured = colour::xyzToLab(patches[i].xyz, white);
        for (int c = 0; c < 3; ++c)
            r[3 * i + c] = predicted[c] - measured[c];
    }
    int row = 3 * n;
    for (int ch = 0; ch < 3; ++ch) {
        const std::vector<double> b = bends(m.curves[ch]);
        for (std::size_t k = 0; k < b.size(); ++k)
            r[row++] = layout.bendWeights[ch][k] * b[k];
    }
    // A tone curve never falls as the drive rises. With crosstalk it must rise by a
    // little at least: undoing the crosstalk follows the curves' slopes, and a flat
    // stretch left it stranded far from the answer (and the calibration curves with it).
    const std::vector<double>& x = logKnots();
    const double minRise = layout.interacting ? kMinRise : 0.0;
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> v = m.curves[ch].logValues();
        v.push_back(0.0);
        for (std::size_t k = 0; k + 1 < v.size(); ++k)
            r[row++] = kFlatPenalty * std::max(0.0, minRise * (x[k + 1] - x[k]) - (v[k + 1] - v[k]));
    }
    return r;
}

// Levenberg-Marquardt with a forward-difference Jacobian.
Eigen::VectorXd levenbergMarquardt(Eigen::VectorXd p, const Layout& layout, const std::vector<Patch>& patches,
                                   const Vec3& white)
{
    Eigen::VectorXd r = residuals(p, layout, patches, white);
    double cost = r.squaredNorm();
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 200; ++iteration) {
        Eigen::MatrixXd jacobian(r.size(), p.size());
        for (int j = 0; j < p.size(); ++j) {
            const double h = 1e-6 * std::max(1.0, std::fabs(p[j]));
            Eigen::VectorXd q = p;
            q[j] += h;
            jacobian.col(j) = (residuals(q, layout, patches, white) - r) / h;
        }
        const Eigen::MatrixXd jtj = jacobian.transpose() * jacobian;
        const Eigen::VectorXd jtr = jacobian.transpose() * r;
        bool improved = false;
        while (lambda < 1e10) {
            Eigen::MatrixXd a = jtj;
            for (int j = 0; j < a.rows(); ++j)
                a(j, j) += lambda * std::max(jtj(j, j), 1e-12);
            const Eigen::VectorXd step = a.ldlt().solve(-jtr);
            const Eigen::VectorXd candidate = p + step;
            const Eigen::VectorXd rc = residuals(candidate, layout, patches, white);
            const double c = rc.squaredNorm();
            if (std::isfinite(c) && c < cost) {
                const double gain = cost - c;
                p = candidate;
                r = rc;
                cost = c;
                lambda = std::max(lambda / 3.0, 1e-12);
                improved = true;
                if (gain < 1e-10 * (1.0 + cost))
                    return p;
                break;
            }
            lambda *= 4.0;
        }
        if (!improved)
            break;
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

FitResult evaluate(const DisplayModel& m, const std::vector<Patch>& patches, const Vec3& white)
{
    FitResult result;
    result.model = m;
    double sum = 0.0;
    for (const Patch& p : patches) {
        const Vec3 predicted = colour::xyzToLab(m.xyz((1.0 / 255.0) * p.rgb), white);
        const Vec3 measured = colour::xyzToLab(p.xyz, white);
        result.errors.push_back(colour::deltaE2000(predicted, measured));
        const Vec3 d = predicted - measured;
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    result.rms = std::sqrt(sum / std::max<std::size_t>(patches.size(), 1));
    return result;
}

int multiChannelPatches(const std::vector<Patch>& patches)
{
    return static_cast<int>(std::count_if(patches.begin(), patches.end(), [](const Patch& p) {
        return (p.rgb[0] > 0) + (p.rgb[1] > 0) + (p.rgb[2] > 0) >= 2;
    }));
}

} // namespace

Vec3 DisplayModel::linear(const Vec3& drive) const
{
    const Vec3 d = effectiveDrive(drive);
    return {curves[0](d[0]), curves[1](d[1]), curves[2](d[2])};
}

Vec3 DisplayModel::effectiveDrive(const Vec3& drive) const
{
    if (!interacting)
        return drive;
    Vec3 d = drive + crosstalk * drive;
    for (double& v : d)
        v = std::clamp(v, 0.0, 1.0);
    return d;
}

bool DisplayModel::driveFor(const Vec3& xyz, Vec3& drive) const
{
    const auto inv = colour::inverse(primaries);
    if (!inv)
        return false;
    const Vec3 l = *inv * (xyz - black);
    for (int c = 0; c < 3; ++c)
        drive[c] = curves[c].inverse(std::clamp(l[c], 0.0, 1.0));
    if (!interacting)
        return true;
    // Undo the crosstalk: Gauss-Newton on the drive, kept inside 0..1, on the
    // model without its cut at full drive (which would leave no slope to follow);
    // callers check the answer on the real model.
    auto unclipped = [this](const Vec3& d) {
        Vec3 e = d + crosstalk * d;
        Vec3 light;
        for (int c = 0; c < 3; ++c) {
            const double x = std::max(e[c], 0.0);
            light[c] = x <= 1.0 ? curves[c](x) : 1.0 + (x - 1.0) * (1.0 - curves[c](1.0 - 1e-4)) / 1e-4;
        }
        return xyzOfLinear(light);
    };
    for (int iteration = 0; iteration < 30; ++iteration) {
        const Vec3 residual = xyz - unclipped(drive);
        Mat3 jacobian{};
        for (int c = 0; c < 3; ++c) {
            Vec3 shifted = drive;
            const double h = drive[c] > 0.5 ? -1e-6 : 1e-6;
            shifted[c] += h;
            const Vec3 column = (1.0 / h) * (unclipped(shifted) - unclipped(drive));
            for (int r = 0; r < 3; ++r)
                jacobian[r][c] = column[r];
        }
        const auto jInv = colour::inverse(jacobian);
        if (!jInv)
            break;
        const Vec3 step = *jInv * residual;
        for (int c = 0; c < 3; ++c)
            drive[c] = std::clamp(drive[c] + step[c], 0.0, 1.0);
        if (std::fabs(step[0]) + std::fabs(step[1]) + std::fabs(step[2]) < 1e-12)
            break;
    }
    return true;
}

bool fitDisplayModel(const std::vector<Patch>& patches, const Vec3& white, FitResult& result)
{
    DisplayModel start;
    if (patches.size() < 8 || !initialModel(patches, start))
        return false;

    Layout additive;
    setUniformBendWeights(additive, kWeakBendWeight);
    const Eigen::VectorXd weak = levenbergMarquardt(pack(start, additive), additive, patches, white);
    setAdaptiveBendWeights(additive, unpack(weak, additive));
    const Eigen::VectorXd p = levenbergMarquardt(weak, additive, patches, white);
    FitResult best = evaluate(unpack(p, additive), patches, white);

    // Channel interaction only when the data can carry it and it explains a
    // clear part of what the additive model leaves.
    if (multiChannelPatches(patches) >= 20) {
        // Two starts (no crosstalk, and a little everywhere): the clipped
        // drive makes the cost uneven enough to hold a single start in a dip.
        Layout interacting = additive;
        interacting.interacting = true;
        setAdaptiveBendWeights(interacting, unpack(weak, additive));
        FitResult withInteraction;
        withInteraction.rms = std::numeric_limits<double>::infinity();
        for (double share : {0.0, 0.02}) {
            DisplayModel seeded = best.model;
            seeded.interacting = true;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    seeded.crosstalk[r][c] = r == c ? 0.0 : share;
            const Eigen::VectorXd q = levenbergMarquardt(pack(seeded, interacting), interacting, patches, white);
            FitResult candidate = evaluate(unpack(q, interacting), patches, white);
            if (candidate.rms < withInteraction.rms)
                withInteraction = std::move(candidate);
        }
        if (best.rms > 0.15 && withInteraction.rms < 0.7 * best.rms)
            best = withInteraction;
    }
    if (!colour::inverse(best.model.primaries) || !std::isfinite(best.rms))
        return false;
    result = std::move(best);
    return true;
}

} // namespace vireon::build
