#include "build/noise_estimate.h"

#include "build/display_model.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vireon::build {
namespace {

// When the readings hold neither repeats nor ramps: a colorimeter's usual scatter.
constexpr double kDefaultRelative = 0.003;
constexpr double kDefaultAbsoluteShare = 2e-5; // of the white's luminance
// ... worth this many degrees of freedom as a prior to what the readings show.
constexpr double kUsualNoiseDof = 4.0;
// The degrees of freedom of scatter an estimate needs before a fit is judged
// against it: the engine's first round holds some 60, a 6-level grid's ramps 24.
constexpr double kTellingDof = 40.0;
// No instrument reads better than this: relative, and the floor as a share of white.
constexpr double kLeastRelative = 2e-4;
constexpr double kLeastAbsoluteShare = 1e-6;

// One look at the scatter: `variance` per component, expected to be
// floorWeight * floor^2 + level2 * relative^2 (both: what the readings it comes
// from contribute, each by its share), worth `dof` degrees of freedom.
struct Observation {
    double level2 = 0.0, variance = 0.0, dof = 0.0, floorWeight = 1.0;
};

bool singleChannel(const Vec3& rgb, int& channel)
{
    int on = 0;
    for (int c = 0; c < 3; ++c)
        if (rgb[c] > 0.0) {
            channel = c;
            ++on;
        }
    return on == 1;
}

double meanSquare(const Vec3& v)
{
    return (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / 3.0;
}

// The floor and the relative part that make the observed scatter most likely:
// each observation's variance is a scaled chi-square around its expected value,
// so the likelihood's equations are a least-squares fit of the variances
// weighted by dof / expected^2, solved again with the new expectations until
// they settle (each pass goes half way, in proportion, from the last: a part the
// fit sets near zero would otherwise weigh its own readings without bound and
// swing back). Neither part goes below its least value.
void fitNoise(const std::vector<Observation>& obs, double leastAbs2, double leastRel2, double& abs2, double& rel2)
{
    for (int pass = 0; pass < 60; ++pass) {
        double ff = 0, fl = 0, ll = 0, fv = 0, lv = 0;
        for (const Observation& o : obs) {
            const double expected = abs2 * o.floorWeight + rel2 * o.level2;
            const double w = o.dof / (expected * expected);
            ff += w * o.floorWeight * o.floorWeight;
            fl += w * o.floorWeight * o.level2;
            ll += w * o.level2 * o.level2;
            fv += w * o.floorWeight * o.variance;
            lv += w * o.level2 * o.variance;
        }
        const double det = ff * ll - fl * fl;
        double a = (fv * ll - lv * fl) / det, b = (lv * ff - fv * fl) / det;
        if (!(det > 0.0) || a < leastAbs2) {
            a = leastAbs2;
            b = std::max(leastRel2, (lv - a * fl) / ll);
        } else if (b < leastRel2) {
            b = leastRel2;
            a = std::max(leastAbs2, (fv - b * fl) / ff);
        }
        a = std::sqrt(a * abs2);
        b = std::sqrt(b * rel2);
        const bool settled = std::fabs(a - abs2) <= 1e-4 * abs2 && std::fabs(b - rel2) <= 1e-4 * rel2;
        abs2 = a;
        rel2 = b;
        if (settled)
            break;
    }
}

double labSlope(double t)
{
    constexpr double kLimit = (24.0 / 116.0) * (24.0 / 116.0) * (24.0 / 116.0);
    return t > kLimit ? 1.0 / (3.0 * std::cbrt(t * t)) : 841.0 / 108.0;
}

double labF(double t)
{
    constexpr double kLimit = (24.0 / 116.0) * (24.0 / 116.0) * (24.0 / 116.0);
    return t > kLimit ? std::cbrt(t) : 841.0 / 108.0 * t + 16.0 / 116.0;
}

} // namespace

Vec3 labWithJacobian(const Vec3& xyz, const Vec3& white, Mat3& jacobian)
{
    const double fx = labF(xyz[0] / white[0]), fy = labF(xyz[1] / white[1]), fz = labF(xyz[2] / white[2]);
    const double dx = labSlope(xyz[0] / white[0]) / white[0], dy = labSlope(xyz[1] / white[1]) / white[1],
                 dz = labSlope(xyz[2] / white[2]) / white[2];
    jacobian = Mat3{{{0.0, 116.0 * dy, 0.0}, {500.0 * dx, -500.0 * dy, 0.0}, {0.0, 200.0 * dy, -200.0 * dz}}};
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Vec3 ReadingNoise::sigma(const Vec3& xyz) const
{
    Vec3 s;
    for (int c = 0; c < 3; ++c)
        s[c] = std::sqrt(relative * relative * xyz[c] * xyz[c] + absolute * absolute);
    return s;
}

double ReadingNoise::labSigma(const Vec3& xyz, const Vec3& white) const
{
    Mat3 j;
    labWithJacobian(xyz, white, j);
    const Vec3 s = sigma(xyz);
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            sum += j[r][c] * j[r][c] * s[c] * s[c];
    return std::sqrt(sum / 3.0);
}

ReadingNoise estimateNoise(const std::vector<Patch>& patches, const Vec3& white)
{
    std::vector<Observation> obs;
    // Repeats: the scatter of each group of readings of one patch.
    std::map<std::array<double, 3>, std::vector<Vec3>> groups;
    for (const Patch& p : patches)
        groups[p.rgb].push_back(p.xyz);
    Vec3 black{};
    double blackCount = 1.0;
    for (const auto& [rgb, readings] : groups) {
        const double n = static_cast<double>(readings.size());
        Vec3 mean{};
        for (const Vec3& r : readings)
            mean = mean + (1.0 / n) * r;
        if (rgb == Vec3{0, 0, 0}) {
            black = mean;
            blackCount = n;
        }
        if (readings.size() < 2)
            continue;
        double ss = 0.0;
        for (const Vec3& r : readings) {
            const Vec3 d = r - mean;
            ss += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
        obs.push_back({meanSquare(mean), ss / (3.0 * (n - 1.0)), 3.0 * (n - 1.0)});
    }
    // Single-channel readings: what leaves the primary's direction is noise in
    // two of the three dimensions. The direction is the sum of the channel's
    // readings above black, so that no single reading's noise sets it; what a
    // reading strays by then carries its own noise, a share (its part of that sum)
    // of every other reading's, and black's.
    for (int c = 0; c < 3; ++c) {
        std::vector<Vec3> ramp;
        for (const Patch& p : patches) {
            int channel = 0;
            if (singleChannel(p.rgb, channel) && channel == c)
                ramp.push_back(p.xyz);
        }
        const double n = static_cast<double>(ramp.size());
        Vec3 sum{};
        for (const Vec3& xyz : ramp)
            sum = sum + (xyz - black);
        const double length2 = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
        if (ramp.size() < 2 || !(length2 > 0.0))
            continue;
        // Half the variance a reading of `xyz` has across the direction, per
        // unit of relative variance.
        auto across = [&sum, length2](const Vec3& xyz) {
            double out = 0.0;
            for (int k = 0; k < 3; ++k)
                out += (1.0 - sum[k] * sum[k] / length2) * xyz[k] * xyz[k];
            return out / 2.0;
        };
        double acrossAll = 0.0;
        for (const Vec3& xyz : ramp)
            acrossAll += across(xyz);
        for (const Vec3& xyz : ramp) {
            const Vec3 v = xyz - black;
            const double share = (v[0] * sum[0] + v[1] * sum[1] + v[2] * sum[2]) / length2;
            const Vec3 off = v - share * sum;
            const double own = (1.0 - share) * (1.0 - share),
                         fromBlack = (1.0 - n * share) * (1.0 - n * share) / blackCount;
            obs.push_back({own * across(xyz) + share * share * (acrossAll - across(xyz)) + fromBlack * across(black),
                           (off[0] * off[0] + off[1] * off[1] + off[2] * off[2]) / 2.0, 2.0 - 2.0 / n,
                           own + share * share * (n - 1.0) + fromBlack});
        }
    }
    ReadingNoise noise;
    noise.relative = kDefaultRelative;
    noise.absolute = kDefaultAbsoluteShare * white[1];
    if (obs.size() < 4)
        return noise;
    double dof = 0.0;
    for (const Observation& o : obs)
        dof += o.dof;
    // What a colorimeter usually shows, worth a few degrees of freedom: a set
    // that tells little of its noise (a coarse grid's few ramp steps) is held
    // near it, one with repeats is not.
    obs.push_back({1.0, noise.relative * noise.relative, kUsualNoiseDof, 0.0});
    obs.push_back({0.0, noise.absolute * noise.absolute, kUsualNoiseDof, 1.0});
    double abs2 = noise.absolute * noise.absolute, rel2 = noise.relative * noise.relative;
    fitNoise(obs, std::pow(kLeastAbsoluteShare * white[1], 2), kLeastRelative * kLeastRelative, abs2, rel2);
    noise.absolute = std::sqrt(abs2);
    noise.relative = std::sqrt(rel2);
    noise.measured = dof >= kTellingDof;
    return noise;
}

} // namespace vireon::build
