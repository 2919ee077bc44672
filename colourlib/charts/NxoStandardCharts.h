// Standard printing charts and the media wedge: a measured data set brought
// into a standard chart's patch order, numbered by matching its CMYK values
// with a standard chart's target values, and a media wedge evaluated against
// its reference values. The layouts and target values come from the injected
// tables of NxoChartReferenceTables.h.
#pragma once

#include "charts/NxoChartData.h"

#include <string>

// A new set of n patches in rows of rowLength: patch i takes the values of
// the first patch whose id is ids[i] (i + 1 without a list) and that id; null
// on error.
TestChartDataImplementation* nxoChartSubset(const TestChartDataInterface* set, const std::int32_t* ids, int n,
                                            int rowLength);
// Null also when the layout's id table is not loaded.
TestChartDataImplementation* nxoChartToEci2002Layout0(const TestChartDataInterface* set);
TestChartDataImplementation* nxoChartToEci2002Layout1(const TestChartDataInterface* set);
TestChartDataImplementation* nxoChartToIs126422Layout7(const TestChartDataInterface* set);
TestChartDataImplementation* nxoChartToIs126422Layout8(const TestChartDataInterface* set);
TestChartDataImplementation* nxoChartToIs12642(const TestChartDataInterface* set);

// A clone of a CMYK set whose ids number its patches by the reference values
// (4 doubles a patch); patches without a match get ids after the reference's.
// 20003 for a missing argument, a set that is not CMYK or has fewer patches
// than the reference, or when the numbering runs past the set.
NxoErr nxoRenumberChartByReference(const TestChartDataInterface* set, TestChartDataImplementation** out,
                                   const double* values, int valueCount);
// Against the loaded standard targets (20003 when they are not loaded).
NxoErr nxoRenumberChartIs12642(const TestChartDataInterface* set, TestChartDataImplementation** out);
NxoErr nxoRenumberChartIs126422(const TestChartDataInterface* set, TestChartDataImplementation** out);
NxoErr nxoRenumberChartEci2002(const TestChartDataInterface* set, TestChartDataImplementation** out);

// Keywords "Paperwhite", "Mean_dE", "Max_dE", "Primaries" (index 0..3) as
// numbers (0 when absent or not a number); present = 1 when the keyword exists.
NxoErr nxoChartWedgeResult(const TestChartDataInterface* set, int index, double* out, int* present);
// Wedge distances against the reference set: 0 B17, 1 mean, 2 largest,
// 3 mean of A1, A4, A7 and K100, 4..7 A1, A4, A7, K100.
NxoErr nxoChartWedgeDeltaE(const TestChartDataInterface* set, int type, double* out);
// Euclidean distance of the first three values of patch i and patch j of
// other (j -1: i); NaN for a bad index or set.
double nxoChartPatchDeltaE(const TestChartDataInterface* set, int i, const TestChartDataInterface* other, int j);
// Appends "\t%.2f" of nxoChartPatchDeltaE(set, i, other, -1).
void nxoChartPatchDeltaEText(const TestChartDataInterface* set, std::string* text, int i,
                             const TestChartDataInterface* other);

// Media wedge patch k (0..45) of list 1 when the set is a wedge that has it.
const char* nxoWedgePatchName(const TestChartDataInterface* set, int k);
int nxoWedgePatchIndex(const TestChartDataInterface* set, int k);
NxoErr nxoWedgePatchCompare(const TestChartDataInterface* set, int k, double* referenceLab, double* measuredLab,
                            double* distance);
NxoErr nxoWedgeSetValues(TestChartDataInterface* set, int k, const double* values);
NxoErr nxoWedgeGetValues(const TestChartDataInterface* set, int k, double* values);
NxoErr nxoWedgeGetColor(const TestChartDataInterface* set, int k, nxo::nxoColor* color);
NxoErr nxoWedgeSetValuesAny(TestChartDataInterface* set, int k, const double* values);
NxoErr nxoWedgeGetValuesAny(const TestChartDataInterface* set, int k, double* values);
