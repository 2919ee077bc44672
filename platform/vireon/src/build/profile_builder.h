// From measured patches to the calibrated display's description: the checks
// on the readings, the model fit, the calibration and the profile content.
#pragma once

#include "build/calibration.h"
#include "build/model_fit.h"
#include "build/profile_content.h"

#include <vector>

namespace vireon::build {

// The readings' own checks (engine error code, 0 when sound): no white,
// negative or non-finite readings, ramps that go darker as they go brighter.
int checkPatches(const std::vector<Patch>& patches);

// Checks, fits and rejects outliers. Engine error code, 0 on success.
int fitPatches(const std::vector<Patch>& patches, FitResult& fit);

struct BuildResult {
    FitResult fit;
    Calibration calibration;
    ProfileContent content;
};

// `flare`: XYZ the room light adds to every colour.
int buildFromPatches(const std::vector<Patch>& patches, const CalibrationTargets& targets, bool hitLuminance,
                     const Vec3& flare, BuildResult& result);

} // namespace vireon::build
