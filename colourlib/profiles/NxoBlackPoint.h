// Black points for media-relative colorimetry with black-point compensation
// (intent 4): the estimation of a printer's or scanner's black point when a
// stage is set up, and the two scalings the stage frame applies in XYZ.
//
// A black point is X, Y, Z on the 0 to 100 scale; (0, 0, 0) means no
// compensation. Compression maps the PCS black onto the black point and
// keeps the white D50; expansion is its exact inverse, so a chain of a
// compensated source and destination maps the source black onto the
// destination black and white onto white.
#pragma once

#include "profiles/NxoProfile.h"

#include <cstdint>

// Sets the black point to (0, 0, 0), then estimates it for a 'prtr' or
// 'scnr' profile; every other class keeps (0, 0, 0). The estimation builds,
// applies and deletes a transform of its own (21002 when it cannot be
// created); its errors are returned, and the black point is still written
// from the values reached.
NxoErr nxoEstimateBlackPoint(NxoProfile* profile, double* blackPoint);
NxoErr nxoEstimateBlackPointW(NxoProfileW* profile, double* blackPoint);
// Lab black through the printer's tables and back (media-relative), its L
// clipped to 0..50 and made neutral.
NxoErr nxoPrinterBlackPoint(NxoProfile* profile, double* blackPoint);
NxoErr nxoPrinterBlackPointW(NxoProfileW* profile, double* blackPoint);
// The darkest device colour (full ink for 'CMYK' and 'GRAY', 0 for the
// others) to Lab, made neutral; (0, 0, 0) when it is lighter than Y 60.
NxoErr nxoScannerBlackPoint(NxoProfile* profile, double* blackPoint);
NxoErr nxoScannerBlackPointW(NxoProfileW* profile, double* blackPoint);

// Three values of a colorimetric space: X' = bp + (W - bp) * X / W per
// channel in XYZ (W the PCS white D50), and back into the space.
NxoErr nxoCompressToBlackPoint(std::uint32_t signature, const double* in, double* out, const double* blackPoint);
// The inverse: X' = (X - bp) * W / (W - bp).
NxoErr nxoExpandFromBlackPoint(std::uint32_t signature, const double* in, double* out, const double* blackPoint);
// The same on the engine's 10 words of one pixel: copied to out, the first
// channels decoded, scaled and encoded into out. A black point of (0, 0, 0)
// leaves the words as they are.
NxoErr nxoApplyBlackPointCompression(std::uint32_t signature, const std::uint16_t* pixel, std::uint16_t* out,
                                     const double* blackPoint);
NxoErr nxoApplyBlackPointExpansion(std::uint32_t signature, const std::uint16_t* pixel, std::uint16_t* out,
                                   const double* blackPoint);
