// The least-squares problem of the fit: the readings in CIELAB with their noise,
// the residuals (with their analytic Jacobian) a set of parameters leaves, and
// the solver that brings them down.
#pragma once

#include "build/curve_smoothing.h"
#include "build/fit_layout.h"

#include <eigen3/Eigen/Core>

#include <vector>

namespace vireon::build {

struct Problem {
    const std::vector<Patch>& patches;
    Vec3 white;
    std::vector<Vec3> measuredLab;
    double noiseCost = 0.0; // expected cost of the noise alone: sum of 3 sigma^2
    std::vector<double> labSigma;
};

// Residuals (CIELAB of each patch, then the curves' bend and order penalties)
// and, when `jacobian` is given, their derivatives by every parameter.
Eigen::VectorXd residuals(const Eigen::VectorXd& p, const Layout& layout, const Problem& problem,
                          Eigen::MatrixXd* jacobian);
KnotInformation knotInformation(const Eigen::VectorXd& p, const Layout& layout, const Problem& problem);
// Levenberg-Marquardt with the analytic Jacobian; it stops once a step gains
// less than a small share of what the noise alone costs, a gain no reading could
// tell from chance.
Eigen::VectorXd levenbergMarquardt(Eigen::VectorXd p, const Layout& layout, const Problem& problem);

} // namespace vireon::build
