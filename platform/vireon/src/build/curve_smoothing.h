// How firmly the fit holds each tone curve to a power law: a penalty on the
// bend (change of log-log slope) at each inner knot, weak in a first pass that
// shows where the curves truly bend, then set knot by knot from what that pass
// saw, how far the readings inform the knot and how noisy they are there.
#pragma once

#include "build/display_model.h"
#include "build/fit_layout.h"
#include "build/noise_estimate.h"

#include <array>
#include <vector>

namespace vireon::build {

// Weak smoothing everywhere: the first pass, which shows where the curves truly bend.
constexpr double kWeakBendWeight = 0.02;

// What the readings say about each knot of each curve: the sum over the CIELAB
// residuals of (derivative by the knot's log value / the reading's noise)^2.
using KnotInformation = std::array<std::vector<double>, 3>;

// How much values `v` at the knots bend at inner knot k: the change of their
// slope in log drive.
double bendAt(const std::vector<double>& v, std::size_t k);
// How much a curve bends at each inner knot: the change of its log-log slope
// (0 everywhere for a pure power law).
std::vector<double> bends(const ToneCurve& curve);

void setUniformBendWeights(Layout& layout, double weight);
// The second pass's smoothing, knot by knot. Strong where the first pass saw the
// curve nearly straight in log-log (wiggles the noise made); released where it
// bends clearly (a real kink, or the toe of a curve with an offset) in as far as
// the readings inform the knot, for where few readings lie (patch sets without
// ramps) the first pass's bends are noise. Weights are per unit of log drive, so
// the closely spaced knots near white are held as firmly as the wide ones near black.
// Additive model: loosened toward black by the cube root of the light there (the
// noise is in CIELAB, and dark readings are precise), in as far as readings inform
// the knot (a grid or a space-filling set has none near black, and there the curve
// is held as firmly as anywhere) and as far as the readings' noise floor says they
// are precise: a coarser floor holds the curve in proportion to the noise it adds.
// A toe no reading informs is held to the offset the informed knots show.
// With crosstalk: no such freedom near black (the toe would trade against the
// shares), and above half drive the curves are held smooth whatever the first pass
// saw: the bends there are the saturation of the mixed drive, which the crosstalk's
// cut already models, and the greys near white then vouch for the white as well
// as its own readings do.
void setAdaptiveBendWeights(Layout& layout, const DisplayModel& weakFit, const ReadingNoise& noise, const Vec3& white,
                            const KnotInformation& information);

} // namespace vireon::build
