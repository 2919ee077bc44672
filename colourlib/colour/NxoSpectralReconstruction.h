// Plausible 36-band reflectance spectra for colours given only as
// tristimulus values: a fixed three-spectrum basis, three block primaries,
// and an affine interpolation between the four nearest samples of a table.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// Band i = 0.01 (B_X[i] X + B_Y[i] Y + B_Z[i] Z) of the colour's XYZ; the
// hub's code.
NxoErr nxoColorToSpectrumBasis(NxoSignature signature, const double* colour, double* out);
// The red, green and blue block primaries (108 doubles) and the inverse of
// the matrix whose columns are their XYZ (9 doubles, rows).
NxoErr nxoBlockPrimaries(double* spectra, double* matrix);
// The mix of the block primaries that has the colour's XYZ.
NxoErr nxoColorToSpectrumBlocks(NxoSignature signature, const double* colour, const double* spectra,
                                const double* matrix, double* out);
// Per band, the affine model a X + b Y + c Z + d through the four samples
// nearest to the colour in XYZ, evaluated at the colour. samples holds
// n x 36 doubles, sampleXYZ n x 3. 20003 for null pointers or fewer than
// four samples, 20104 when the four nearest samples are coplanar in XYZ.
NxoErr nxoColorToSpectrumNearest4(NxoSignature signature, const double* colour, const double* samples,
                                  const double* sampleXYZ, int n, double* out);
