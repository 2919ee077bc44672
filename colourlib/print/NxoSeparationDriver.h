// The colour library's entry points for the paired sample sets from which
// print separations and inverse tables are made. From a measured
// characterisation (device values of printed patches and their
// measurements) the driver produces two new data sets of equal length:
// device values and the colours they print, sampled densely over a CMY
// separation chart and pushed through the separation settings and a
// conversion engine. Multi-colour devices ('2CLR'..'FCLR') first place
// their extra inks in the CMY chart space and map chart points into device
// values by scattered-data interpolation. In target mode it builds a
// characterisation target instead. It also offers the darkest reachable
// black, default options and an inverse-curve pass over a data set.
//
// Progress: the callback receives (user data, p) with p = (start + i * (end
// - start) / n) * 65535 for sample i of n, at i = 0 and every 100 samples; a
// non-zero answer ends the run with that code, unless an error is pending.
// Failed builds hand out no sets.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoB2ABuilder.h"
#include "print/NxoForwardModel.h"
#include "print/NxoSeparationOptions.h"
#include "print/NxoSeparationParams.h"
#include "print/NxoTransferCurves.h"

#include <cstdint>

constexpr NxoErr nxoErrSepChartMissing = 20701; // no separation chart, or no printer to sample
// A sample is stored only when farther than this (squared colour distance)
// from every stored one.
constexpr double nxoSepNoveltyThreshold = 9.0;
constexpr int nxoSepProgressScale = 65535;
constexpr int nxoSepProgressInterval = 100;

// The defaults, field by field; a null record is left alone.
void nxoSeparationOptionsDefaults(NxoSeparationOptions* options);
// '2CLR' .. 'FCLR'.
bool nxoSepIsNColorSignature(NxoSignature signature);

// nxoBuildSeparationEx without a requested count, extra patches, target
// mode, counts or the resource chart.
NxoErr nxoBuildSeparation(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                          TestChartDataInterface* spectralSet, const NxoSeparationOptions* options,
                          const NxoSeparationParams* params, NxoB2AProgress progress, void* userData, double start,
                          double end, TestChartDataInterface** deviceHolder, TestChartDataInterface** measuredHolder,
                          NxoForwardCallback callback, void* callbackData);

// The paired device and measured sets into the holders (target mode: the
// target into the device holder, the measured holder left empty), or with counts only the counts of a
// small, medium and large run. A multi-colour device set goes to
// nxoBuildNColorSeparation when the params separate with settings and their
// solver's first flag, else to the inverse sample-set builder; other device
// sets to nxoBuildCMYSeparationPairs, or in target mode to nxoBuildTarget.
// Without a measured set the spectral set is read under D50. 20003 for a
// null device set, no measured and no spectral set, a missing holder or a
// requested count outside 1..32767; 20703 when the measured set's length
// differs from the device set's; 21002 when memory is short; the steps'
// codes otherwise.
NxoErr nxoBuildSeparationEx(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                            TestChartDataInterface* spectralSet, NxoB2AProgress progress, void* userData, double start,
                            double end, TestChartDataInterface** deviceHolder, TestChartDataInterface** measuredHolder,
                            const NxoSeparationOptions* options, const NxoSeparationParams* params,
                            const int* requestedCount, const TestChartDataInterface* extraPatches, int targetMode,
                            std::int16_t* counts, NxoForwardCallback callback, void* callbackData, int useResource);

// Target mode with default options; a 'spkt' set is taken as the spectral
// set, any other as the measured set.
NxoErr nxoBuildTargetFromMeasurements(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredOrSpectral,
                                      NxoB2AProgress progress, void* userData, double start, double end,
                                      TestChartDataInterface** holder, const NxoSeparationParams* params,
                                      const int* requestedCount, const TestChartDataInterface* extraPatches);
// The same in counting mode.
NxoErr nxoTargetPatchCounts(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredOrSpectral,
                            const NxoSeparationParams* params, const TestChartDataInterface* extraPatches,
                            std::int16_t* counts);

// A three- or four-channel device: the CMY separation chart of 8 steps with
// its near-neutral grid (in the device's own signature for a three-channel
// one), separated by settings for a four-channel device, converted by a
// conversion engine from the device set to the measured set; a sample is
// stored when its colour is new. With counts, all three are the chart's
// patch count and nothing else is made. 20003 for other devices, 20701
// when the chart is missing.
NxoErr nxoBuildCMYSeparationPairs(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                  const NxoSeparationSettings* settings, NxoB2AProgress progress, void* userData,
                                  double start, double end, TestChartDataInterface** deviceHolder,
                                  TestChartDataInterface** measuredHolder, std::int16_t* counts, int useResource);

// A multi-colour device: each extra ink paired with the primary nearest to
// its complementary hue, the CMY chart with the extra inks' grids, chart
// points mapped to device values through anchor sets (type 3..7; the
// driver passes 7), the params' separation and the printer (the forward
// callback, else a conversion engine from the device set to the measured
// set; 20701 when there is neither). In target mode the corners, ramps,
// the 3^n full-tone grid and near-neutral ramps complete the target.
NxoErr nxoBuildNColorSeparation(int type, TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                NxoB2AProgress progress, void* userData, double start, double end,
                                TestChartDataInterface** deviceHolder, TestChartDataInterface** measuredHolder,
                                const NxoSeparationParams* params, const int* requestedCount,
                                const TestChartDataInterface* extraPatches, int targetMode, std::int16_t* counts,
                                NxoForwardCallback callback, void* callbackData, int useResource);

// The darkest colour the printer reaches: one node solve from every channel
// at 100 % towards L = a = b = 0 over a Neugebauer model of the device set
// and the spectral (else measured) set, scaled to the params' total ink
// limit. out receives the device values only on success. 20003 for a null
// out, device set or measured set, or a signature of no channels; the
// model's or the solver's code otherwise (20003 when the chart lacks the
// solids the model needs).
NxoErr nxoSolveDeepestBlack(NxoColorValues* out, const NxoSeparationOptions* options, const NxoSeparationParams* params,
                            NxoSignature signature, TestChartDataInterface* deviceSet,
                            TestChartDataInterface* measuredSet, TestChartDataInterface* spectralSet,
                            NxoForwardCallback callback, void* callbackData);

// Every patch through the inverse transfer curves, in place; the first
// error stops. 20003 for a null set or curves.
NxoErr nxoDataSetInverseCurves(TestChartDataInterface* set, const NxoTransferCurves* curves);
