// Display calibration from fourteen measured patches: a display model and a
// video LUT that takes the display from its black to a target white along a
// target gamma, and a plausibility check of such measurements.
//
// Measurements: 14 records of nxoDisplayRecordSize doubles, X, Y, Z first
// (the rest is not read): red, green and blue primaries, black, nine neutral
// steps increasing, white. Records 3 to 13 form the eleven-step ramp.
#pragma once

#include "colour/NxoColorObjects.h"
#include "colour/NxoDisplayModel.h"
#include "colour/NxoVideoLut.h"

#include <array>
#include <functional>
#include <vector>

constexpr int nxoDisplayRecordCount = 14;
constexpr int nxoDisplayRecordSize = 10;
constexpr int nxoDisplayRampSteps = 11;

// The 8-bit drive of the patch each record holds: the primaries at full
// drive, then the ramp in equal steps, rounded.
std::array<int, 3> nxoDisplayRecordDrive(int record);
// The fourteen records, each filled by measure(r, g, b, xyz) with its patch's
// X, Y, Z.
std::vector<double> nxoMeasureDisplayRecords(const std::function<void(int, int, int, double*)>& measure);

// Fills the LUT and reports the white reached (in the measurements' units,
// the measured black included) and, when asked, the model's mean gamma.
// 20003 for null measurements, LUT or reached white; 20703 for measurements
// no calibration can stand on: a white below Y = 1 or not brighter than
// every primary, or a ramp step darker than the one before it (the curves
// would not be invertible). The model's codes pass through. model (may be
// null) receives the display model, for its profile.
NxoErr nxoCalibrateDisplay(NxoVideoLut* lut, const double* measurements, nxo::nxoColor target, double gamma,
                           double whiteScale, nxo::nxoColor* reachedWhite, double* meanGamma, bool subtractBlack,
                           NxoDisplayModel* model = nullptr);
// The LUT's count entries per channel from black to the white (XYZ in the
// model's units) along gamma, the white's largest linear channel at the
// white scale (0.1..1). 20003 for a null LUT or model, or a count outside
// 2..256.
NxoErr nxoBuildCalibrationLut(NxoVideoLut* lut, const NxoDisplayModel* model, const double* black, const double* white,
                              double gamma, double whiteScale);
// 20003 for null; -1 when the measurements are implausible (primaries too
// alike, ramp steps darker than their predecessor, white not above black),
// else 0.
NxoErr nxoCheckDisplayMeasurements(const double* measurements);
