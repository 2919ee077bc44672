// Operations on a colour data set as a whole: value ranges, the patches
// nearest the eight corners of the colour cube, sorting by one channel,
// rebuilding a set under another signature, spectral sets to colorimetric
// and density sets, white scaling, the illuminant spectra that travel with a
// set and the primaries of the print-characterisation record.
#pragma once

#include "charts/NxoChartData.h"
#include "colour/NxoDensity.h"
#include "colour/NxoSpectral.h"

// Converts one colour record between signatures.
using NxoChartPatchRoutine = NxoErr (*)(NxoSignature from, NxoColorValues values, NxoSignature to, NxoColorValues* out);
// Copies the record unchanged (a change of signature that keeps the values).
NxoErr nxoCopyPatchRoutine(NxoSignature from, NxoColorValues values, NxoSignature to, NxoColorValues* out);

// One colour into out->signature: spectra pass through XYZ under D50 with the
// default weights; a spectral target is refused with 20704 until the
// library's spectral converter can build one.
NxoErr nxoConvertChartColor(const NxoChartColor& color, NxoChartColor* out);

NxoErr nxoChartValueRange(const TestChartDataInterface* set, double* min, double* max);

constexpr int nxoCornerBlack = 0;
constexpr int nxoCornerWhite = 1;
constexpr int nxoCornerRed = 2;
constexpr int nxoCornerGreen = 3;
constexpr int nxoCornerBlue = 4;
constexpr int nxoCornerCyan = 5;
constexpr int nxoCornerMagenta = 6;
constexpr int nxoCornerYellow = 7;
NxoErr nxoFindChartCorners(TestChartDataInterface* set);
int nxoChartCornerIndex(TestChartDataInterface* set, int k);
NxoErr nxoChartCornerColor(TestChartDataInterface* set, int k, NxoColorValues* record);

// Rebuilds the set under signature through routine (null: nxoConvertColor);
// the set is unchanged when a patch fails.
NxoErr nxoConvertChartData(TestChartDataInterface* set, NxoSignature signature, NxoChartPatchRoutine routine);
NxoErr nxoConvertChartValues(const TestChartDataInterface* source, TestChartDataInterface* target,
                             NxoChartPatchRoutine routine);

NxoErr nxoSortChartData(TestChartDataInterface* set, int channel, int useQuickSort);

TestChartDataImplementation* nxoChartEmissionData(const TestChartDataInterface* set);
// The set takes emission over (the old emission set is deleted).
void nxoSetChartEmissionData(TestChartDataInterface* set, TestChartDataImplementation* emission);
NxoErr nxoClearChartIllumination(TestChartDataInterface* set);
NxoErr nxoSetChartIllumination(TestChartDataInterface* set, const char* name, const double* spectrum);
// 1 when the spectrum named by ILLUMINATION_NAME was found along the chain of
// emission sets, else 0.
int nxoChartIlluminantSpectrum(const TestChartDataInterface* set, double* out);

// New sets (null on every error; nothing partial is left).
TestChartDataImplementation* nxoConvertSpectralChartData(const TestChartDataInterface* set, const double* illuminant,
                                                         const NxoWeightSet* weights, NxoSignature signature);
TestChartDataImplementation* nxoConvertSpectralChartDataAdapted(const TestChartDataInterface* set,
                                                                const double* illuminant, const NxoWeightSet* weights,
                                                                NxoSignature signature);
TestChartDataImplementation* nxoSpectralChartToDensity(const TestChartDataInterface* set,
                                                       const NxoDensityFilterSet* filters);
TestChartDataImplementation* nxoConvertSpectralChart(const TestChartDataInterface* set, NxoSignature signature);

// Scales every patch from the illuminant's white to the connection white;
// the first patch that fails ends it with its code.
NxoErr nxoRelativeChartToWhite(TestChartDataInterface* set, const double* illuminant, const NxoWeightSet* weights);

NxoErr nxoCopyChartPrimaries(TestChartDataInterface* target, const TestChartDataInterface* source);
NxoErr nxoFindChartPrimaries(TestChartDataInterface* measured, const TestChartDataInterface* reference);
