// What a display profile says about the calibrated display: primaries and tone
// curves, and for displays whose channels interact a table of the whole cube.
#pragma once

#include "build/calibration.h"
#include "build/display_model.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vireon::build {

struct ProfileContent {
    Vec3 white{};                                 // absolute XYZ of the calibrated white as seen (flare included)
    Mat3 adaptation{};                            // Bradford from that white to D50
    Mat3 columns{};                               // PCS XYZ (D50, white Y = 1) of each channel at full
    std::array<std::array<double, 256>, 3> trc{}; // 0..1 per device value
    VideoCurves videoCurves{};
    // A table of the calibrated display over the cube (empty for additive
    // displays): gridPoints^3 PCS XYZ triples in 16-bit PCS encoding, red
    // slowest, on a grid even in device values.
    int gridPoints = 0;
    std::vector<std::uint16_t> table;
};

// `flare`: XYZ reflected off the screen by the room light, added to every colour.
ProfileContent describeCalibratedDisplay(const DisplayModel& model, const Calibration& calibration, const Vec3& flare);

// What the profile predicts for device values 0..255 (absolute XYZ) -- the
// model through the curves, as the profile's tags encode it.
Vec3 calibratedXyz(const DisplayModel& model, const VideoCurves& curves, const Vec3& rgb, const Vec3& flare);

} // namespace vireon::build
