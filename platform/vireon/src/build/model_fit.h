// Fits the engine's display model to measured patches: least squares on CIELAB
// differences, with the model's complexity chosen by what the residuals say
// against the noise the readings themselves show.
#pragma once

#include "build/display_model.h"
#include "build/noise_estimate.h"

#include <vector>

namespace vireon::build {

struct FitResult {
    DisplayModel model;
    std::vector<double> errors; // CIEDE2000 of each patch against the model
    double rms = 0.0;           // of the CIELAB residuals
    ReadingNoise noise;         // what the readings show of their own noise
    // Sum of the squared CIELAB residuals over their expected noise variance, per
    // residual: about 1 when the model describes the display to the noise.
    double misfit = 0.0;
};

// Fits the model; `white` is the reference of the CIELAB residuals (the
// measured white). Answers false when the data cannot determine a model.
bool fitDisplayModel(const std::vector<Patch>& patches, const Vec3& white, FitResult& result);

} // namespace vireon::build
