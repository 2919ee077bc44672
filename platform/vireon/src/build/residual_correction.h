// What the physical model leaves of the readings, where the readings are precise
// and dense enough to say: a smooth correction over the drive cube, for displays
// whose physics the model does not describe. Residuals are held as shares of the
// model's XYZ, so the bright readings' larger residuals never reach the dark
// colours; the correction at a drive is the kernel average of the nearby shares,
// each weighted by its precision (its reading's noise over the model's XYZ), with
// a prior of no correction worth a share's typical size: where the readings are
// few or noisy (near black), it fades toward none.
#pragma once

#include "build/colour_science.h"

#include <vector>

namespace vireon::build {

using colour::Vec3;

class ResidualCorrection {
public:
    ResidualCorrection() = default;
    // `drives` 0..1, the XYZ the model predicts there, the readings and their
    // noise (standard deviation per component); `floor` (cd/m^2) keeps the shares
    // finite near black, `prior` is the share a correction is expected to reach.
    ResidualCorrection(std::vector<Vec3> drives, const std::vector<Vec3>& predicted, const std::vector<Vec3>& measured,
                       const std::vector<Vec3>& noise, double floor, double prior, double bandwidth);

    bool empty() const { return drives_.empty(); }
    // The corrected XYZ at `drive`, where the model predicts `predicted`.
    Vec3 apply(const Vec3& drive, const Vec3& predicted) const;
    // The same at reading `i` from all the other readings (to judge the correction
    // on readings it has not seen).
    Vec3 applyLeavingOut(std::size_t i, const Vec3& predicted) const;

private:
    Vec3 average(const Vec3& drive, std::size_t skip) const;
    std::vector<Vec3> drives_;
    std::vector<Vec3> shares_;
    std::vector<Vec3> precisions_; // of each share, 1 / variance
    double floor_ = 0.0;
    double priorPrecision_ = 0.0;
    double bandwidth_ = 0.0;
};

} // namespace vireon::build
