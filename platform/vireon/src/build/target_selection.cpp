#include "build/target_selection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace vireon::build {
namespace {

// Device level of step k of n (0..n-1), denser toward black where the eye is keener.
double rampLevel(int k, int n)
{
    return std::round(255.0 * std::pow(static_cast<double>(k) / (n - 1), 1.5));
}

// Round two: the share of its patches that reread the calibrated white (at least
// the minimum), and the spacing of the greys (levels (k / n)^spacing, denser toward white).
constexpr double kWhiteShare = 0.36;
constexpr int kMinWhiteRepeats = 4;
constexpr double kGreySpacing = 0.7;
// A noise floor this much coarser than usual (share of the white's luminance)
// costs the dark greys their precision: round two then spends up to the share
// below of its patches on black and the darkest calibrated greys, in proportion
// to the floor's variance (none below twice the usual floor: the finest of the
// colorimeters the engine was tuned with), taken from the white's rereads.
constexpr double kUsualFloorShare = 1.1e-5;
constexpr double kMaxDarkShare = 0.2;
constexpr int kDarkestLevels[] = {0, 8, 16, 24};

class TargetList {
public:
    void add(const Vec3& rgb, bool allowRepeat = false)
    {
        if (allowRepeat || seen_.insert(rgb).second)
            list_.push_back(rgb);
    }
    std::vector<Vec3> take() { return std::move(list_); }

private:
    std::set<Vec3> seen_;
    std::vector<Vec3> list_;
};

} // namespace

std::vector<Vec3> firstRoundTargets(const TargetPlan& plan)
{
    TargetList targets;
    for (int i = 0; i < 2; ++i) {
        targets.add({255, 255, 255}, true);
        targets.add({0, 0, 0}, true);
    }
    std::vector<Vec3> directions{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    if (plan.secondaryRamps)
        directions.insert(directions.end(), {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}});
    const int steps = std::max(plan.initialSteps, 2);
    for (const Vec3& direction : directions)
        for (int k = 1; k < steps; ++k)
            targets.add(rampLevel(k, steps) * direction);
    const int grid = std::max(plan.gridPoints, 2);
    for (int r = 0; r < grid; ++r)
        for (int g = 0; g < grid; ++g)
            for (int b = 0; b < grid; ++b) {
                auto level = [grid](int i) { return std::round(255.0 * i / (grid - 1)); };
                targets.add({level(r), level(g), level(b)});
            }
    return targets.take();
}

std::vector<Vec3> secondRoundTargets(const TargetPlan& plan, const DisplayModel& model, const VideoCurves& provisional,
                                     const std::vector<Patch>& measured, const ReadingNoise& noise)
{
    std::vector<Vec3> targets;
    auto throughCurves = [&provisional](int level) {
        Vec3 rgb;
        for (int c = 0; c < 3; ++c)
            rgb[c] = std::round(provisional[c][level] / 257.0);
        return rgb;
    };
    // The calibrated white decides the white point, and each reading of it carries
    // the instrument's noise straight into it: a good share of the round reads it
    // again and again. The rest goes to greys through the provisional curves, denser
    // toward white where the white's neighbours and any clipping of the channels lie.
    if (plan.neutralRamps > 0) {
        const int round = std::max(plan.patchBudget - static_cast<int>(measured.size()), 0);
        int whites = std::min(round, std::max(kMinWhiteRepeats, static_cast<int>(kWhiteShare * round)));
        const double coarser = noise.absolute / (kUsualFloorShare * model.xyz({1, 1, 1})[1]);
        const int darks = std::min({static_cast<int>(kMaxDarkShare * round), whites - kMinWhiteRepeats,
                                    static_cast<int>(coarser * coarser / 4.0)});
        if (darks > 0) {
            whites -= darks;
            for (int k = 0; k < darks; ++k)
                targets.push_back(throughCurves(kDarkestLevels[k % std::size(kDarkestLevels)]));
        }
        targets.insert(targets.end(), static_cast<std::size_t>(whites), throughCurves(255));
        const int greys =
            std::min(plan.neutralRamps * std::max(plan.neutralSteps, 2), round - whites - std::max(darks, 0));
        for (int k = 0; k < greys; ++k) {
            const double v = greys > 1 ? std::pow(static_cast<double>(k) / (greys - 1), kGreySpacing) : 1.0;
            targets.push_back(throughCurves(static_cast<int>(std::lround(255.0 * v))));
        }
    }

    const int remaining = plan.patchBudget - static_cast<int>(measured.size() + targets.size());
    if (remaining <= 0)
        return targets;
    // Farthest-point fill over a 9-level grid, in the CIELAB of the model.
    const Vec3 white = model.xyz({1, 1, 1});
    std::vector<Vec3> taken;
    for (const Patch& p : measured)
        taken.push_back(colour::xyzToLab(model.xyz((1.0 / 255.0) * p.rgb), white));
    for (const Vec3& rgb : targets)
        taken.push_back(colour::xyzToLab(model.xyz((1.0 / 255.0) * rgb), white));
    std::vector<std::pair<Vec3, Vec3>> candidates; // device value, Lab
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b) {
                const Vec3 rgb{std::min(255.0, 32.0 * r), std::min(255.0, 32.0 * g), std::min(255.0, 32.0 * b)};
                candidates.push_back({rgb, colour::xyzToLab(model.xyz((1.0 / 255.0) * rgb), white)});
            }
    std::vector<double> distance(candidates.size(), 1e300);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (const Vec3& lab : taken)
            distance[i] = std::min(distance[i], colour::deltaE2000(candidates[i].second, lab));
    for (int n = 0; n < remaining; ++n) {
        const std::size_t best =
            static_cast<std::size_t>(std::max_element(distance.begin(), distance.end()) - distance.begin());
        if (distance[best] <= 0.0)
            break;
        targets.push_back(candidates[best].first);
        const Vec3 chosen = candidates[best].second;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            distance[i] = std::min(distance[i], colour::deltaE2000(candidates[i].second, chosen));
    }
    return targets;
}

} // namespace vireon::build
