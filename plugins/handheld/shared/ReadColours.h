#pragma once

// The colours the handheld spectrophotometers report for one sample, as the
// SDKs hand them over: 36 bands from 380 to 730 nm, and CIELAB values. Each
// plug-in adds its own attributes after these.
#include "CalvoraDevice/Measurement.h"

namespace handheld {

constexpr int kSpectrumBands = 36;

// "Spectral" with the range "380,730" and the bands' values.
CalvoraDevice::ColorRepresentation spectralColour(const float (&bands)[kSpectrumBands]);
// "Lab" with L*, a* and b*.
CalvoraDevice::ColorRepresentation labColour(const float (&lab)[3]);

} // namespace handheld
