// Spectral colorimetry: reflectance spectra of 36 bands (380..730 nm in 10 nm
// steps, a perfect white 1.0 in every band) weighted with an illuminant and a
// set of colour-matching weights, normalised to the illuminant's white and
// converted onward; a few spectrum helpers and a reader for a plain spectra
// file. Every function returns 0 or a result code.
#pragma once

#include "colour/NxoColorConversion.h"
#include "colour/NxoSignatures.h"
#include "colour/NxoSpectralData.h"
#include "foundation/NxoResult.h"

// The x, y and z weights per band (36 doubles each). A null weight set means
// the default one.
struct NxoWeightSet {
    const double* x;
    const double* y;
    const double* z;
};
extern const NxoWeightSet nxoDefaultWeightSet;

// Relative XYZ (the illuminant's white has Y = 100) under an illuminant
// (null: D50) with a weight set (null: the default), and that white when
// asked for. 20703 for a null reflectance or output, or a light whose
// weighted y sum is not positive (nothing to normalise by; outputs zero).
NxoErr nxoSpectrumToXYZ(const double* reflectance, const double* illuminant, const NxoWeightSet* weights, double* xyz,
                        double* white);
// The white of a light, scaled to Y = 100; 20703 when any plain sum is
// below 1 (the outputs then keep the sums).
NxoErr nxoIlluminantWhitePoint(const double* illuminant, const NxoWeightSet* weights, double* X, double* Y, double* Z);
// nxoSpectrumToXYZ, then the hub from 'XYZ ' to the signature (3 doubles).
NxoErr nxoSpectrumToColorUnder(const double* reflectance, const double* illuminant, const NxoWeightSet* weights,
                               NxoSignature signature, double* out);
// XYZ under the illuminant, adapted by CAT02 (degree 1) from the
// illuminant's white to the connection white, then to the signature. 20003
// when any pointer is null.
NxoErr nxoSpectrumToColorAdapted(const double* reflectance, const double* illuminant, const NxoWeightSet* weights,
                                 NxoSignature signature, double* out);
// The plain weighted sums (equal-energy relative XYZ times 0.72983...).
NxoErr nxoSpectrumToAbsoluteXYZ(const double* reflectance, const NxoWeightSet* weights, double* xyz);
NxoErr nxoSpectrumToAbsoluteColor(const double* reflectance, const NxoWeightSet* weights, NxoSignature signature,
                                  double* out);
// Absolute XYZ adapted from the unit spectrum's absolute white to the
// connection white, then to the signature. 20003 for a null reflectance,
// weight set or output.
NxoErr nxoSpectrumToAbsoluteColorAdapted(const double* reflectance, const NxoWeightSet* weights, NxoSignature signature,
                                         double* out);
// The everyday conversion under D50 and the default weights: colorimetric
// signatures through the hub, 'dens' with the default filters, any other
// through 'XYZ ' and the general converter.
NxoErr nxoSpectrumToColor(const double* reflectance, NxoSignature signature, NxoColorValues* out);

// Helpers; 20703 for a null pointer.
NxoErr nxoCopySpectrum(const double* source, double* destination);
NxoErr nxoMultiplySpectra(const double* a, const double* b, double* out);
// a / b, but 2 wherever a exceeds 2 b.
NxoErr nxoDivideSpectra(const double* a, const double* b, double* out);
// 1 when every band differs by at most tolerance; 0 otherwise or for null.
int nxoSpectraEqual(const double* a, const double* b, double tolerance);

// Takes a measured spectrum of count values from firstNm in steps of stepNm
// into the library's 36 bands. The samples must lie on the 10 nm grid and
// cover 380..730 nm (wider ranges are cut); 20003 otherwise, or for null
// pointers, and out is then untouched.
NxoErr nxoSpectrumFromSamples(double firstNm, double stepNm, int count, const double* values, double* out);

// Reads "Spc.txt" of the current folder: after the word "BEGIN_DATA", each
// sample is a name and 36 numbers, up to "END_DATA", the end of the file or
// *count samples (the capacity in, the number read out). spectra holds 36
// doubles per sample, xyz their XYZ under the defaults. 20206 when the file
// does not open, 20203 when a sample's numbers are missing or unreadable
// (reading stops before it) or a conversion failed.
NxoErr nxoReadSpectraFile(double* spectra, double* xyz, int* count);
// The same for a file at path.
NxoErr nxoReadSpectraFileAt(const char* path, double* spectra, double* xyz, int* count);
