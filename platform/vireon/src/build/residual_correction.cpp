#include "build/residual_correction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireon::build {

using colour::operator+;
using colour::operator-;
using colour::operator*;

namespace {

// Readings farther than this many bandwidths do not count.
constexpr double kReach = 4.0;

} // namespace

ResidualCorrection::ResidualCorrection(std::vector<Vec3> drives, const std::vector<Vec3>& predicted,
                                       const std::vector<Vec3>& measured, const std::vector<Vec3>& noise, double floor,
                                       double prior, double bandwidth)
    : drives_(std::move(drives))
    , floor_(floor)
    , priorPrecision_(1.0 / (prior * prior))
    , bandwidth_(bandwidth)
{
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        Vec3 share, precision;
        for (int c = 0; c < 3; ++c) {
            const double scale = std::fabs(predicted[i][c]) + floor_;
            share[c] = (measured[i][c] - predicted[i][c]) / scale;
            const double sigma = noise[i][c] / scale;
            precision[c] = 1.0 / std::max(sigma * sigma, 1e-12);
        }
        shares_.push_back(share);
        precisions_.push_back(precision);
    }
}

Vec3 ResidualCorrection::average(const Vec3& drive, std::size_t skip) const
{
    const double scale = 1.0 / (2.0 * bandwidth_ * bandwidth_);
    const double reach = kReach * kReach * bandwidth_ * bandwidth_;
    Vec3 weights{priorPrecision_, priorPrecision_, priorPrecision_};
    Vec3 sum{};
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (i == skip)
            continue;
        const Vec3 d = drives_[i] - drive;
        const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (d2 > reach)
            continue;
        const double w = std::exp(-d2 * scale);
        for (int c = 0; c < 3; ++c) {
            weights[c] += w * precisions_[i][c];
            sum[c] += w * precisions_[i][c] * shares_[i][c];
        }
    }
    return {sum[0] / weights[0], sum[1] / weights[1], sum[2] / weights[2]};
}

Vec3 ResidualCorrection::apply(const Vec3& drive, const Vec3& predicted) const
{
    if (empty())
        return predicted;
    const Vec3 share = average(drive, std::numeric_limits<std::size_t>::max());
    Vec3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = predicted[c] + share[c] * (std::fabs(predicted[c]) + floor_);
    return out;
}

Vec3 ResidualCorrection::applyLeavingOut(std::size_t i, const Vec3& predicted) const
{
    const Vec3 share = average(drives_[i], i);
    Vec3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = predicted[c] + share[c] * (std::fabs(predicted[c]) + floor_);
    return out;
}

} // namespace vireon::build
