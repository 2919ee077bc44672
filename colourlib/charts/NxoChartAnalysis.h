// Operations on a colour data set as a whole: value ranges, the patches
// nearest the eight corners of the colour cube, sorting by one channel,
// spectral sets to colorimetric and density sets, white scaling, the illuminant spectra that travel with a
// set and the primaries of the print-characterisation record.
#pragma once

#include "charts/NxoChartData.h"
#include "colour/NxoDensity.h"
#include "colour/NxoSpectral.h"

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
// The same among the patches that `among` (one entry per patch) marks, found
// afresh and not kept; 20703 when it marks none.
NxoErr nxoChartCornerColorAmong(TestChartDataInterface* set, int k, const char* among, NxoColorValues* record);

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
// the set is unchanged when a patch fails (the code of the first failure).
NxoErr nxoRelativeChartToWhite(TestChartDataInterface* set, const double* illuminant, const NxoWeightSet* weights);

// CAT02 adaptation of every patch from the white in whiteRecord (XYZ) to the
// connection white D50 with the given degree; white (XYZ, in and out) is
// adapted too and the 3 x 3 matrix (rows) written to matrix (either may be
// null). 20199 for a white that is not finite, 20799 for one whose X / Y,
// Z / Y, Y / X or Y / Z exceeds 200; the set is unchanged on every error.
constexpr NxoErr nxoErrWhiteNotFinite = 20199;
constexpr NxoErr nxoErrWhiteUnusable = 20799;
NxoErr nxoAdaptChartData(TestChartDataInterface* set, const NxoColorValues& whiteRecord, double* white, double* matrix,
                         double degree);

NxoErr nxoCopyChartPrimaries(TestChartDataInterface* target, const TestChartDataInterface* source);
NxoErr nxoFindChartPrimaries(TestChartDataInterface* measured, const TestChartDataInterface* reference);
