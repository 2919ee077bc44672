// The device values the engine asks to have measured, in two rounds.
#pragma once

#include "build/calibration.h"
#include "build/display_model.h"
#include "build/noise_estimate.h"

#include <vector>

namespace vireon::build {

struct TargetPlan {
    bool secondaryRamps = true; // cyan, magenta and yellow ramps in round one
    int initialSteps = 11;      // levels of each ramp in round one, black included
    int gridPoints = 3;         // levels per channel of the round-one grid
    int neutralRamps = 3;       // grey ramps through the provisional calibration (0: none, nor white repeats)
    int neutralSteps = 25;      // levels of each of them (all ramps together: at most ramps x steps greys)
    int patchBudget = 173;      // both rounds together
};

// Round one: black and white (twice each), ramps of the primaries, the
// greys and (when asked) the secondaries, and a coarse grid through the cube.
std::vector<Vec3> firstRoundTargets(const TargetPlan& plan);

// Round two, from the model of round one: the calibrated white read many times over
// (its mean decides the white point), black and the darkest calibrated greys read
// again when the readings' noise floor (`noise`, from round one) is coarser than
// usual, greys through the provisional calibration (as many as the neutral ramps
// ask, within the budget), then the colours farthest (in CIELAB) from everything
// measured, up to the patch budget.
std::vector<Vec3> secondRoundTargets(const TargetPlan& plan, const DisplayModel& model, const VideoCurves& provisional,
                                     const std::vector<Patch>& measured, const ReadingNoise& noise);

} // namespace vireon::build
