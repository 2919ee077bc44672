// The fit's parameters: where each part of the display model sits in the one
// vector the solver moves, and the smoothing each curve is held to.
#pragma once

#include "build/display_model.h"

#include <eigen3/Eigen/Core>

#include <array>
#include <vector>

namespace vireon::build {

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

Eigen::VectorXd pack(const DisplayModel& m, const Layout& layout);
DisplayModel unpack(const Eigen::VectorXd& p, const Layout& layout);

} // namespace vireon::build
