// Printer linearisation: corrects each channel of a three- or four-channel
// printer so that its tone response follows a built-in reference response
// (lightness for channels 0, 1 and 3, chroma for channel 2) scaled to the
// printer's own range. The measured response comes from a characterised
// chart (NxoTransferCurvesFromCharts.h); the result is a type-9 curve set
// whose tables hold, per table position, the corrected device value.
//
// Three-channel sets are RGB-like: 255 is no ink, and the six measured points
// per channel run 255, 204, 153, 102, 51, 0 with the other channels at 255.
// Four-channel sets always get identity curves.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoTransferCurves.h"

#include <vector>

constexpr NxoErr nxoErrTooFewMonotonePoints = 20105;

constexpr int nxoLinearisationSteps = 18; // reference tone steps per channel
constexpr int nxoLinearisationPoints = 6; // measured points per channel
constexpr int nxoLinearisationSlots = 51; // room for steps and points

// The working fields of a linearisation, owned by its curve set
// (NxoTransferCurves::linearisation) and released with nxoTransferCurvesDispose
// or by the next linearisation of the set.
struct NxoLinearisation {
    double paperLab[3];
    NxoSignature deviceSignature;
    NxoSignature measuredSignature;
    std::int16_t stepCount[nxoTransferMaxChannels];
    double stepPercent[nxoTransferMaxChannels][nxoLinearisationSlots];
    NxoColorValues reference[nxoTransferMaxChannels][nxoLinearisationSlots]; // Lab of each tone step
    std::int16_t pointCount[nxoTransferMaxChannels];
    double pointValue[nxoTransferMaxChannels][nxoLinearisationSlots];
    NxoColorValues pointLab[nxoTransferMaxChannels][nxoLinearisationSlots]; // predicted Lab of each point
    std::int16_t tableSize[nxoTransferMaxChannels];                         // 256 for three channels, else 100
    // Per channel tableSize values: the corrected device value per table
    // position, and the measured response over the device value (position
    // m: m / (tableSize - 1) of the channel's range): the channel's measure
    // (lightness, or for the chroma channel chroma relative to the paper),
    // a and b.
    std::vector<double> correction[nxoTransferMaxChannels];
    std::vector<double> measureTable[nxoTransferMaxChannels];
    std::vector<double> aTable[nxoTransferMaxChannels];
    std::vector<double> bTable[nxoTransferMaxChannels];
};

// Linearises the printer whose chart is deviceSet / measuredSet into curves
// (type 9, tableSize points per channel, origin 1). With identityFlag set, or
// when the printer's range is unsuitable (see the edge cases in the tests),
// the curves are identities and linearResult is 1. 20003 for null sets or
// curves and device spaces of other than three or four channels; 20105 when
// fewer than three monotone points remain; prediction and curve-sampling
// codes. On failure the set is unchanged; on success its previous
// linearisation block is released.
NxoErr nxoLinearisePrinter(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                           NxoTransferCurves* curves, int identityFlag);
