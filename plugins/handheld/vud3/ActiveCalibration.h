#pragma once

// The active-calibration key of the calibration program's colorimeter device:
// a calibration-matrix code (0 white-LED matrix, 1 CCFL matrix) stands for the
// colorimeter's generic display calibrations of that backlight family.
#include <string>

#include "vud3sdk/vud3SDK.h"

namespace vud3active {

inline constexpr char kKey[] = "ActiveCalibration";

enum Matrix : int {
    kUnknown = -1,
    kWhiteLed = 0,
    kCcfl = 1
};

// The matrix a "SetAttribute" value asks for: "0" white LED, "1" CCFL, and
// "-1" (no matrix known for the display) the CCFL matrix, as the calibration
// program itself falls back to it. False for any other text.
bool matrixForValue(const std::string& value, Matrix& matrix);

// The matrix an entry stands for: a generic display calibration of a
// white-LED or a CCFL backlight; kUnknown for every other entry.
Matrix matrixOf(const vud3CalibrationEntry& entry);

} // namespace vud3active
