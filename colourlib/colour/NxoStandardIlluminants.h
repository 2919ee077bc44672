// The standard illuminants the chromatic adaptation recognises, in index
// order D50, D65, A, E, C, F2, F11: their spectra (36 bands, 380..730 nm)
// beside their white points (NxoWhitePoints.h).
#pragma once

#include "colour/NxoSpectralData.h"
#include "colour/NxoWhitePoints.h"

constexpr int nxoStandardIlluminantCount = nxoReferenceWhiteCount;
extern const double* const nxoStandardIlluminantSpectra[nxoStandardIlluminantCount];
