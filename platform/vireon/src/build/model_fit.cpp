#include "build/model_fit.h"

#include "build/fit_solver.h"

#include <eigen3/Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireon::build {
namespace {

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
