// Generated patch sets for print characterisation: the CMY separation chart
// that the separation driver pushes through a conversion engine, and the
// characterisation target of device values to print and measure, sized to a
// patch budget. Values are percentages (0..100) per channel, except that an
// 'RGB ' target is stored in its own 0..255 range. Every generator appends a
// patch only when no stored patch lies within squared distance 1 of it, so
// grids, ramps and corners that coincide are stored once.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoSeparationSettings.h"

#include <cstdint>

// The name of the default separation chart, a text resource (type 102) of
// the library's resource loader: chart text with CMY percentages.
constexpr const char nxoDefaultSepChartName[] = "CMYDefaultSepChart";
// The steps of the separation chart when none are asked for.
constexpr int nxoDefaultSepChartSteps = 8;
// The step numbers a characterisation target is sized between.
constexpr int nxoTargetMaxSteps = 20;
constexpr int nxoTargetDefaultSteps = 8;

// a multiplied by itself count times (a for count <= 1).
int nxoIntPower(int a, int count);

// Appends the record's values to set when limit < the squared distance to
// the nearest stored patch (over the set's channels). The set's code.
NxoErr nxoAppendIfDistinct(TestChartDataInterface* set, const NxoColorValues& values, double limit);
// Whether a patch of set lies within squared distance limit of values.
bool nxoHasPatchWithin(const TestChartDataInterface* set, const NxoColorValues& values, double limit);

// The capacity of a separation chart of steps (8 for 0 or below) with
// extraInks further inks: (s+1)^3 + 2*s*27 + s*a*(s+1)*(s+2)/6 + 3. Each
// out (or null) receives the steps used; neutralLevels is always 2.
int nxoSepChartPatchCount(int extraInks, int steps, int* outSteps, int* neutralLevels, int* outGridSteps);

// The chart text of the resource nxoDefaultSepChartName read into a new
// 'CMY ' set. The loader's code when the resource is missing (20206), the
// reader's when it does not read.
NxoErr nxoLoadDefaultSepChart(TestChartDataImplementation** out);

// A new 'CMY ' separation chart into out: the default chart (useResource)
// or the cube corners, three light tints, the full grid of steps (8 for 0
// or below) and, with neutralGrid, a near-neutral grid; then, for each
// extra ink r, a tetrahedral grid complementing every channel but
// pairing[r] (r without pairing; -1 complements all three). 20003 for a
// null out or extraInks outside 0..6; 21002 when the set cannot be made;
// the loader's or the set's code otherwise (nothing is handed out).
NxoErr nxoBuildSepChart(TestChartDataImplementation** out, int extraInks, const int* pairing, int useResource,
                        int neutralGrid, int steps);

// The patch count of a characterisation target of steps with extra
// patches: the grid, the corner offsets, the neutral patches and, with
// kRamp, the grid and neutrals with black levels; counts above 1000 grow
// by a tenth of the excess. divisor is the step count the neutral
// passes are measured against (8).
int nxoTargetPatchCount(int extra, int steps, int divisor, bool kRamp);

// A characterisation target for 'CMY ', 'CMYK' or 'RGB ' into holder (or
// none when holder is null). requested (null or negative: the count for 8
// steps) is the patch budget; the step number is the largest (20 down to 1)
// whose count fits the budget. A 'CMYK' target without settings carries
// black ramps; with settings its patches pass the settings' separation and
// an ink-limited grid is added. The first min(count, budget) patches of
// extra come first. With counts, only the counts for 4, 8 and 20 steps are
// written. 20003 for another signature, a budget of 0 or above 32767;
// 21002 when a set cannot be made; the set's code otherwise (nothing is
// handed out).
NxoErr nxoBuildTarget(TestChartDataImplementation** holder, const int* requested, NxoSignature signature,
                      const TestChartDataInterface* extra, const NxoSeparationSettings* settings, std::int16_t* counts);
