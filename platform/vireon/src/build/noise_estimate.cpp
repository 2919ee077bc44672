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
// No instrument reads better than this: relative, and the floor as a share of white.
constexpr double kLeastRelative = 2e-4;
constexpr double kLeastAbsoluteShare = 1e-6;

// One look at the scatter: `variance` per component seen at a reading whose mean
// squared component is `level2`, worth `dof` degrees of freedom.
struct Observation {
    double level2 = 0.0, variance = 0.0, dof = 0.0;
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

// Splits the scatter into its floor and its relative part: the floor from the
// readings where it dominates (near black), the relative part from the others
// (bright repeats), each with the other's share taken off, until they settle.
void fitNoise(const std::vector<Observation>& obs, double& abs2, double& rel2)
{
    for (int pass = 0; pass < 6; ++pass) {
        double floorSum = 0, floorDof = 0, relSum = 0, relDof = 0;
        for (const Observation& o : obs) {
            if (rel2 * o.level2 <= abs2) {
                floorSum += o.dof * std::max(0.0, o.variance - rel2 * o.level2);
                floorDof += o.dof;
            } else {
                relSum += o.dof * std::max(0.0, o.variance - abs2) / o.level2;
                relDof += o.dof;
            }
        }
        if (floorDof > 0)
            abs2 = floorSum / floorDof;
        if (relDof > 0)
            rel2 = relSum / relDof;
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
    for (const auto& [rgb, readings] : groups) {
        const double n = static_cast<double>(readings.size());
        Vec3 mean{};
        for (const Vec3& r : readings)
            mean = mean + (1.0 / n) * r;
        if (rgb == Vec3{0, 0, 0})
            black = mean;
        if (readings.size() < 2)
            continue;
        double ss = 0.0;
        for (const Vec3& r : readings) {
            const Vec3 d = r - mean;
            ss += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
        obs.push_back({meanSquare(mean), ss / (3.0 * (n - 1.0)), 3.0 * (n - 1.0)});
    }
    // Single-channel readings: what leaves the primary's direction (taken from
    // the channel's brightest reading) is noise in two of the three dimensions.
    std::array<Vec3, 3> direction{};
    std::array<double, 3> brightest{};
    for (const Patch& p : patches) {
        int c = 0;
        if (singleChannel(p.rgb, c) && p.rgb[c] > brightest[c]) {
            brightest[c] = p.rgb[c];
            direction[c] = p.xyz - black;
        }
    }
    for (const Patch& p : patches) {
        int c = 0;
        if (!singleChannel(p.rgb, c) || p.rgb[c] >= brightest[c])
            continue;
        const Vec3& u = direction[c];
        const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        if (!(uu > 0.0))
            continue;
        const Vec3 v = p.xyz - black;
        const double along = (v[0] * u[0] + v[1] * u[1] + v[2] * u[2]) / uu;
        const Vec3 off = v - along * u;
        obs.push_back({meanSquare(p.xyz), (off[0] * off[0] + off[1] * off[1] + off[2] * off[2]) / 2.0, 2.0});
    }
    ReadingNoise noise;
    noise.relative = kDefaultRelative;
    noise.absolute = kDefaultAbsoluteShare * white[1];
    if (obs.size() < 4)
        return noise;
    double abs2 = noise.absolute * noise.absolute, rel2 = noise.relative * noise.relative;
    fitNoise(obs, abs2, rel2);
    noise.absolute = std::max(std::sqrt(abs2), kLeastAbsoluteShare * white[1]);
    noise.relative = std::max(std::sqrt(rel2), kLeastRelative);
    noise.measured = true;
    return noise;
}

} // namespace vireon::build
