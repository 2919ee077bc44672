// The density space 'dens': red, green, blue and visual densities of a
// reflectance, each a filter-weighted mean of the band densities -log10 R.
// Colours reach it through a smooth spectrum made from their XYZ; densities
// go back through a spectral density model whose curves are the dual basis of
// the default filters.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// Four pointers to 36-band filter weights: red, green, blue, visual.
struct NxoDensityFilterSet {
    const double* red;
    const double* green;
    const double* blue;
    const double* visual;
};
extern const NxoDensityFilterSet nxoDefaultDensityFilters;

// Band densities -log10 R, 4 where R < 0.0001; 20703 for a null pointer.
NxoErr nxoReflectanceToDensitySpectrum(const double* reflectance, double* out);
// Band reflectances 10^-d; 20703 for a null pointer.
NxoErr nxoDensityToReflectanceSpectrum(const double* densities, double* out);
// The four filter-weighted band densities (filters null: the default set);
// 20703 for a null reflectance or output.
NxoErr nxoSpectrumToDensity(const double* reflectance, const NxoDensityFilterSet* filters, double* out);
// The colour's basis spectrum (nxoColorToSpectrumBasis), then its densities.
NxoErr nxoColorToDensity(NxoSignature signature, const double* colour, const NxoDensityFilterSet* filters, double* out);
// The spectral density D_R P_R + D_G P_G + D_B P_B + D_V P_V of the model.
NxoErr nxoDensityModelSpectrum(double dr, double dg, double db, double dv, double* out);
// The model's spectral density as a reflectance, seen under D50 with the
// default weights and converted to the signature (three doubles).
NxoErr nxoDensityToColor(double dr, double dg, double db, double dv, NxoSignature signature, double* out);
