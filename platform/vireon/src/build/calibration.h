// Calibration toward the targets: the white (chromaticity and luminance), the
// tone response of the greys, and the video-card curves that reach them.
#pragma once

#include "build/display_model.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vireon::build {

enum class ToneTarget {
    Gamma = 0,
    SRGB = 1,
    LStar = 2
};

struct CalibrationTargets {
    std::optional<std::array<double, 2>> whiteXy; // nothing: the display's native white
    std::optional<double> luminance;              // cd/m^2; nothing: the most the white allows
    ToneTarget tone = ToneTarget::Gamma;
    double gamma = 2.2;
    double surroundPower = 1.0; // the tone response is raised to this power (room surround)
};

using VideoCurves = std::array<std::array<std::uint16_t, 256>, 3>;

struct Calibration {
    VideoCurves curves{};
    Vec3 white{};              // XYZ of the calibrated white, cd/m^2
    Vec3 whiteDrive{};         // drive 0..1 of each channel for that white
    double maxLuminance = 0.0; // the brightest white of the target chromaticity
};

// Relative luminance of grey level v (0..1) above black, 0 at v = 0 and 1 at v = 1.
double toneResponse(const CalibrationTargets& targets, double v);

enum class CalibrationError {
    None,
    Unsolvable
};

CalibrationError calibrate(const DisplayModel& model, const CalibrationTargets& targets, Calibration& out);

} // namespace vireon::build
