// Turns an instrument measurement into the program's patch value.
#pragma once

#include "PatchMeasurementData.h"

namespace CalvoraDevice {
inline namespace Client {
class Measurement;
} // namespace Client
} // namespace CalvoraDevice

inline namespace HuemaroApp {

namespace PatchMeasurementDataConversion {

// Copies the first three values of the measurement's "XYZ" representation
// into X, Y and Z of out. False, with out unchanged, when the measurement has
// no "XYZ" representation with three values or cannot be read.
bool fromMeasurement(PatchMeasurementData& out, const CalvoraDevice::Measurement& measurement);

} // namespace PatchMeasurementDataConversion

} // namespace HuemaroApp
