// Small operations on colour records in XYZ: each converts its records from
// the signature to XYZ (nxoConvertColor), changes the first and converts it
// back in place. Nothing is done for a null first record; a null second
// record gives 20003. W is the connection white (96.42, 100, 82.49).
#pragma once

#include "colour/NxoColorConversion.h"

// a = max(0, a - b) per component.
NxoErr nxoSubtractXYZ(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b);
// a scaled from the white b to W per component.
NxoErr nxoScaleXYZToWhite(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b);
// a scaled from W to the white b per component.
NxoErr nxoScaleXYZFromWhite(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b);

// in through a display RGB model (inverse: XYZ / W to linear RGB, forward:
// its inverse, one gamma) with device values clamped to 0..255, into out in
// the signature. A colour at or beyond black or the white's Y has its Y
// replaced by 0.85 Y + 15 Z / 82.49 first. 20003 for a null argument.
NxoErr nxoClipToDisplayRGB(const double* inverse, const double* forward, double gamma, NxoSignature signature,
                           const NxoColorValues* in, NxoColorValues* out);
